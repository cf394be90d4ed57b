#!/usr/bin/env python3
"""A remote-control client of its own, driving the real viewer.

Starts `quarnel -svr PORT` as a separate process (under the X display CTest's
xvfb-run provides), then talks to it over loopback TCP with framing written
here from the protocol's description: one command byte; flags of one byte;
counted texts and replies as a signed 32-bit little-endian length and that
many bytes; the preferences reply counts a trailing zero byte.

It opens layout files of ../shared/corpus (skipped when absent) and tiny
GDSII files it writes itself, checks every XML document against what an
independent reading of the file gives (structure names, layer pairs,
reference counts, data range), feeds bad and hostile input beside a working
client, runs a load test and ends the viewer with the exit command.

Usage: remote_client.py PATH-TO-quarnel [SOURCE-ROOT]   (exit 77: skipped)
"""
import gzip
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import xml.dom.minidom

failures = []


# ------------------------------------------------------------ time limits
#
# A limit is written as what its check allows in a Release build on a quiet
# machine and taken times how much slower this run is: the build's own
# slowdown (QUARNEL_TEST_SLOWDOWN, set by CMake from the build type: the
# sanitizers make the viewer several times slower) times the machine's load
# when the limit is taken (tasks running or ready per core, the larger of the
# last minute's average and the count of this moment; at least 1). A wait for
# something that a working viewer does has no bound but that. A bound that
# tells "served at once" from "waited for another connection's request
# deadline" is also held below that deadline, however slow the run, so that a
# server stuck on another connection still fails it.

REQUEST_SECONDS = 10  # the server's request deadline (kRemoteRequestSeconds)
REPLY_SECONDS = 10.0  # any single reply (the slowest, a 9 MB document, takes about 1.5 s)
BUILD_SLOWDOWN = float(os.environ.get("QUARNEL_TEST_SLOWDOWN") or 1)


def load_factor():
    cpus = len(os.sched_getaffinity(0)) or 1
    try:
        with open("/proc/loadavg") as f:
            fields = f.read().split()
        load = max(float(fields[0]), float(fields[3].split("/")[0]))
    except (OSError, ValueError, IndexError):
        return 1.0
    return max(1.0, load / cpus)


def slowdown():
    return max(1.0, BUILD_SLOWDOWN) * load_factor()


def scaled(seconds):
    """The time a wait of this many seconds on a quiet machine gets in this run."""
    return seconds * slowdown()


def at_once(seconds, cap=REQUEST_SECONDS / 2):
    """A bound for "served at once", held below the request deadline (by default at half of it)."""
    return min(scaled(seconds), cap)


def wait_until(condition, seconds):
    """Polls condition until it holds, for at most the scaled seconds; its last value."""
    end = time.time() + scaled(seconds)
    while True:
        value = condition()
        if value or time.time() >= end:
            return value
        time.sleep(0.2)


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return cond


# ---------------------------------------------------------------- framing

def le32(n):
    return struct.pack("<i", n)


def counted(text):
    data = text.encode() if isinstance(text, str) else text
    return le32(len(data)) + data


class Client:
    def __init__(self, port, timeout=REPLY_SECONDS):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=scaled(timeout))

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass

    def send(self, data):
        self.sock.sendall(data)

    def recv_exact(self, n, timeout=REPLY_SECONDS):
        self.sock.settimeout(scaled(timeout))
        out = b""
        while len(out) < n:
            chunk = self.sock.recv(n - len(out))
            if not chunk:
                raise ConnectionError("connection closed after %d of %d bytes" % (len(out), n))
            out += chunk
        return out

    def recv_flag(self):
        return self.recv_exact(1)[0]

    def recv_counted(self, timeout=REPLY_SECONDS):
        n = struct.unpack("<i", self.recv_exact(4, timeout))[0]
        return self.recv_exact(n, timeout).decode() if n > 0 else ""

    def silent(self, seconds=0.5):
        """True when nothing arrives within the time and the connection stays open."""
        self.sock.settimeout(seconds)
        try:
            data = self.sock.recv(1)
            return False if data else False
        except socket.timeout:
            return True
        finally:
            self.sock.settimeout(scaled(REPLY_SECONDS))

    def closed_by_server(self, seconds=REPLY_SECONDS):
        self.sock.settimeout(scaled(seconds))
        try:
            while True:
                data = self.sock.recv(4096)
                if not data:
                    return True
        except socket.timeout:
            return False
        except OSError:
            return True

    # commands
    def cmd(self, code, rest=b""):
        self.send(bytes([code]) + rest)

    def xml(self, code, text, timeout=REPLY_SECONDS):
        self.cmd(code, counted(text))
        return self.recv_counted(timeout)


def view_setup(file_name=None, body=""):
    name = "<GDSFileName>%s</GDSFileName>" % file_name if file_name is not None else ""
    return ('<?xml version="1.0" encoding="UTF-8" ?><tns:ViewSetup xmlns:tns="urn:x">%s%s</tns:ViewSetup>'
            % (body, name))


def parse(text):
    return xml.dom.minidom.parseString(text)


def children(e, name):
    return [c for c in e.childNodes if c.nodeType == c.ELEMENT_NODE and c.tagName == name]


