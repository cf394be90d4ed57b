// The remote-control server: another program on the same machine drives the
// viewer over TCP. It listens on the loopback address only, accepts any
// number of connections and runs their commands on the GUI thread, one at a
// time for the whole server: a command that arrives while another runs (in
// one of its waits for the network or a message box) waits until that one
// has ended.
//
// Every command opens with one byte, its code; the rest of the request and
// the reply follow the command's framing (flags of one byte, counted texts
// and replies with a signed 32-bit little-endian length). Every field is read
// exactly: a request whose bytes stop arriving (kRemoteRequestSeconds after
// its command code it must be complete), a lost connection or a negative or
// oversized length abandons the command and closes that connection, so one
// stalled client holds the others up for that long at most. Unknown codes are
// dropped without a reply. The XML documents of the commands are those of
// CWXmlObj (remote/XmlObj.h).
#pragma once
#include <wx/event.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CWXmlObj;
class IRemoteHost;
class wxSocketBase;
class wxSocketEvent;
class wxSocketServer;

enum RemoteCommandId : uint8_t {
  kRemoteTest2 = 15,
  kRemoteTest3 = 16,
  kRemoteLoadFileSelect = 20,
  kRemoteSetToolBar = 21,
  kRemoteGetToolBar = 22,
  kRemoteSetStatusBar = 23,
  kRemoteGetStatusBar = 24,
  kRemoteSetMenuBar = 25,
  kRemoteGetMenuBar = 26,
  kRemoteCloseView = 27,
  kRemoteSetPreferences = 28,
  kRemoteGetPreferences = 29,
  kRemoteGetLayers = 30,
  kRemoteSetLayers = 31,
  kRemoteGetStructures = 32,
  kRemoteSetZoomArea = 33,
  kRemoteGetZoomArea = 34,
  kRemoteSetActiveTopStructure = 35,
  kRemoteGetAppFrame = 36,
  kRemoteSetAppFrame = 37,
  kRemoteExit = 38,
  kRemoteLoadFile = 39,
  kRemoteGetHierarchy = 40,
  kRemoteGetXmlDebug = 41,
  kRemoteSetXmlDebug = 42,
  kRemoteTest1 = 190,
};

// The longest counted texts a request may carry.
constexpr int32_t kRemoteMaxPath = 4096;
constexpr int32_t kRemoteMaxXml = 64 * 1024 * 1024;
// Seconds within which the rest of a request must arrive after its code, and
// a reply must be taken.
constexpr int kRemoteRequestSeconds = 10;

class CRemoteServer : public wxEvtHandler {
 public:
  explicit CRemoteServer(IRemoteHost& host);
  ~CRemoteServer() override;
  CRemoteServer(const CRemoteServer&) = delete;
  CRemoteServer& operator=(const CRemoteServer&) = delete;

  // Listens on 127.0.0.1 at the low 16 bits of port (0: any free port);
  // false when it cannot listen (the viewer then runs without remote control).
  bool Start(int port);
  // Closes every connection and the listening socket.
  void Stop();
  bool IsListening() const;
  // The port listened on (0 when not listening).
  int GetPort() const;
  // The address listened on ("127.0.0.1"), empty when not listening.
  std::string GetAddress() const;
  int GetClientCount() const { return static_cast<int>(m_clients.size()); }
  bool GetXmlDebug() const { return m_xmlDebug; }
  CWXmlObj* GetXmlObj() const { return m_xml.get(); }
  // Commands run so far (for the load test and the log).
  long long GetCommandsRun() const { return m_commandsRun; }

 private:
  struct Client {
    wxSocketBase* socket = nullptr;
    bool lost = false;     // the connection ended during its command
    bool waiting = false;  // input arrived while another command ran
  };

  void OnServerEvent(wxSocketEvent& event);
  void OnSocketEvent(wxSocketEvent& event);
  Client* Find(wxSocketBase* socket);
  // Runs the commands waiting on the connection, then those of connections
  // that got input meanwhile.
  void Serve(wxSocketBase* socket);
  // One command whose code was read; false when the connection must close.
  bool RunCommand(wxSocketBase* socket, uint8_t code);
  void Drop(wxSocketBase* socket);
  // The commands that carry a file path or an XML document.
  bool OnSockLoadFile(wxSocketBase* socket, bool interactive);
  bool OnSockFileCommand(wxSocketBase* socket, uint8_t code);
  bool OnSockSetPreferences(wxSocketBase* socket);
  bool OnSockGetPreferences(wxSocketBase* socket);

  IRemoteHost& m_host;
  wxSocketServer* m_server = nullptr;
  std::unique_ptr<CWXmlObj> m_xml;
  std::vector<Client> m_clients;
  bool m_busy = false;
  bool m_exiting = false;  // the exit command ran
  bool m_xmlDebug = false;
  long long m_commandsRun = 0;
  // The time by which the request being read must be complete.
  std::chrono::steady_clock::time_point m_deadline;
};
