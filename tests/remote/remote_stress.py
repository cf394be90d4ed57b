#!/usr/bin/env python3
"""The remote control keeps serving every working client whatever the others send.

Drives the real viewer (`quarnel -svr PORT`, a separate process under CTest's
xvfb-run) with the client and framing of remote_client.py: 16 working clients
of 200 commands each (echo, flag, layers, zoom) run beside 8 stalled and 8
trickling requests, 100 idle connections, 200 clients that connect first and
send afterwards, and one request of each hostile shape (40,000 attributes on
one element, a 60 MiB flat document, a flat document of millions of elements
within the size bound, a 56 MiB preferences document). Every working reply
must be right and no echo may wait longer than the bound; the stalled and
trickling connections are closed by the request deadline, the hostile ones
at once; the idle ones are served when they speak; resident memory (taken
before a largest accepted document is sent) ends within 50 MB of where it
started.

Usage: remote_stress.py PATH-TO-quarnel   (exit 77: skipped)
"""
import os
import shutil
import socket
import statistics
import struct
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import remote_client as rc  # noqa: E402

from remote_client import (REQUEST_SECONDS, Client, Viewer, at_once, check, counted, le32, scaled,  # noqa: E402
                           view_setup, write_gds)

# Every echo within 1 s in a quiet Release build (its longest takes well under
# 0.1 s), scaled for the build and the load but held below half the request
# deadline: a server that waits for a stalled or trickling request keeps the
# echoes behind it for that request's whole deadline.
ECHO_BOUND = float(os.environ.get("QUARNEL_ECHO_BOUND", "1.0"))
MEMORY_BOUND_MB = 50
WORKERS, COMMANDS = 16, 200


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def closed_at(sock, limit):
    """Seconds until the server closes the connection (None: still open after limit)."""
    t0 = time.time()
    sock.settimeout(limit)
    try:
        while True:
            if not sock.recv(65536):
                return time.time() - t0
    except socket.timeout:
        return None
    except OSError:
        return time.time() - t0


def send_ignoring_close(sock, data):
    try:
        sock.sendall(data)
    except OSError:
        pass  # the server closed it before taking everything


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    if not os.environ.get("DISPLAY"):
        print("no display: skipped")
        return 77
    # A sanitizer build holds freed memory in its quarantine (256 MB by
    # default): kept small here, so that resident memory tells what the
    # program itself keeps.
    os.environ["ASAN_OPTIONS"] = ":".join(x for x in (os.environ.get("ASAN_OPTIONS", ""),
                                                      "quarantine_size_mb=16") if x)
    work = tempfile.mkdtemp(prefix="quarnel-stress-")
    viewer = Viewer(program, work)
    try:
        run(viewer, work)
    except Exception as e:
        import traceback
        traceback.print_exc()
        rc.failures.append("exception: %r" % e)
    finally:
        viewer.stop()
        viewer.err.close()
        with open(os.path.join(work, "stderr.txt")) as f:
            err = f.read()
        if "AddressSanitizer" in err or "runtime error" in err or "LeakSanitizer" in err:
            rc.failures.append("sanitizer report")
            print(err[-4000:])
        shutil.rmtree(work, ignore_errors=True)
    if rc.failures:
        print("%d failure(s)" % len(rc.failures))
        return 1
    print("remote stress checks passed")
    return 0


