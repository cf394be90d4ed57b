// The remote-control server: another program on the same machine drives the
// viewer over TCP. It listens on the loopback address only and accepts any
// number of connections. Each connection's request is assembled apart from
// the others from what arrives on it (non-blocking reads, framing in
// remote/RemoteRequest.h), so no client waits on another's bytes; a request
// whose bytes stop arriving (it must be whole kRemoteRequestSeconds after its
// command code), a negative or oversized length, or an XML document beyond
// the bounds of CXmlCodec (remote/core/XmlCodec.h) closes that connection without a reply, and costs
// the others nothing. Whole requests run on the GUI thread one at a time for
// the whole server, in the order they became whole; a command that opens a
// box or dialog holds the others until it is answered. A connection's next
// request is taken once its command has run and its reply has been taken;
// replies are written without waiting (what the client does not take yet is
// kept for it, kRemoteRequestSeconds at most without progress). Unknown codes
// are dropped without a reply. The XML documents of the commands are those of
// CWXmlObj (remote/XmlObj.h).
#pragma once
#include <wx/event.h>
#include <wx/timer.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "remote/RemoteRequest.h"

class CWXmlObj;
class IRemoteHost;
class wxSocketBase;
class wxSocketEvent;
class wxSocketServer;

// Seconds within which the rest of a request must arrive after its code, and
// within which a client must go on taking its reply.
constexpr int kRemoteRequestSeconds = 10;

class CWRemoteServer : public wxEvtHandler {
 public:
  explicit CWRemoteServer(IRemoteHost& host);
  ~CWRemoteServer() override;
  CWRemoteServer(const CWRemoteServer&) = delete;
  CWRemoteServer& operator=(const CWRemoteServer&) = delete;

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
  using Clock = std::chrono::steady_clock;
  struct Client {
    wxSocketBase* socket = nullptr;
    // Bytes received and not yet taken as a request: the request being
    // assembled, which must be whole by the deadline.
    std::string in;
    Clock::time_point deadline;
    bool timing = false;  // the deadline runs
    // The reply bytes the client has not taken yet, from outDone on; the
    // time of the last progress.
    std::string out;
    size_t outDone = 0;
    Clock::time_point outSince;
    bool queued = false;  // its whole request waits or runs
    bool lost = false;    // the connection ended (or must close) while its command ran
  };
  struct Pending {
    Client* client;
    RemoteRequest request;
    size_t bytes;  // the request's size on the wire
  };

  void OnServerEvent(wxSocketEvent& event);
  void OnSocketEvent(wxSocketEvent& event);
  void OnTimer(wxTimerEvent& event);
  Client* Find(wxSocketBase* socket);
  // Reads what the connection has sent, up to one whole request, which then
  // joins the queue (and runs when no command runs).
  void Receive(Client* client);
  // Writes what the connection takes of its reply without waiting.
  void Flush(Client* client);
  void Reply(Client* client, const void* bytes, size_t n);
  // Runs the queued requests one after the other, unless a command runs.
  void RunQueue();
  // One command; false when the connection must close.
  bool RunCommand(Client* client, const RemoteRequest& request);
  // Closes the connection (at the end of its command when one runs).
  void Drop(Client* client);
  // Watches the deadlines while a request is incomplete or a reply waits.
  void WatchDeadlines();
  // The commands that carry a file path or an XML document.
  bool OnSockLoadFile(Client* client, const RemoteRequest& request, bool interactive);
  bool OnSockFileCommand(Client* client, const RemoteRequest& request);
  bool OnSockSetPreferences(Client* client, const RemoteRequest& request);
  bool OnSockGetPreferences(Client* client);

  IRemoteHost& m_host;
  wxSocketServer* m_server = nullptr;
  std::unique_ptr<CWXmlObj> m_xml;
  std::vector<std::unique_ptr<Client>> m_clients;
  std::deque<Pending> m_queue;
  wxTimer m_timer;
  Client* m_running = nullptr;  // the client whose command runs
  bool m_dispatching = false;   // RunQueue is on the stack
  bool m_exiting = false;       // the exit command ran
  bool m_xmlDebug = false;
  long long m_commandsRun = 0;
};