# ------------------------------------------------- GDSII written and read here

def gds_record(rtype, dtype, payload=b""):
    return struct.pack(">HBB", 4 + len(payload), rtype, dtype) + payload


def gds_name(s):
    b = s.encode()
    if len(b) % 2:
        b += b"\0"
    return b


def gds_real8(v):
    # Excess-64 base-16 real as the format defines it.
    if v == 0:
        return b"\0" * 8
    sign = 0x80 if v < 0 else 0
    v = abs(v)
    exp = 64
    while v >= 1:
        v /= 16
        exp += 1
    while v < 1 / 16:
        v *= 16
        exp -= 1
    mant = int(v * (1 << 56))
    return bytes([sign | exp]) + mant.to_bytes(7, "big")


def write_gds(path, structures, user_unit=0.001):
    """structures: list of (name, [elements]); an element is ('b', layer, datatype, [(x, y), ...])
    or ('s', name, x, y)."""
    out = gds_record(0x00, 0x02, struct.pack(">h", 600))
    out += gds_record(0x01, 0x02, struct.pack(">12h", *([2024, 1, 1, 0, 0, 0] * 2)))
    out += gds_record(0x02, 0x06, gds_name("LIB"))
    out += gds_record(0x03, 0x05, gds_real8(user_unit) + gds_real8(user_unit * 1e-6))
    for name, elements in structures:
        out += gds_record(0x05, 0x02, struct.pack(">12h", *([2024, 1, 1, 0, 0, 0] * 2)))
        out += gds_record(0x06, 0x06, gds_name(name))
        for e in elements:
            if e[0] == "b":
                _, layer, datatype, pts = e
                pts = list(pts) + [pts[0]]
                out += gds_record(0x08, 0x00)
                out += gds_record(0x0D, 0x02, struct.pack(">h", layer))
                out += gds_record(0x0E, 0x02, struct.pack(">h", datatype))
                out += gds_record(0x10, 0x03, b"".join(struct.pack(">ii", x, y) for x, y in pts))
            else:
                _, ref, x, y = e
                out += gds_record(0x0A, 0x00)
                out += gds_record(0x12, 0x06, gds_name(ref))
                out += gds_record(0x10, 0x03, struct.pack(">ii", x, y))
            out += gds_record(0x11, 0x00)
        out += gds_record(0x07, 0x00)
    out += gds_record(0x04, 0x00)
    with open(path, "wb") as f:
        f.write(out)