def run(viewer, work):
    fixture = os.path.join(work, "fixture.gds")
    write_gds(fixture, [
        ("B", [("b", 1, 0, [(0, 0), (1000, 0), (1000, 1000)]), ("b", 2, 5, [(0, 0), (10, 0), (10, 10)])]),
        ("A", [("s", "B", 0, 0), ("s", "B", 5000, 0)]),
    ])
    c = Client(viewer.port)
    check(c.xml(39, fixture) != "", "fixture opened")
    layers = c.xml(30, view_setup(fixture))
    check("<Layer " in layers, "fixture layers")
    time.sleep(scaled(1.0))  # the first drawing
    for _ in range(20):
        c.xml(34, view_setup(fixture))
    pid = viewer.proc.pid
    rss_start = rss_kb(pid)

    # The largest document the bounds accept, parsed whole: 40,000 layers the
    # document does not have (nothing changes); its memory goes back.
    big = "".join('<Layer number="%d" datatype="%d" visible="true"><fill_solid visible="true">'
                  '<color R="1" G="2" B="3"/></fill_solid><outline width="1" type="100">'
                  '<color R="4" G="5" B="6"/></outline><pattern visible="false" id="3"/></Layer>'
                  % (1000 + i // 200, i % 200) for i in range(40000))
    big = view_setup(fixture, "<Layers>%s</Layers>" % big)
    big_bytes = len(big)
    t0 = time.time()
    c.cmd(31, counted(big))
    c.cmd(41)
    check(c.recv_flag() == 0, "served after the largest accepted document")
    big_seconds = time.time() - t0
    rss_big = rss_kb(pid)
    big = None

    # Connections that wait: idle ones, and 200 that connect first and send later.
    idle = [Client(viewer.port, 30) for _ in range(100)]
    later = [Client(viewer.port, 30) for _ in range(200)]

    # Stalled requests, one per framing, and trickles of 82 bytes at 2 a second.
    stalled_bytes = [bytes([190, 50]) + b"short", bytes([30]) + le32(1000) + b"<tns:View", bytes([23]),
                     bytes([28]) + le32(100), bytes([15]) + struct.pack("<I", 0xfeeddead),
                     bytes([16, 3]) + b"x" * 100, bytes([42]), bytes([20]) + le32(10) + b"/t"]
    stalled = []
    for b in stalled_bytes:
        s = Client(viewer.port)
        s.send(b)
        stalled.append(s)
    trickle_bytes = [bytes([190, 80]) + b"t" * 80, bytes([30]) + counted("x" * 77),
                     bytes([31]) + counted("y" * 77), bytes([28]) + counted("z" * 77),
                     bytes([16, 1]) + b"k" * 80, bytes([20]) + counted("/" * 77),
                     bytes([23, 1, 190, 78]) + b"e" * 78, bytes([42, 0, 32]) + counted("w" * 75)]
    trickle_results = [None] * len(trickle_bytes)

    def trickle(k):
        s = Client(viewer.port)
        t0 = time.time()
        for i in range(0, len(trickle_bytes[k]), 2):
            try:
                s.send(trickle_bytes[k][i:i + 2])
            except OSError:
                break
            time.sleep(1.0)
        left = closed_at(s.sock, scaled(15))
        trickle_results[k] = (time.time() - t0) if left is not None else None
        s.close()

    # The hostile shapes, each on its own connection: how each was answered.
    hostile = {}

    def shape(name, code, payload):
        s = Client(viewer.port)
        t0 = time.time()
        sender = threading.Thread(target=send_ignoring_close, args=(s.sock, bytes([code]) + payload))
        sender.start()
        took = closed_at(s.sock, scaled(30))
        sender.join(scaled(60))
        hostile[name] = took
        s.close()

    attrs = "<tns:ViewSetup %s/>" % " ".join('a%d="%d"' % (i, i) for i in range(40000))
    flat60 = b"<tns:ViewSetup>" + b"<a/>" * (15_700_000) + b"</tns:ViewSetup>"
    flat_within = b"<tns:ViewSetup>" + b"<a/>" * (15 * 1024 * 1024 // 4 - 8) + b"</tns:ViewSetup>"
    prefs56 = ("<tns:Preferences>" + "<view/>" * (56 * 1024 * 1024 // 7) + "</tns:Preferences>").encode()
    shapes = [("40,000 attributes (%d KB)" % (len(attrs) // 1024), 30, counted(attrs)),
              ("60 MiB flat document", 31, le32(len(flat60)) + flat60),
              ("15 MiB flat document (3.9 million elements)", 30, le32(len(flat_within)) + flat_within),
              ("56 MiB preferences", 28, le32(len(prefs56)) + prefs56)]

    # The working clients.
    latencies = {"echo": [], "flag": [], "layers": [], "zoom": []}
    errors = []
    lock = threading.Lock()

    def worker(k):
        try:
            w = Client(viewer.port, 30)
            for i in range(COMMANDS):
                kind = (i + k) % 4
                t0 = time.time()
                if kind == 0:
                    payload = bytes([(k * 7 + i + j) % 256 for j in range(1 + (i * 13) % 200)])
                    w.cmd(190, bytes([len(payload)]) + payload)
                    ok, name = w.recv_exact(len(payload), 30) == payload, "echo"
                elif kind == 1:
                    w.cmd(24)
                    ok, name = w.recv_exact(1, 30) in (b"\0", b"\1"), "flag"
                elif kind == 2:
                    ok, name = w.xml(30, view_setup(fixture), 30) == layers, "layers"
                else:
                    ok, name = "<Zoom " in w.xml(34, view_setup(fixture), 30), "zoom"
                took = time.time() - t0
                with lock:
                    latencies[name].append(took)
                    if not ok:
                        errors.append("%s %d/%d" % (name, k, i))
                time.sleep(0.05)
            w.close()
        except Exception as e:
            with lock:
                errors.append("client %d: %r" % (k, e))

    threads = [threading.Thread(target=trickle, args=(k,)) for k in range(len(trickle_bytes))]
    threads += [threading.Thread(target=shape, args=s) for s in shapes]
    workers = [threading.Thread(target=worker, args=(k,)) for k in range(WORKERS)]
    t_start = time.time()
    for t in threads + workers:
        t.start()
    # The clients that connected first send all at once in the middle of it.
    time.sleep(3)
    t0 = time.time()
    for m in later:
        m.cmd(190, b"\x02hi")
    later_ok = sum(1 for m in later if m.recv_exact(2, 30) == b"hi")
    later_took = time.time() - t0
    for t in workers:
        t.join(300)
    work_seconds = time.time() - t_start
    stalled_closed = [closed_at(s.sock, scaled(15)) is not None for s in stalled]
    for t in threads:
        t.join(120)

    # The idle connections are served when they speak.
    idle_ok = 0
    for m in idle:
        m.cmd(41)
        idle_ok += m.recv_exact(1, 30) in (b"\0", b"\1")
    for x in idle + later + stalled:
        x.close()
    check(c.xml(30, view_setup(fixture)) == layers, "still serving after the stress")
    time.sleep(scaled(2.0))
    rss_end = rss_kb(pid)

    # Figures.
    for name, values in latencies.items():
        if values:
            print("%-6s %4d replies: max %.3f s, median %.4f s" % (name, len(values), max(values),
                                                                 statistics.median(values)))
    print("working clients: %d x %d commands in %.1f s" % (WORKERS, COMMANDS, work_seconds))
    print("200 clients that connected first: %d answered in %.2f s" % (later_ok, later_took))
    print("largest accepted document (%d bytes, 240,000 elements): %.2f s" % (big_bytes, big_seconds))
    for name, took in hostile.items():
        print("hostile %s: %s" % (name, "closed after %.2f s" % took if took is not None else "NOT closed"))
    print("trickles closed after: %s" % ["%.1f s" % t if t is not None else "open" for t in trickle_results])
    print("stalled closed: %d of %d" % (sum(stalled_closed), len(stalled)))
    print("resident memory: start %d MB, after the largest document %d MB, end %d MB"
          % (rss_start // 1024, rss_big // 1024, rss_end // 1024), flush=True)

    check(not errors, "working replies right: %s" % errors[:5])
    check(sum(len(v) for v in latencies.values()) == WORKERS * COMMANDS, "every working command answered")
    echo_max = max(latencies["echo"]) if latencies["echo"] else 99
    echo_bound = at_once(ECHO_BOUND)
    check(echo_max <= echo_bound, "every echo within %.1f s: the longest took %.3f s" % (echo_bound, echo_max))
    check(later_ok == len(later), "clients that connected first all answered: %d" % later_ok)
    check(idle_ok == len(idle), "idle connections served: %d" % idle_ok)
    check(all(stalled_closed), "stalled requests closed: %s" % stalled_closed)
    # Closed by the request deadline, long before the 41 s a trickle takes to send its
    # request whole (a deadline that each byte put off would leave it open all along).
    trickle_bound = REQUEST_SECONDS + min(scaled(10), 2 * REQUEST_SECONDS)
    check(all(t is not None and t < trickle_bound for t in trickle_results),
          "trickles closed within %.1f s: %s" % (trickle_bound, trickle_results))
    # Refused at once, not after a parse nor by the request deadline (which would close a
    # request whose length was not refused 10 s after its first byte).
    hostile_bound = at_once(2.0, REQUEST_SECONDS * 0.8)
    for name, took in hostile.items():
        check(took is not None and took < hostile_bound,
              "hostile %s refused at once (within %.1f s): %s" % (name, hostile_bound, took))
    check(rss_end - rss_start < MEMORY_BOUND_MB * 1024, "resident memory from %d MB to %d MB"
          % (rss_start // 1024, rss_end // 1024))
    check(viewer.alive(), "the viewer lives")
    c.cmd(38)
    try:
        viewer.proc.wait(scaled(30))
    except Exception:
        pass
    check(not viewer.alive() and viewer.proc.returncode == 0, "38 ends the viewer")


if __name__ == "__main__":
    sys.exit(main())
