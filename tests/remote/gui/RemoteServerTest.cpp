// The remote-control server driven by clients of the test's own (plain POSIX
// sockets and framing written here, not the server's): the commands that
// need no XML, the framing of counted requests, bad and hostile input, many
// clients at once, and the main frame's bars and window through the real
// frame.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/docview.h>
#include <wx/evtloop.h>
#include <wx/socket.h>
#include <wx/statusbr.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/BriselApp.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ShellMenus.h"
#include "remote/RemoteHost.h"
#include "remote/RemoteRequest.h"
#include "remote/RemoteServer.h"
#include "XRC_resource/DialogResources.h"
#include "document/BriselDoc.h"
#include "support/GdsBuilder.h"
#include "support/TempDir.h"
#include "view/BriselView.h"

namespace {

using Bytes = std::string;

// One client connection with its own framing.
class TestClient {
 public:
  // Opens a TCP connection to the loopback address at the given port; when connect fails the
  // descriptor is closed at once, so Ok() then reports false and every later call works on -1.
  explicit TestClient(int port) {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Close();
  }
  ~TestClient() { Close(); }
  bool Ok() const { return m_fd >= 0; }
  void Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }
  // Loops because send may take only part of the buffer. MSG_NOSIGNAL makes a connection the
  // server has closed return an error instead of raising SIGPIPE, which would end the whole test
  // process; false on the first error or zero-byte send.
  bool Send(const Bytes& b) {
    size_t done = 0;
    while (done < b.size()) {
      ssize_t n = send(m_fd, b.data() + done, b.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }
  // Exactly n bytes within the time, else what came.
  Bytes Recv(size_t n, int ms = 10000) {
    Bytes out;
    // An absolute deadline, so the total wait across all reads is bounded by ms however many
    // partial reads arrive.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < n) {
      const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (left <= 0) break;
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) break;
      char buf[65536];
      // Reads at most the bytes still missing, so the bytes of a later reply stay in the socket
      // for the next Recv; e.g. Recv(4) followed by Recv(1) splits a 5-byte arrival correctly.
      ssize_t got = recv(m_fd, buf, std::min(sizeof buf, n - out.size()), 0);
      // A return of 0 means the server closed the connection; the shorter string gathered so far
      // is returned.
      if (got <= 0) break;
      out.append(buf, size_t(got));
    }
    return out;
  }
  // True when nothing arrives within the time (the connection still open).
  bool Silent(int ms = 300) {
    pollfd p{m_fd, POLLIN, 0};
    return poll(&p, 1, ms) == 0;
  }
  // True when the server closed the connection within the time.
  bool ClosedByServer(int ms = 10000) {
    // Readable and then a recv of 0 bytes means an orderly close by the server; if data arrives
    // instead, one byte of it is consumed and false is returned.
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char c;
    return recv(m_fd, &c, 1, 0) == 0;
  }

 private:
  int m_fd = -1;
};