def read_gds(path):
    """Structure names, references per structure and layer pairs of a GDSII file, plain or
    gzip; None for a file that is not GDSII."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[2:4] != b"\x00\x02":  # the first record is not a HEADER
        return None
    structures, refs, pairs = [], {}, set()
    pos, current, layer, kind = 0, None, None, None
    while pos + 4 <= len(data):
        length, rtype = struct.unpack(">HB", data[pos:pos + 3])
        if length < 4:
            break
        payload = data[pos + 4:pos + length]
        pos += length
        if rtype == 0x06:  # STRNAME
            current = payload.rstrip(b"\0").decode("latin-1")
            structures.append(current)
            refs[current] = []
        elif rtype in (0x08, 0x09, 0x0C, 0x2D):  # BOUNDARY PATH TEXT BOX
            kind, layer = rtype, None
        elif rtype in (0x0A, 0x0B):
            kind = rtype
        elif rtype == 0x12 and current is not None:  # SNAME
            refs[current].append(payload.rstrip(b"\0").decode("latin-1"))
        elif rtype == 0x0D:
            layer = struct.unpack(">h", payload[:2])[0]
        elif rtype in (0x0E, 0x16, 0x2E) and layer is not None:  # DATATYPE TEXTTYPE BOXTYPE
            pairs.add((layer, struct.unpack(">h", payload[:2])[0]))
        elif rtype == 0x04:
            break
    return structures, refs, pairs


def first_unplaced(names, refs):
    """The first structure, in file order, that no other structure places; the first of all
    when each is placed."""
    placed = {t for s in names for t in refs[s] if t != s}
    return next((n for n in names if n not in placed), names[0] if names else None)


def expected_hierarchy(top, refs):
    """Per depth: name -> (parent element path, count), by the full expansion."""
    tables = {}
    first_parent = {}

    def expand(s, path, depth, stack):
        for child in refs.get(s, []):
            if child not in refs or child in stack:
                continue
            table = tables.setdefault(depth, {})
            if child not in table:
                table[child] = 0
                first_parent[(depth, child)] = path
            table[child] += 1
            expand(child, first_parent[(depth, child)] + (child,), depth + 1, stack | {child})

    tables[1] = {top: 1}
    first_parent[(1, top)] = ()
    expand(top, (top,), 1, {top})
    return tables, first_parent


# ----------------------------------------------------------- the viewer

class Viewer:
    def __init__(self, program, workdir):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        self.port = s.getsockname()[1]
        s.close()
        env = dict(os.environ, HOME=workdir, NO_AT_BRIDGE="1")
        self.err = open(os.path.join(workdir, "stderr.txt"), "w")
        self.proc = subprocess.Popen([program, "-svr", str(self.port)], cwd=workdir, env=env,
                                     stdout=subprocess.DEVNULL, stderr=self.err)
        end = time.time() + scaled(20)
        while time.time() < end:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                if self.proc.poll() is not None:
                    break
                time.sleep(0.2)
        raise RuntimeError("the viewer does not listen on port %d" % self.port)

    def alive(self):
        return self.proc.poll() is None

    def stop(self):
        if self.alive():
            self.proc.kill()
            self.proc.wait(10)


def xdo(*args):
    try:
        return subprocess.run(["xdotool"] + list(args), capture_output=True, text=True, timeout=10).stdout
    except (OSError, subprocess.TimeoutExpired):
        return ""


def viewer_windows(viewer, title):
    return xdo("search", "--all", "--onlyvisible", "--pid", str(viewer.proc.pid), "--name", title).split()


def answer_window(viewer, title, key="Return", seconds=15):
    """Waits for a window of the viewer with this title and answers it: with a key, or with
    key=None a click on OK (the left of the two buttons centred at the bottom, as the load
    selection has it). A window that is still there a while after the answer (the key came
    before the window took input) is answered again."""
    end = time.time() + scaled(seconds)
    answered = False
    while time.time() < end:
        for win in reversed(viewer_windows(viewer, "^%s$" % title)):
            geo = dict(line.split("=", 1) for line in xdo("getwindowgeometry", "--shell", win).split())
            if key is None and int(geo.get("WIDTH", 0)) < 200:
                continue
            time.sleep(1.0)
            xdo("windowfocus", "--sync", win)
            if key is None:
                xdo("mousemove", "--window", win, str(int(geo["WIDTH"]) // 2 - 45), str(int(geo["HEIGHT"]) - 26),
                    "click", "1")
            else:
                xdo("key", "--clearmodifiers", key)
            answered = True
            wait_until(lambda: win not in viewer_windows(viewer, "^%s$" % title), 2)
            break
        else:
            if answered:
                return True
        time.sleep(0.2)
    return answered


def with_window_answered(viewer, title, action, key="Return"):
    """Runs action while a thread answers the window it brings up; the action's result and
    whether the window came."""
    seen = []
    t = threading.Thread(target=lambda: seen.append(answer_window(viewer, title, key)))
    t.daemon = True
    t.start()
    try:
        result = action()
    finally:
        t.join(scaled(30))
    return result, bool(seen and seen[0])


# ------------------------------------------------------------------ checks

def check_load_info(text, path, tops, what):
    if not check(text != "", what + ": load information"):
        return None
    doc = parse(text)
    root = doc.documentElement
    check(root.tagName == "tns:ViewSetup", what + ": root")
    check(text.startswith('<?xml version="1.0" encoding="UTF-8" ?>'), what + ": declaration")
    name = children(root, "GDSFileName")[0].firstChild.data
    check(name == path, what + ": file name echoed")
    active = children(root, "ActiveTopStructure")[0]
    r = children(active, "DataRange")[0]
    vals = [int(r.getAttribute(a)) for a in ("XLowerLeft", "YLowerLeft", "XUpperRight", "YUpperRight")]
    check(vals[0] <= vals[2] and vals[1] <= vals[3], what + ": data range ordered %s" % vals)
    if tops:
        check(active.getAttribute("StructureName") in tops,
              what + ": active %s among %s" % (active.getAttribute("StructureName"), tops))
    return active.getAttribute("StructureName"), vals


def check_corpus_file(c, corpus, rel, tops, struct_count):
    path = os.path.join(corpus, rel)
    names, refs, pairs = read_gds(path) or (None, None, None)
    # Opened without the selection, the first structure that nothing places is active
    # (files often write the children first and the top last). The other reader hides
    # its context structure; the list of tops it gives holds at most 8.
    if names:
        want = [first_unplaced(names, refs)]
    else:
        want = tops + ["$$$CONTEXT_INFO$$$"] if 0 < len(tops) < 8 else None
    info = check_load_info(c.xml(39, path), path, want, rel)
    if not info:
        return
    active, opened_range = info
    if tops and active != tops[0]:
        info = check_load_info(c.xml(35, view_setup(path, '<ActiveTopStructure StructureName="%s"/>' % tops[0])),
                               path, [tops[0]], rel + " set active")
        if not info:
            return
        active, opened_range = tops[0], info[1]
    # Structures.
    s = parse(c.xml(32, view_setup(path)))
    listed = [e.getAttribute("Name") for e in s.getElementsByTagName("Structure")]
    visible = [e.getAttribute("Name") for e in s.getElementsByTagName("Structure")
               if e.getAttribute("visible") == "true"]
    check(visible == [active], rel + ": only the active structure is visible")
    # The other reader hides its own context structure and counts names placed but not defined.
    check(len([n for n in listed if n != "$$$CONTEXT_INFO$$$"]) <= struct_count and set(tops) <= set(listed),
          rel + ": structures %s against %d, tops %s" % (listed, struct_count, tops))
    if names is not None:
        check(listed == names, rel + ": structures %s are the file's %s" % (listed, names))
    # The range the open reported is the active structure's own: another structure made
    # active and this one again report it the same.
    others = [n for n in listed if n != active]
    if others:
        c.xml(35, view_setup(path, '<ActiveTopStructure StructureName="%s"/>' % others[0]))
        again = check_load_info(c.xml(35, view_setup(path, '<ActiveTopStructure StructureName="%s"/>' % active)),
                                path, [active], rel + " active again")
        check(again is not None and again[1] == opened_range,
              rel + ": range of the open %s against %s" % (opened_range, again and again[1]))
    # Layers.
    l = parse(c.xml(30, view_setup(path)))
    got = [(int(e.getAttribute("number")), int(e.getAttribute("datatype")))
           for e in l.getElementsByTagName("Layer")]
    keys = [a * 257 + d + 1 for a, d in got]
    check(keys == sorted(keys) and len(set(got)) == len(got), rel + ": layers in key order, once each")
    if pairs is not None:
        check(set(got) == pairs, rel + ": layer pairs %s against the file's %s" % (sorted(got), sorted(pairs)))
    layers = l.getElementsByTagName("Layers")[0]
    check(children(layers, "version")[-1] is [c2 for c2 in layers.childNodes][-1], rel + ": version last")
    # Hierarchy against the full expansion of the file's references.
    h = parse(c.xml(40, view_setup(path)))
    top = h.getElementsByTagName("Hierarchy")[0]
    first = children(top, "Structure")[0]
    check(first.getAttribute("Name") == active, rel + ": hierarchy starts at the active structure")
    if refs is not None:
        tables, _ = expected_hierarchy(active, refs)
        got_counts = {}

        def walk(e, depth, table_depth):
            for ch in children(e, "Structure"):
                n = ch.getAttribute("Name")
                occ = int(ch.getAttribute("occurences") or 1)
                check((table_depth, n) not in got_counts, rel + ": %s once at depth %d" % (n, table_depth))
                got_counts[(table_depth, n)] = occ
                walk(ch, depth + 1, table_depth + 1)

        got_counts[(1, active)] = int(first.getAttribute("occurences") or 1)
        walk(first, 1, 1)
        want = {(d, n): k for d, t in tables.items() for n, k in t.items()}
        check(got_counts == want, rel + ": hierarchy counts %s against %s" % (got_counts, want))
    else:
        # Without a reading of our own: the names below the active structure are
        # structures of the file, at most as many as the other reader counts, and under the
        # one top it finds every structure of the file.
        below = {e.getAttribute("Name") for e in top.getElementsByTagName("Structure")}
        check(below <= set(listed) and len(below) <= struct_count,
              rel + ": hierarchy names %s among %s, at most %d" % (sorted(below), listed, struct_count))
        if tops == [active] and "$$$CONTEXT_INFO$$$" not in listed:
            check(below == set(listed), rel + ": the hierarchy of the top holds every structure, %d of %d"
                  % (len(below), len(listed)))
    # Zoom.
    z = parse(c.xml(34, view_setup(path)))
    zoom = z.getElementsByTagName("Zoom")[0]
    check(all(zoom.getAttribute(a) for a in ("CenterX", "CenterY", "Width", "Height")), rel + ": zoom")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    root = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else os.path.dirname(
        os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    corpus = os.path.join(root, "..", "shared", "corpus")
    have_corpus = os.path.isfile(os.path.join(corpus, "expected.tsv"))
    if not shutil.which("xdotool") or not os.environ.get("DISPLAY"):
        print("no display or xdotool: skipped")
        return 77
    work = tempfile.mkdtemp(prefix="quarnel-remote-")
    viewer = Viewer(program, work)
    try:
        run(viewer, work, corpus if have_corpus else None)
    except Exception as e:  # a protocol fault is a failure, not a crash of the test
        import traceback
        traceback.print_exc()
        failures.append("exception: %r" % e)
    finally:
        viewer.stop()
        viewer.err.close()
        with open(os.path.join(work, "stderr.txt")) as f:
            err = f.read()
        if "AddressSanitizer" in err or "runtime error" in err or "LeakSanitizer" in err:
            failures.append("sanitizer report")
            print(err[-4000:])
        shutil.rmtree(work, ignore_errors=True)
    for what in ("popup", "dialog"):
        work2 = tempfile.mkdtemp(prefix="quarnel-remote-")
        viewer = Viewer(program, work2)
        try:
            exit_while_open(viewer, work2, what)
        except Exception as e:
            failures.append("exception (exit with a %s open): %r" % (what, e))
        finally:
            viewer.stop()
            viewer.err.close()
            shutil.rmtree(work2, ignore_errors=True)
    if not have_corpus:
        print("corpus not present: its files were skipped")
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("remote client checks passed")
    return 0


def run(viewer, work, corpus):
    c = Client(viewer.port)

    # Flags and the XML debug switch.
    c.cmd(22)
    check(c.recv_flag() == 0, "tool bar flag 0")
    c.cmd(41)
    check(c.recv_flag() == 0, "debug off at start")

    # A fixture written here: A places B twice, B places C once; D places C.
    fixture = os.path.join(work, "fixture.gds")
    write_gds(fixture, [
        ("C", [("b", 2, 5, [(0, 5000), (100, 5000), (100, 5100)])]),
        ("B", [("s", "C", 0, 0), ("b", 1, 0, [(-700, 3900), (10200, 3900), (10200, 20000), (-700, 20000)])]),
        ("A", [("s", "B", 0, 0), ("s", "B", 50000, 0)]),
        ("D", [("s", "C", 0, 0)]),
    ])
    # Written children first: A, the first structure nothing places, is opened.
    info = check_load_info(c.xml(39, fixture), fixture, ["A"], "fixture")
    # Structures (the top list) and the active one.
    s = parse(c.xml(32, view_setup(fixture)))
    names = [e.getAttribute("Name") for e in s.getElementsByTagName("Structure")]
    check(set(names) <= {"A", "B", "C", "D"} and "A" in names, "fixture structures %s" % names)
    # Layers (1, 0) before (2, 5), each with fill_solid, outline, pattern; version last.
    text = c.xml(30, view_setup(fixture))
    l = parse(text)
    layers = l.getElementsByTagName("Layer")
    check([(e.getAttribute("number"), e.getAttribute("datatype")) for e in layers] == [("1", "0"), ("2", "5")],
          "fixture layers in key order")
    check([ch.tagName for ch in children(layers[0], "fill_solid") + children(layers[0], "outline")
           + children(layers[0], "pattern")] == ["fill_solid", "outline", "pattern"], "layer children")
    check(text.endswith("<GDSFileName>%s</GDSFileName></tns:ViewSetup>" % fixture), "GDSFileName last")
    # Make A active, then the hierarchy: A > B [2] > C [2].
    if info and info[0] != "A":
        info_a = c.xml(35, view_setup(fixture, '<ActiveTopStructure StructureName="A"/>'))
        check_load_info(info_a, fixture, ["A"], "fixture set active")
    c.cmd(35, counted(view_setup(fixture, '<ActiveTopStructure StructureName="A"/>')))
    check(c.silent(1.0), "35 naming the active structure sends nothing")
    c.cmd(35, counted(view_setup(fixture, '<ActiveTopStructure StructureName="NOPE"/>')))
    check(c.silent(1.0), "35 naming no structure sends nothing")
    h = parse(c.xml(40, view_setup(fixture)))
    top = children(h.getElementsByTagName("Hierarchy")[0], "Structure")[0]
    b = children(top, "Structure")
    check(top.getAttribute("Name") == "A" and len(b) == 1 and b[0].getAttribute("Name") == "B"
          and b[0].getAttribute("occurences") == "2", "hierarchy A > B [2]")
    cc = children(b[0], "Structure") if b else []
    check(len(cc) == 1 and cc[0].getAttribute("Name") == "C" and cc[0].getAttribute("occurences") == "2",
          "hierarchy B > C [2]")
    # The data range of A: B's box at two places, user units.
    li = parse(c.xml(35, view_setup(fixture, '<ActiveTopStructure StructureName="D"/>')))
    check(li.getElementsByTagName("ActiveTopStructure")[0].getAttribute("StructureName") == "D", "D active")
    li = parse(c.xml(35, view_setup(fixture, '<ActiveTopStructure StructureName="A"/>')))
    r = li.getElementsByTagName("DataRange")[0]
    check([r.getAttribute(a) for a in ("XLowerLeft", "YLowerLeft", "XUpperRight", "YUpperRight")]
          == ["0", "3", "60", "20"], "data range of A truncated: %s" % r.toxml())

    # A reference cycle (B places A, C places B): the references closing it are left out, the
    # document is still built. The reader's notice of the cycle is answered when it comes.
    cyclic = os.path.join(work, "cycle.gds")
    write_gds(cyclic, [
        ("A", [("s", "B", 0, 0), ("b", 1, 0, [(0, 0), (10, 0), (10, 10)])]),
        ("B", [("s", "C", 0, 0), ("s", "A", 5, 5)]),
        ("C", [("s", "B", 0, 0), ("b", 2, 0, [(0, 0), (10, 0), (10, 10)])]),
        ("T", [("s", "A", 0, 0), ("s", "A", 100, 0)]),
    ])
    info, _ = with_window_answered(viewer, "Quarnel Information", lambda: c.xml(39, cyclic))
    check(info != "", "file with a reference cycle opened")
    check_load_info(info, cyclic, ["T"], "file with a reference cycle: T, the one structure nothing places")
    h = c.xml(40, view_setup(cyclic))
    check('<Hierarchy><Structure Name="T" visible="true"><Structure Name="A" visible="true" occurences="2">'
          '<Structure Name="B" visible="true" occurences="2"><Structure Name="C" visible="true" occurences="2" />'
          '</Structure></Structure></Structure></Hierarchy>' in h, "hierarchy with a cycle: %s" % h)
    c.cmd(27, counted(view_setup(cyclic)))
    # No notice stays open (a box shown while idle holds the commands up until answered).
    end = time.time() + scaled(3)
    while time.time() < end:
        answer_window(viewer, "Quarnel Information", seconds=0.5)

    # Set layers: layer 1 hidden, colours mod 256; an unknown key changes nothing.
    c.cmd(31, counted(view_setup(fixture,
        '<Layers><Layer number="1" datatype="0" visible="FALSE"><fill_solid visible="true">'
        '<color R="300" G="2" B="3"/></fill_solid><outline width="2" type="101"><color R="9" G="8" B="7"/>'
        '</outline><pattern visible="false" id="22"/></Layer>'
        '<Layer number="77" datatype="77" visible="false"/></Layers>')))
    check(c.silent(0.5), "31 sends nothing")
    l = parse(c.xml(30, view_setup(fixture)))
    l1 = l.getElementsByTagName("Layer")[0]
    check(l1.getAttribute("visible") == "false", "layer 1 hidden")
    fc = children(children(l1, "fill_solid")[0], "color")[0]
    check((fc.getAttribute("R"), fc.getAttribute("G"), fc.getAttribute("B")) == ("44", "2", "3"), "fill colour mod 256")
    o = children(l1, "outline")[0]
    check((o.getAttribute("width"), o.getAttribute("type")) == ("2", "101"), "outline width and type")
    check(len(l.getElementsByTagName("Layer")) == 2, "no layer created")

    # Zoom: set an area, the reply tells the area before; 34 after the repaint the new one.
    c.xml(33, view_setup(fixture, '<Zoom CenterX="30" CenterY="10" Width="10" Height="10"/>'))
    def zoom():
        z = parse(c.xml(34, view_setup(fixture))).getElementsByTagName("Zoom")[0]
        return float(z.getAttribute("CenterX")), float(z.getAttribute("Width"))

    def zoomed(area):
        return abs(area[0] - 30) < 5 and 5 < area[1] < 40

    wait_until(lambda: zoomed(zoom()), 5)
    cx, w = zoom()
    check(zoomed((cx, w)), "zoom after 33: centre %s width %s" % (cx, w))

    # Preferences: counted with the trailing zero; set, read back.
    c.cmd(29)
    n = struct.unpack("<i", c.recv_exact(4))[0]
    body = c.recv_exact(n)
    check(body.endswith(b"\0") and body.count(b"\0") == 1, "preferences reply ends with one zero byte")
    p = parse(body[:-1].decode()).documentElement
    check(p.tagName == "tns:Preferences" and list(p.attributes.keys())[2:] ==
          ["drawOrigin", "progressivePaint", "drawGrid", "gridSpacing", "resolution", "skipscan"],
          "preferences root attributes %s" % list(p.attributes.keys()))
    c.cmd(28, counted('<tns:Preferences drawGrid="FALSE" gridSpacing="12.75" resolution="7">'
                      '<view><color R="1" G="2" B="3"/></view><axis draw="false "/></tns:Preferences>'))
    c.cmd(29)
    body = c.recv_exact(struct.unpack("<i", c.recv_exact(4))[0])
    p = parse(body[:-1].decode()).documentElement
    check((p.getAttribute("gridSpacing"), p.getAttribute("drawGrid"), p.getAttribute("resolution"))
          == ("12", "false", "7"), "preferences taken: %s" % p.toxml()[:300])
    check(children(p, "axis")[0].getAttribute("draw") == "true", "'false ' reads as true")

    # XML debug files: written by rename, never through a link.
    c.cmd(42, b"\x01")
    c.cmd(41)
    check(c.recv_flag() == 1, "debug on")
    target = os.path.join(work, "victim.txt")
    with open(target, "w") as f:
        f.write("keep")
    os.symlink(target, os.path.join(work, "get_layers.xml"))
    c.xml(30, view_setup(fixture))
    check(open(target).read() == "keep", "debug file not written through a link")
    check(os.path.isfile(os.path.join(work, "get_layers.xml")) and not os.path.islink(
        os.path.join(work, "get_layers.xml")), "get_layers.xml written")
    _, box = with_window_answered(viewer, "Attention", lambda: (c.cmd(31, counted("<not xml")), c.silent(0.5)))
    check(box, "31 with text that does not parse: the box")
    c.cmd(31, counted(view_setup(fixture)))
    c.cmd(41)
    c.recv_flag()
    check(os.path.isfile(os.path.join(work, "parse_layers.xml")), "parse_layers.xml written")
    c.cmd(42, b"\x00")
    c.cmd(41)
    check(c.recv_flag() == 0, "debug off")

    # The boxes of requests without a file name: zero length first, then the box.
    reply, box = with_window_answered(viewer, "Attention", lambda: c.xml(30, view_setup(None)))
    check(reply == "" and box, "30 without a file name: zero length and the box")
    check(c.xml(30, view_setup("/no/such/file.gds")) == "", "30 naming a file not open: zero length")

    # The corpus.
    if corpus:
        rows = {}
        with open(os.path.join(corpus, "expected.tsv")) as f:
            for line in f.read().splitlines()[1:]:
                cols = line.split("\t")
                rows[cols[0]] = cols
        # blend_crash: a chip of 68 structures written children first, its top last.
        for rel in ("gds/basic_instances.gds", "gds/issue-1353.gds", "gds/arefs.gds", "gds/lib_test.gds",
                    "gds/t166_au.gds.gz", "gds/t166.oas.gz", "oasis/blend_crash_au.gds.gz",
                    "oasis/blend_crash2.oas"):
            if rel in rows and rows[rel][1] == "ok":
                tops = rows[rel][6].split(",") if rows[rel][6] else []
                check_corpus_file(c, corpus, rel, tops, int(rows[rel][2]))

    # Interactive open (20): the load selection dialog, answered with OK.
    fixture2 = os.path.join(work, "second.gds")
    write_gds(fixture2, [("TOP2", [("b", 3, 0, [(0, 0), (10, 0), (10, 10)])])])
    reply, seen = with_window_answered(viewer, "Load Selection: second.gds", lambda: c.xml(20, fixture2, 40), None)
    check(seen and check_load_info(reply, fixture2, ["TOP2"], "interactive open") is not None,
          "20 opens with the load selection")
    # A path that does not exist goes through the document's open: its own report ("File ...
    # does not exist!") comes in a box, and the reply is four zero bytes.
    missing = os.path.join(work, "missing.gds")
    reply, seen = with_window_answered(viewer, "Quarnel Information", lambda: c.xml(39, missing))
    check(reply == "", "39 with a missing path: zero length")
    check(seen, "39 with a missing path: the document's report is shown")
    # Paths that are not regular files, and empty requests.
    check(c.xml(39, work) == "", "39 with a directory: zero length")
    check(c.xml(39, "/dev/null") == "", "39 with a device: zero length")
    c.cmd(39, le32(0))
    check(c.recv_exact(4) == b"\0\0\0\0", "39 with length 0: four zero bytes")
    # Close the view by name; the file is then unknown.
    c.cmd(27, counted(view_setup(fixture2)))
    check(wait_until(lambda: c.xml(30, view_setup(fixture2)) == "", 5), "closed file is unknown")

    bad_input(viewer, fixture)
    load_test(viewer, fixture)

    # Exit: the process ends.
    c.cmd(38)
    try:
        viewer.proc.wait(scaled(30))
    except subprocess.TimeoutExpired:
        pass
    check(not viewer.alive(), "38 ends the viewer")
    check(viewer.proc.returncode == 0, "exit status %s" % viewer.proc.returncode)


def exit_while_open(viewer, work, what):
    """The exit command ends the process while the canvas's popup menu or a modal dialog is open."""
    fixture = os.path.join(work, "exit.gds")
    write_gds(fixture, [("E", [("b", 1, 0, [(0, 0), (1000, 0), (1000, 1000)])])])
    c = Client(viewer.port)
    check(c.xml(39, fixture) != "", "exit test: file opened")
    wins = wait_until(lambda: viewer_windows(viewer, "^Quarnel"), 10)
    check(bool(wins), "exit test: main window")
    time.sleep(scaled(1))  # the drawing of the file
    if what == "popup":
        xdo("mousemove", "640", "500", "click", "3")
        time.sleep(scaled(1.5))
    elif wins:
        # Help > About (the last item); the keys again while the menu was not there to take them.
        for _ in range(3):
            xdo("windowfocus", "--sync", wins[0])
            time.sleep(0.5)
            xdo("key", "alt+h")
            time.sleep(scaled(1))
            xdo("key", "Up")
            time.sleep(scaled(0.5))
            xdo("key", "Return")
            if wait_until(lambda: viewer_windows(viewer, "^About"), 5):
                break
            xdo("key", "Escape")
        check(bool(viewer_windows(viewer, "^About")), "exit test: the about dialog is open")
    c.cmd(38)
    try:
        viewer.proc.wait(scaled(30))
    except subprocess.TimeoutExpired:
        pass
    check(not viewer.alive(), "38 with a %s open ends the viewer" % what)
    check(viewer.proc.returncode == 0, "exit status with a %s open: %s" % (what, viewer.proc.returncode))
    c.close()


def bad_input(viewer, fixture):
    port = viewer.port
    # Unknown code: nothing back, the next command answered.
    c = Client(port)
    c.cmd(17)
    check(c.silent(0.5), "unknown code: no reply")
    c.cmd(190, b"\x03abc")
    check(c.recv_exact(3) == b"abc", "echo after an unknown code")
    # Two commands in one write.
    c.send(bytes([24, 26]))
    check(len(c.recv_exact(2)) == 2, "two commands in one write")
    # Negative and huge lengths close that connection.
    for n in (-1, -2 ** 31, 2 ** 31 - 1, 16 * 1024 * 1024 + 1):
        d = Client(port)
        d.cmd(30, le32(n))
        check(d.closed_by_server(12), "length %d refused" % n)
        d.close()
    d = Client(port)
    d.cmd(39, le32(4097) + b"x" * 4097)
    check(d.closed_by_server(12), "path longer than 4096 refused")
    d.close()
    # XML beyond the bounds (nesting, elements, attributes on one element): refused before
    # parsing, as an oversized length is (the connection is closed without a reply).
    name = "<GDSFileName>%s</GDSFileName>" % fixture
    for what, text in (("deep", "<tns:ViewSetup>" + "<a>" * 100000 + "</a>" * 100000 + name),
                       ("many elements", "<tns:ViewSetup>" + "<a/>" * 300000 + name),
                       ("many attributes", "<tns:ViewSetup %s>" % " ".join('a%d="1"' % i for i in range(33)) + name)):
        d = Client(port)
        d.cmd(30, counted(text + "</tns:ViewSetup>"))
        check(d.closed_by_server(12), "%s XML refused" % what)
        d.close()
    ok = "<tns:ViewSetup>" + "<a>" * 200 + "</a>" * 200 + "<GDSFileName>%s</GDSFileName></tns:ViewSetup>" % fixture
    check(c.xml(30, ok) != "", "XML 200 levels deep read")
    # Entities beyond the parser's own are not expanded.
    bomb = ('<?xml version="1.0"?><!DOCTYPE r [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;">]>'
            '<tns:ViewSetup><GDSFileName>&b;</GDSFileName></tns:ViewSetup>')
    # (The parser may refuse the document type, and the box then says there was no file name.)
    reply, _ = with_window_answered(viewer, "Attention", lambda: c.xml(32, bomb))
    check(reply == "", "entity text names no open file")
    c.cmd(41)
    check(c.recv_flag() == 0, "serving after the entities")
    # Cut frames and a client that goes mid-command.
    for cut in (bytes([30]), bytes([30]) + le32(100), bytes([30]) + le32(100) + b"<tns:", bytes([190, 5, 65])):
        d = Client(port)
        d.send(cut)
        d.close()
    # A stalled client beside a working one: the working one is served at once (a server that
    # waits for the stalled request serves it after that request's deadline), the stalled
    # request is closed by its deadline.
    stalled = Client(port)
    stalled.send(bytes([30]) + le32(1000) + b"<tns:ViewSetup>")
    time.sleep(0.3)
    t0 = time.time()
    w = Client(port)
    w.cmd(190, b"\x02ok")
    got = w.recv_exact(2)
    took = time.time() - t0
    bound = at_once(1.0)
    check(got == b"ok" and took < bound, "working client served in %.1f s beside a stalled one (bound %.1f s)"
          % (took, bound))
    check(stalled.closed_by_server(), "the stalled client's connection is closed")
    # A trickle does not hold the server either: closed by the deadline of its request, long
    # before a byte a second has brought its 40 bytes (a deadline that each byte put off would
    # leave it open all along).
    trickle = Client(port)
    trickle.send(bytes([30]) + le32(40))
    t0 = time.time()
    bound = REQUEST_SECONDS + min(scaled(6), 2 * REQUEST_SECONDS)
    closed = False
    while time.time() - t0 < bound:
        try:
            trickle.send(b"x")
        except OSError:
            closed = True
            break
        time.sleep(1)
    took = time.time() - t0
    check(closed or trickle.closed_by_server(3), "a trickling request is abandoned")
    check(took < bound, "trickle bounded: closed after %.1f s (bound %.1f s)" % (took, bound))
    # The viewer still serves and lost nothing.
    check(c.xml(30, view_setup(fixture)) != "", "serving after the bad input")
    for x in (stalled, trickle, w, c):
        x.close()