// Little-endian bytes of the value's two's complement; e.g. -5 gives fb ff ff ff and 256 gives 00
// 01 00 00.
Bytes Le32(int32_t v) {
  const uint32_t u = uint32_t(v);
  return Bytes{char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
}
// A request is one code byte followed directly by its arguments.
Bytes Cmd(uint8_t code, const Bytes& rest = "") { return Bytes(1, char(code)) + rest; }
// A four-byte little-endian length, then the text itself; e.g. "abc" gives 03 00 00 00 'a' 'b'
// 'c'.
Bytes Counted(const Bytes& text) { return Le32(int32_t(text.size())) + text; }
// The reply of a counted answer of length zero.
const Bytes kZeroLength(4, '\0');

// Runs body on a thread of its own while the GUI thread serves (and runs gui
// between events); false when it did not end in time.
bool WithClients(const std::function<void()>& body, double seconds = 60, const std::function<void()>& gui = {}) {
  std::atomic<bool> done{false};
  // The lambda captures by reference, so everything body touches lives in the caller until the
  // join below.
  std::thread t([&] {
    body();
    done = true;
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // A loop made active here so the server's socket events are dispatched on this thread while the
  // body runs.
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  while (!done && std::chrono::steady_clock::now() < end) {
    while (loop.Pending()) loop.Dispatch();
    wxTheApp->ProcessPendingEvents();
    // gui runs on this thread between events, so it may read server state without racing the
    // server.
    if (gui) gui();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Read before join: join still waits for body, but a body that overran the time is reported as
  // false.
  const bool ended = done;
  t.join();
  // Lost connections and last events.
  for (int i = 0; i < 50; ++i) {
    while (loop.Pending()) loop.Dispatch();
    wxTheApp->ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return ended;
}

// A window of switches, counting what the server asks of it.
class FakeHost : public IRemoteHost {
 public:
  bool HasStatusBar() const override { return true; }
  bool IsStatusBarShown() const override { return status; }
  // The comma operator flips the flag and counts the toggle in one statement.
  void ToggleStatusBar() override { status = !status, ++toggles; }
  bool HasMenuBar() const override { return hasMenu; }
  bool IsMenuBarShown() const override { return menu; }
  void ToggleMenuBar() override { menu = !menu, ++toggles; }
  bool IsWindowShown() const override { return window; }
  void ShowWindow(bool show) override { window = show; }
  void ExitApplication() override { ++exits; }
  bool status = true, menu = true, window = true, hasMenu = true;
  int toggles = 0, exits = 0;
};

class Remote : public ::testing::Test {
 protected:
  // Start(0) lets the system pick a free port, which GetPort then reads back; a port of 0
  // afterwards fails the test.
  void SetUp() override {
    server = std::make_unique<CWRemoteServer>(host);
    ASSERT_TRUE(server->Start(0));
    port = server->GetPort();
    ASSERT_GT(port, 0);
  }
  std::unique_ptr<CWRemoteServer> server;
  FakeHost host;
  int port = 0;
};

TEST_F(Remote, EchoesFlagsAndSwitchesWithTheirFraming) {
  Bytes echo, echoEmpty, big, toolbar, status, status2, status3, debug, frame;
  bool silentAfterUnknown = false;
  ASSERT_TRUE(WithClients([&] {
    TestClient c(port);
    ASSERT_TRUE(c.Ok());
    // A one-byte count of 3 followed by 3 bytes is echoed back as they are.
    c.Send(Cmd(190, Bytes{3} + "abc"));
    echo = c.Recv(3);
    // An echo of count zero sends nothing back; Silent checks that within 300 ms, and the flag
    // carries that result into the later check.
    c.Send(Cmd(190, Bytes(1, '\0')));
    silentAfterUnknown = c.Silent();
    // Here a count of 1 brings back 1024 bytes, so this command's count is in kibibytes (the
    // framing test has 2 giving 2048).
    c.Send(Cmd(16, Bytes{1} + Bytes(1024, 'q')));
    big = c.Recv(1024);
    // Two commands in one write; the single byte expected is the answer of the second.
    c.Send(Cmd(21, Bytes{1}) + Cmd(22));
    toolbar = c.Recv(1);
    // Unknown code: nothing back, the connection goes on.
    c.Send(Cmd(17));
    silentAfterUnknown = silentAfterUnknown && c.Silent();
    // The flag is set to 0, then 2, then 1, each time read back: 0, still 0, then 1. Of these,
    // only 1 to 0 and 0 to 1 change the host's state, which is where host.toggles == 2 comes from.
    c.Send(Cmd(23, Bytes(1, '\0')) + Cmd(24));
    status = c.Recv(1);
    c.Send(Cmd(23, Bytes{2}) + Cmd(24));
    status2 = c.Recv(1);
    c.Send(Cmd(23, Bytes{1}) + Cmd(24));
    status3 = c.Recv(1);
    // Read, set 1, read, set 7, read gives 0, 1, 1; the server's XML debug switch is left on
    // afterwards.
    c.Send(Cmd(41) + Cmd(42, Bytes{1}) + Cmd(41) + Cmd(42, Bytes{7}) + Cmd(41));
    debug = c.Recv(3);
    // Set 0 then read, set 1 then read; the window state follows FakeHost::ShowWindow: 0 then 1.
    c.Send(Cmd(37, Bytes(1, '\0')) + Cmd(36) + Cmd(37, Bytes{1}) + Cmd(36));
    frame = c.Recv(2);
  }));
  EXPECT_EQ(echo, "abc");
  EXPECT_TRUE(silentAfterUnknown);
  EXPECT_EQ(big, Bytes(1024, 'q'));
  EXPECT_EQ(toolbar, Bytes(1, '\0'));
  EXPECT_EQ(status, Bytes(1, '\0'));
  EXPECT_EQ(status2, Bytes(1, '\0')) << "flag 2 changes nothing";
  EXPECT_EQ(status3, Bytes{1});
  EXPECT_EQ(host.toggles, 2);
  EXPECT_EQ(debug, (Bytes{0, 1, 1}));
  EXPECT_EQ(frame, (Bytes{0, 1}));
  EXPECT_TRUE(server->GetXmlDebug());
}

TEST_F(Remote, CountedRequestsKeepTheFramingAndAnswerNothingToReport) {
  Bytes emptyLoad, layers, afterLayers, prefs;
  std::vector<Bytes> longestPath;
  ASSERT_TRUE(WithClients([&] {
    TestClient c(port);
    // 20 with a length of 0: exactly four zero bytes.
    c.Send(Cmd(20, Le32(0)));
    emptyLoad = c.Recv(4);
    // A request that names a file no document has: a zero-length reply;
    // the next command is found after it.
    c.Send(Cmd(30, Counted("<tns:ViewSetup><GDSFileName>/no/such.gds</GDSFileName></tns:ViewSetup>")) + Cmd(41));
    layers = c.Recv(4);
    afterLayers = c.Recv(1);
    // Only the reply's size is checked here: a four-byte length with nothing after it.
    c.Send(Cmd(29));
    prefs = c.Recv(4);
    // Paths of exactly the longest length are read whole, for both load
    // commands: the reply comes and the next command is found after them.
    for (uint8_t code : {uint8_t(20), uint8_t(39)}) {
      // Exactly kRemoteMaxPath bytes are accepted; one byte more is refused in the bad-frames
      // test.
      c.Send(Cmd(code, Counted(Bytes(kRemoteMaxPath, 'p'))) + Cmd(41));
      longestPath.push_back(c.Recv(4) + c.Recv(1));
    }
  }));
  EXPECT_EQ(emptyLoad, kZeroLength);
  EXPECT_EQ(layers, kZeroLength);
  EXPECT_EQ(afterLayers, Bytes(1, '\0'));
  EXPECT_EQ(prefs.size(), 4u);
  EXPECT_EQ(longestPath, (std::vector<Bytes>(2, kZeroLength + Bytes(1, '\0'))));
}

TEST_F(Remote, BadFramesCloseTheirConnectionAndTheServerGoesOn) {
  struct BadCase {
    const char* what;
    Bytes bytes;
    bool hangUp;  // the client leaves in the middle of its request
  };
  // The first three are refused as soon as their length is read and the server closes the
  // connection; the rest stop mid-request and the client itself leaves.
  const BadCase cases[] = {
      {"negative length", Cmd(30, Le32(-5)), false},
      {"huge XML length", Cmd(31, Le32(kRemoteMaxXml + 1)), false},
      {"path over the limit", Cmd(20, Le32(kRemoteMaxPath + 1)), false},
      {"truncated counted text", Cmd(32, Le32(100) + "only ten b"), true},
      {"truncated length", Cmd(34, "\x10\x00"), true},
      {"truncated echo", Cmd(190, Bytes{50} + "short"), true},
      {"code only, then gone", Cmd(42), true},
  };
  for (const BadCase& b : cases) {
    bool closed = false;
    Bytes next;
    ASSERT_TRUE(WithClients([&] {
      TestClient bad(port);
      bad.Send(b.bytes);
      // A half-sent request followed by the client's own close must not leave the server waiting
      // for the rest.
      if (b.hangUp) bad.Close();
      else closed = bad.ClosedByServer();
      // The next client is served as usual.
      TestClient good(port);
      good.Send(Cmd(190, Bytes{2} + "ok"));
      next = good.Recv(2);
    })) << b.what;
    if (!b.hangUp) {
      EXPECT_TRUE(closed) << b.what << ": the connection stays open";
    }
    EXPECT_EQ(next, "ok") << b.what;
    // After the final event rounds of WithClients both connections are released, so the count is
    // back to 0.
    EXPECT_EQ(server->GetClientCount(), 0) << b.what;
  }
}

TEST_F(Remote, AClientThatTakesNoRepliesHoldsNobodyAndIsClosed) {
  // Echoes of 255 KiB asked for and never read: its replies fill the
  // connection, the server takes no more of its requests and closes it
  // once its reply has made no progress for the deadline.
  bool sendFailed = false;
  double echoSeconds = -1, closedAfter = -1;
  Bytes echo;
  ASSERT_TRUE(WithClients([&] {
    const auto t0 = std::chrono::steady_clock::now();
    std::thread hog([&] {
      TestClient h(port);
      // A count of 255 asks for a 255 KiB reply per request.
      const Bytes request = Cmd(16, Bytes(1, char(255)) + Bytes(255 * 1024, 'h'));
      // Stops at the first failed send, which only happens once the server has closed this
      // connection; 400 requests bound the loop if it never does.
      for (int i = 0; i < 400 && !sendFailed; ++i) sendFailed = !h.Send(request);
      closedAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    });
    // A second gives the hog time to fill the buffers before the well-behaved client arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    TestClient good(port);
    const auto t1 = std::chrono::steady_clock::now();
    good.Send(Cmd(190, Bytes{2} + "ok"));
    echo = good.Recv(2);
    echoSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    hog.join();
  }, 60));
  EXPECT_EQ(echo, "ok");
  // The quick echo shows the stalled connection holds up nobody else.
  EXPECT_LT(echoSeconds, 1.0);
  EXPECT_TRUE(sendFailed) << "the connection that takes nothing is closed";
  // The close should come no earlier than about the server's request deadline, allowing a second
  // of slack.
  EXPECT_GT(closedAfter, kRemoteRequestSeconds - 1);
  EXPECT_EQ(server->GetClientCount(), 0);
}

TEST_F(Remote, CountsClientsAndReleasesThoseThatLeave) {
  // The phases hand control back and forth: the body only acts on even phases set by the GUI
  // callback, which reads the client count on the GUI thread.
  std::atomic<int> phase{0};
  int both = -1, one = -1;
  Bytes answer;
  ASSERT_TRUE(WithClients(
      [&] {
        TestClient a(port), b(port);
        a.Send(Cmd(41));
        b.Send(Cmd(41));
        // Waiting for both replies makes sure both connections were accepted before the count is
        // taken.
        a.Recv(1);
        b.Recv(1);
        phase = 1;  // both accepted and served
        while (phase != 2) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        a.Close();
        phase = 3;
        while (phase != 4) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        b.Send(Cmd(190, Bytes{1} + "x"));
        answer = b.Recv(1);
      },
      30,
      [&] {
        if (phase == 1) {
          both = server->GetClientCount();
          phase = 2;
        } else if (phase == 3 && server->GetClientCount() == 1) {
          one = 1;
          phase = 4;
        }
      }));
  EXPECT_EQ(both, 2);
  EXPECT_EQ(one, 1);
  EXPECT_EQ(answer, "x");
  EXPECT_EQ(server->GetClientCount(), 0);
}

TEST_F(Remote, ServesTheCommandsOfEveryClientInOrder) {
  // 8 clients, 200 commands each, several commands per write.
  constexpr int kClients = 8, kCommands = 200;
  std::atomic<int> wrong{0};
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(WithClients([&] {
    std::vector<std::thread> clients;
    for (int k = 0; k < kClients; ++k)
      clients.emplace_back([&, k] {
        TestClient c(port);
        for (int i = 0; i < kCommands; i += 4) {
          Bytes req, expect;
          for (int j = 0; j < 4; ++j) {
            const Bytes payload = std::to_string(k) + ":" + std::to_string(i + j);
            // Payloads such as "7:199" are short, so their length fits the one-byte count.
            req += Cmd(190, Bytes(1, char(payload.size())) + payload);
            expect += payload;
          }
          c.Send(req);
          // The four replies must arrive joined in the order sent; any difference, including a
          // short read, counts one wrong batch.
          if (c.Recv(expect.size()) != expect) ++wrong;
        }
      });
    for (std::thread& t : clients) t.join();
  }, 120));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(wrong, 0);
  // At least the number of echoes sent must be counted as run commands.
  EXPECT_GE(server->GetCommandsRun(), kClients * kCommands);
  std::printf("remote load: %d commands in %.2f s, %.0f commands/s\n", kClients * kCommands, seconds,
              kClients * kCommands / seconds);
}

TEST_F(Remote, ListensOnLoopbackOnlyAndAPortInUseStartsNothing) {
  EXPECT_EQ(server->GetAddress(), "127.0.0.1");
  // A second server on the port already in use must fail to start and keep neither a listener nor
  // a port.
  CWRemoteServer second(host);
  EXPECT_FALSE(second.Start(port));
  EXPECT_FALSE(second.IsListening());
  EXPECT_EQ(second.GetPort(), 0);
}

TEST_F(Remote, ExitClosesTheProgramAndServesNothingAfter) {
  bool silent = false;
  ASSERT_TRUE(WithClients([&] {
    TestClient c(port);
    // Exit followed by a read request: the read gets no reply within 500 ms and the host's exit is
    // requested once.
    c.Send(Cmd(38) + Cmd(41));
    silent = c.Silent(500);
  }));
  EXPECT_EQ(host.exits, 1);
  EXPECT_TRUE(silent);
}

// The real frame: its status bar, menu bar and window switched remotely.
TEST(RemoteFrame, SwitchesTheBarsAndTheWindowOfTheMainFrame) {
  // The manager is a raw pointer deleted last, after the frame and the menus built on it.
  auto* manager = new wxDocManager;
  RegisterLayoutTemplates(manager);
  auto menus = std::make_unique<CShellMenus>(manager);
  CWMainFrame* frame = CreateMainFrame(manager, menus.get());
  frame->Show();
  // Port 0 is set before StartServer so the system picks a free port.
  frame->SetServerPort(0);
  frame->StartServer();
  ASSERT_NE(frame->GetRemoteServer(), nullptr);
  const int port = frame->GetRemoteServer()->GetPort();
  Bytes states;
  ASSERT_TRUE(WithClients([&] {
    TestClient c(port);
    // Status bar, menu bar and window are all on at first: 1 1 1.
    c.Send(Cmd(24) + Cmd(26) + Cmd(36));
    states += c.Recv(3);
    // Both bars switched off, then read back: 0 0; the next write switches them on again and reads
    // 1 1, giving 1 1 1 0 0 1 1 in all.
    c.Send(Cmd(23, Bytes(1, '\0')) + Cmd(25, Bytes(1, '\0')) + Cmd(24) + Cmd(26));
    states += c.Recv(2);
    c.Send(Cmd(23, Bytes{1}) + Cmd(25, Bytes{1}) + Cmd(24) + Cmd(26));
    states += c.Recv(2);
  }));
  EXPECT_EQ(states, (Bytes{1, 1, 1, 0, 0, 1, 1}));
  EXPECT_TRUE(frame->GetStatusBar()->IsShown());
  EXPECT_TRUE(frame->IsMenuBarShown());
  delete frame;
  menus.reset();
  delete manager;
}

// Two documents of one path, the later without a view: the view lookup
// walks on to the one that has a view.
TEST(RemoteFrame, FindViewByFileNameWalksOnToADocumentWithAView) {
  RegisterDialogResources();
  auto* manager = new wxDocManager;
  RegisterLayoutTemplates(manager);
  auto menus = std::make_unique<CShellMenus>(manager);
  CWMainFrame* frame = CreateMainFrame(manager, menus.get());
  TempDir dir;
  GdsBuilder g;
  // A library whose only structure, TOP, holds one 10 by 10 rectangle.
  g.Begin().BgnStr().StrName("TOP").Rect(1, 0, 0, 0, 10, 10).EndStr().EndLib();
  const std::string path = dir.Write("one.gds", g.Take());
  CWBriselDoc* opened = frame->OpenLayoutFile(path, false);
  ASSERT_NE(opened, nullptr);
  ASSERT_NE(opened->GetFirstView(), nullptr);
  // A second document of the same path with no view, added after the opened one: the document
  // lookup finds it, while the view lookup passes it by.
  auto* bare = new CWBriselDoc;
  bare->SetFilename(wxString::FromUTF8(path.c_str()));
  manager->AddDocument(bare);
  EXPECT_EQ(frame->FindDocByFileName(path), bare);
  EXPECT_EQ(frame->FindViewByFileName(path), opened->GetFirstView());
  // A path no document has gives no view.
  EXPECT_EQ(frame->FindViewByFileName(path + "x"), nullptr);
  // The bare document is removed and deleted by hand before CloseDocuments, so the manager closes
  // only the document it opened.
  manager->RemoveDocument(bare);
  delete bare;
  manager->CloseDocuments(true);
  delete frame;
  menus.reset();
  delete manager;
}

}  // namespace

// The bytes of each command's request: partial up to its last byte, whole
// at it (with the size it takes), or refused as soon as its length is known.
TEST(RemoteFraming, EveryCommandIsWholeAtItsLastByteOrRefusedEarly) {
  // The unsigned twin of Le32, for values written as unsigned constants.
  const auto le32 = [](uint32_t u) { return Bytes{char(u), char(u >> 8), char(u >> 16), char(u >> 24)}; };
  // Code 15, a head value, the data length, the data, a tail value and a zero word; the default
  // tail is the one a whole block needs, and the bad-tail case passes another.
  const auto block = [&](const Bytes& data, uint32_t tail = 0xdeadfeed) {
    return Bytes(1, char(15)) + le32(0xfeeddead) + le32(uint32_t(data.size())) + data + le32(tail) + le32(0);
  };
  struct Case {
    const char* what;
    Bytes bytes;
    RequestState state;  // at the last byte
    Bytes text;          // of a whole request
  };
  const Case cases[] = {
      {"echo", Cmd(190, Bytes{3} + "abc"), RequestState::kWhole, "abc"},
      {"empty echo", Cmd(190, Bytes(1, '\0')), RequestState::kWhole, ""},
      {"echo of kilobytes", Cmd(16, Bytes{2} + Bytes(2048, 'k')), RequestState::kWhole, Bytes(2048, 'k')},
      {"flag", Cmd(23, Bytes{1}), RequestState::kWhole, ""},
      {"getter", Cmd(24), RequestState::kWhole, ""},
      {"unknown code", Cmd(17), RequestState::kWhole, ""},
      {"counted path up to its zero byte", Cmd(39, Counted(Bytes("/a\0b", 4))), RequestState::kWhole, "/a"},
      {"longest path", Cmd(20, Counted(Bytes(kRemoteMaxPath, 'p'))), RequestState::kWhole,
       Bytes(kRemoteMaxPath, 'p')},
      {"path too long", Cmd(20, Le32(kRemoteMaxPath + 1)), RequestState::kRefused, ""},
      {"XML", Cmd(30, Counted("<x/>")), RequestState::kWhole, "<x/>"},
      {"XML too long", Cmd(28, Le32(kRemoteMaxXml + 1)), RequestState::kRefused, ""},
      {"negative length", Cmd(31, Le32(-1)), RequestState::kRefused, ""},
      {"toolkit block", block("hello"), RequestState::kWhole, "hello"},
      {"toolkit block beyond what is kept", block(Bytes(kRemoteTest2Kept + 7, 'b')), RequestState::kWhole,
       Bytes(kRemoteTest2Kept, 'b')},
      {"toolkit block with a bad head", Cmd(15, le32(0xfeeddeae)), RequestState::kRefused, ""},
      {"toolkit block with a bad tail", block("x", 0xdeadfeee), RequestState::kRefused, ""},
      {"toolkit block too long", Cmd(15, le32(0xfeeddead) + le32(kRemoteMaxBlock + 1)), RequestState::kRefused, ""},
  };
  for (const Case& c : cases) {
    RemoteRequest r;
    size_t size = 0;
    // Every proper prefix must be partial, so a refused case is refused only at its last byte,
    // where its length is complete.
    for (size_t n = 1; n < c.bytes.size(); ++n)
      ASSERT_EQ(ExamineRequest(c.bytes.data(), n, &size, &r), RequestState::kPartial) << c.what << " at " << n;
    // The next request's bytes after it change nothing.
    const Bytes more = c.bytes + Cmd(190, Bytes{1});
    EXPECT_EQ(ExamineRequest(more.data(), more.size(), &size, &r), c.state) << c.what;
    if (c.state != RequestState::kWhole) continue;
    // size is the exact byte count of this request, which is where the next request starts.
    EXPECT_EQ(size, c.bytes.size()) << c.what;
    EXPECT_EQ(r.text, c.text) << c.what;
    EXPECT_EQ(r.code, uint8_t(c.bytes[0])) << c.what;
  }
  // What the toolkit writes as a message block is what command 15 reads.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  // getsockname reads back the port the system picked for port 0.
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  wxIPV4address to;
  to.Hostname("127.0.0.1");
  to.Service(ntohs(a.sin_port));
  wxSocketClient writer(wxSOCKET_BLOCK);
  // A blocking connect completes before accept, because the listen backlog holds the connection.
  ASSERT_TRUE(writer.Connect(to, true));
  const int peer = accept(listener, nullptr, nullptr);
  writer.WriteMsg("toolkit", 7);
  // The code byte is prepended, since the toolkit writes only the block itself.
  Bytes got(1, char(15));
  char buf[64];
  // 1 code byte, an 8-byte head, the 7 message bytes and an 8-byte tail; a short read leaves the
  // loop on the connection's end or an error.
  while (got.size() < 1 + 8 + 7 + 8) {
    const ssize_t n = recv(peer, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, size_t(n));
  }
  close(peer);
  close(listener);
  RemoteRequest r;
  size_t size = 0;
  EXPECT_EQ(ExamineRequest(got.data(), got.size(), &size, &r), RequestState::kWhole);
  EXPECT_EQ(r.text, "toolkit");
}