def load_test(viewer, fixture):
    clients, per = 16, 200
    layers = Client(viewer.port).xml(30, view_setup(fixture))
    errors = []
    done = [0]
    lock = threading.Lock()

    def worker(k):
        try:
            c = Client(viewer.port, 60)
            for i in range(per):
                kind = (i + k) % 4
                if kind == 0:
                    payload = bytes([(k * 7 + i) % 256 for _ in range(1 + i % 50)])
                    c.cmd(190, bytes([len(payload)]) + payload)
                    if c.recv_exact(len(payload), 60) != payload:
                        errors.append("echo %d/%d" % (k, i))
                elif kind == 1:
                    c.cmd(24)
                    if c.recv_exact(1, 60) not in (b"\0", b"\1"):
                        errors.append("flag %d/%d" % (k, i))
                elif kind == 2:
                    if c.xml(30, view_setup(fixture), 60) != layers:
                        errors.append("layers %d/%d" % (k, i))
                else:
                    if "<Zoom " not in c.xml(34, view_setup(fixture), 60):
                        errors.append("zoom %d/%d" % (k, i))
                with lock:
                    done[0] += 1
            c.close()
        except Exception as e:
            errors.append("client %d: %r" % (k, e))

    # Many clients connecting at once are all accepted at once (no queue of 5 and SYN retries).
    t0 = time.time()
    many = []
    try:
        for _ in range(200):
            many.append(socket.create_connection(("127.0.0.1", viewer.port), timeout=scaled(20)))
        for m in many:
            m.sendall(bytes([41]))
        answered = sum(1 for m in many if m.recv(1) in (b"\0", b"\1"))
    except OSError as e:
        answered = -1
        print("many clients:", e)
    took = time.time() - t0
    for m in many:
        m.close()
    print("200 clients at once: %d answered in %.2f s" % (answered, took), flush=True)
    check(answered == 200 and took < 10, "200 clients at once served: %d in %.1f s" % (answered, took))

    t0 = time.time()
    threads = [threading.Thread(target=worker, args=(k,)) for k in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(300)
    took = time.time() - t0
    check(not any(t.is_alive() for t in threads), "load test ended in time")
    check(not errors, "load test replies: %s" % errors[:5])
    check(done[0] == clients * per, "load test commands %d" % done[0])
    print("load test: %d clients x %d commands in %.2f s: %.0f commands/s"
          % (clients, per, took, done[0] / took if took > 0 else 0), flush=True)


if __name__ == "__main__":
    sys.exit(main())
