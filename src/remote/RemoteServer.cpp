#include "remote/RemoteServer.h"

#include <wx/socket.h>

#include <algorithm>
#include <cstring>

#include "base/Host.h"
#include "remote/RemoteHost.h"

namespace {

constexpr int kServerEventId = 280;
constexpr int kSocketEventId = 281;
// A client that keeps sending is served this many commands in one go before
// the others get their turn.
constexpr int kCommandsPerTurn = 64;

// Exactly n bytes, or false (time-out, lost connection).
bool ReadExact(wxSocketBase* s, void* buffer, size_t n) {
  auto* p = static_cast<char*>(buffer);
  while (n > 0) {
    s->Read(p, static_cast<wxUint32>(n));
    const size_t got = s->LastReadCount();
    if (got == 0 || got > n) return false;
    p += got;
    n -= got;
  }
  return true;
}

// Every byte, partial sends continued; false when the connection fails.
bool WriteAll(wxSocketBase* s, const void* buffer, size_t n) {
  auto* p = static_cast<const char*>(buffer);
  while (n > 0) {
    s->Write(p, static_cast<wxUint32>(n));
    const size_t put = s->LastWriteCount();
    if (put == 0 || put > n) return false;
    p += put;
    n -= put;
  }
  return true;
}

bool ReadByte(wxSocketBase* s, uint8_t* b) { return ReadExact(s, b, 1); }
bool WriteByte(wxSocketBase* s, uint8_t b) { return WriteAll(s, &b, 1); }

bool WriteLength(wxSocketBase* s, int32_t n) {
  const uint32_t u = static_cast<uint32_t>(n);
  const unsigned char le[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                               static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
  return WriteAll(s, le, 4);
}

// A counted reply: the length, then the text.
bool WriteCounted(wxSocketBase* s, const std::string& text) {
  return WriteLength(s, static_cast<int32_t>(text.size())) && WriteAll(s, text.data(), text.size());
}

enum class Field { kOk, kShort, kRefused };

// A counted text of at most limit bytes; the text ends at its first zero
// byte. kShort: the bytes did not all arrive; kRefused: a negative or
// oversized length (nothing more is read).
Field ReadCounted(wxSocketBase* s, int32_t limit, std::string* text, bool* empty) {
  unsigned char le[4];
  if (!ReadExact(s, le, 4)) return Field::kShort;
  const int32_t n = static_cast<int32_t>(uint32_t(le[0]) | uint32_t(le[1]) << 8 | uint32_t(le[2]) << 16 |
                                         uint32_t(le[3]) << 24);
  *empty = n == 0;
  text->clear();
  if (n < 0 || n > limit) return Field::kRefused;
  std::string bytes(static_cast<size_t>(n), '\0');
  if (n > 0 && !ReadExact(s, bytes.data(), bytes.size())) return Field::kShort;
  text->assign(bytes.c_str());
  return Field::kOk;
}

// The wait-for-all read mode some commands switch their connection to (it
// stays for the connection's life; reads here are exact either way).
void WaitForAll(wxSocketBase* s) { s->SetFlags(wxSOCKET_WAITALL); }

}  // namespace

CRemoteServer::CRemoteServer(IRemoteHost& host) : m_host(host) {
  Bind(wxEVT_SOCKET, &CRemoteServer::OnServerEvent, this, kServerEventId);
  Bind(wxEVT_SOCKET, &CRemoteServer::OnSocketEvent, this, kSocketEventId);
}

CRemoteServer::~CRemoteServer() { Stop(); }

bool CRemoteServer::Start(int port) {
  Stop();
  wxIPV4address address;
  address.Hostname("127.0.0.1");
  address.Service(static_cast<unsigned short>(port & 0xFFFF));
  m_server = new wxSocketServer(address, wxSOCKET_REUSEADDR);
  if (!m_server->IsOk()) {
    // No remote control this run: no window, no message.
    m_server->Destroy();
    m_server = nullptr;
    return false;
  }
  m_server->SetEventHandler(*this, kServerEventId);
  m_server->SetNotify(wxSOCKET_CONNECTION_FLAG);
  m_server->Notify(true);
  return true;
}

void CRemoteServer::Stop() {
  for (Client& c : m_clients) {
    c.socket->Notify(false);
    c.socket->Destroy();
  }
  m_clients.clear();
  if (m_server) {
    m_server->Notify(false);
    m_server->Destroy();
    m_server = nullptr;
  }
}

bool CRemoteServer::IsListening() const { return m_server && m_server->IsOk(); }

int CRemoteServer::GetPort() const {
  wxIPV4address local;
  if (!IsListening() || !m_server->GetLocal(local)) return 0;
  return local.Service();
}

std::string CRemoteServer::GetAddress() const {
  wxIPV4address local;
  if (!IsListening() || !m_server->GetLocal(local)) return std::string();
  return local.IPAddress().utf8_string();
}

CRemoteServer::Client* CRemoteServer::Find(wxSocketBase* socket) {
  for (Client& c : m_clients)
    if (c.socket == socket) return &c;
  return nullptr;
}

void CRemoteServer::OnServerEvent(wxSocketEvent&) {
  if (!m_server) return;
  wxSocketBase* socket = m_server->Accept(false);
  if (!socket) return;
  socket->SetEventHandler(*this, kSocketEventId);
  socket->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_LOST_FLAG);
  socket->Notify(true);
  m_clients.push_back(Client{socket});
}

void CRemoteServer::OnSocketEvent(wxSocketEvent& event) {
  wxSocketBase* socket = event.GetSocket();
  Client* client = Find(socket);
  if (!client || m_exiting) return;
  switch (event.GetSocketEvent()) {
    case wxSOCKET_INPUT:
      if (m_busy) {
        // Another command runs (waiting for the network or a box): this one
        // comes after it.
        client->waiting = true;
        return;
      }
      Serve(socket);
      break;
    case wxSOCKET_LOST:
      if (m_busy) {
        // Released once the running command has ended.
        client->lost = true;
        return;
      }
      Drop(socket);
      break;
    default: break;
  }
}

void CRemoteServer::Drop(wxSocketBase* socket) {
  auto it = std::find_if(m_clients.begin(), m_clients.end(), [socket](const Client& c) { return c.socket == socket; });
  if (it == m_clients.end()) return;
  m_clients.erase(it);
  socket->Notify(false);
  socket->Destroy();  // once no queued event can reach it
}

void CRemoteServer::Serve(wxSocketBase* first) {
  m_busy = true;
  std::vector<wxSocketBase*> queue{first};
  while (!queue.empty() && !m_exiting) {
    wxSocketBase* socket = queue.front();
    queue.erase(queue.begin());
    Client* client = Find(socket);
    if (!client) continue;
    client->waiting = false;
    // No input event of this connection while its commands run.
    socket->SetNotify(wxSOCKET_LOST_FLAG);
    bool keep = true;
    for (int i = 0; i < kCommandsPerTurn && keep; ++i) {
      uint8_t code = 0;
      if (!ReadByte(socket, &code)) break;
      keep = RunCommand(socket, code);
      ++m_commandsRun;
      client = Find(socket);
      if (!client || client->lost || m_exiting || !socket->IsData()) break;
    }
    client = Find(socket);
    if (!client) continue;
    if (!keep || client->lost || !socket->IsConnected()) {
      Drop(socket);
      continue;
    }
    socket->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_LOST_FLAG);
    if (socket->IsData()) client->waiting = true;
    // Connections whose input came meanwhile, this one last.
    for (Client& c : m_clients)
      if (c.waiting && std::find(queue.begin(), queue.end(), c.socket) == queue.end()) queue.push_back(c.socket);
  }
  m_busy = false;
}

bool CRemoteServer::RunCommand(wxSocketBase* s, uint8_t code) {
  uint8_t flag = 0;
  std::string text;
  bool empty = false;
  switch (code) {
    case kRemoteTest1:
    case kRemoteTest3: {
      WaitForAll(s);
      uint8_t n = 0;
      if (!ReadByte(s, &n)) return false;
      std::string bytes(size_t(n) * (code == kRemoteTest3 ? 1024 : 1), '\0');
      if (!bytes.empty() && !ReadExact(s, bytes.data(), bytes.size())) return false;
      return WriteAll(s, bytes.data(), bytes.size());
    }
    case kRemoteTest2: {
      std::string bytes(10000, '\0');
      s->ReadMsg(bytes.data(), static_cast<wxUint32>(bytes.size()));
      if (s->Error() && s->LastReadCount() == 0) return false;
      bytes.resize(std::min<size_t>(s->LastReadCount(), bytes.size()));
      // The text ends at the received count (or an earlier zero byte).
      Host().ShowMessage("Message",
                         "Client says: " + std::string(bytes.c_str()) + " " + std::to_string(bytes.size()) + "\n",
                         false);
      return WriteAll(s, bytes.data(), bytes.size());
    }
    case kRemoteSetToolBar:
      // The legacy tool bar is never built: nothing changes.
      return ReadByte(s, &flag);
    case kRemoteGetToolBar: return WriteByte(s, 0);
    case kRemoteSetStatusBar:
    case kRemoteSetMenuBar:
    case kRemoteSetAppFrame: {
      WaitForAll(s);
      if (!ReadByte(s, &flag)) return false;
      if (flag > 1) return true;
      const bool want = flag == 1;
      if (code == kRemoteSetStatusBar) {
        if (m_host.HasStatusBar() && m_host.IsStatusBarShown() != want) m_host.ToggleStatusBar();
      } else if (code == kRemoteSetMenuBar) {
        if (m_host.HasMenuBar() && m_host.IsMenuBarShown() != want) m_host.ToggleMenuBar();
      } else if (m_host.IsWindowShown() != want) {
        m_host.ShowWindow(want);
      }
      return true;
    }
    case kRemoteGetStatusBar: return WriteByte(s, m_host.HasStatusBar() && m_host.IsStatusBarShown());
    case kRemoteGetMenuBar: return WriteByte(s, m_host.HasMenuBar() && m_host.IsMenuBarShown());
    case kRemoteGetAppFrame: return WriteByte(s, m_host.IsWindowShown());
    case kRemoteExit:
      // The program ends: nothing more is served.
      m_exiting = true;
      m_host.ExitApplication();
      return true;
    case kRemoteGetXmlDebug: return WriteByte(s, m_xmlDebug);
    case kRemoteSetXmlDebug:
      WaitForAll(s);
      if (!ReadByte(s, &flag)) return false;
      if (flag <= 1) m_xmlDebug = flag == 1;
      return true;
    case kRemoteLoadFileSelect:
    case kRemoteLoadFile:
    case kRemoteCloseView:
    case kRemoteSetPreferences:
    case kRemoteGetLayers:
    case kRemoteSetLayers:
    case kRemoteGetStructures:
    case kRemoteSetZoomArea:
    case kRemoteGetZoomArea:
    case kRemoteSetActiveTopStructure:
    case kRemoteGetHierarchy: {
      // The XML documents of these commands are not served yet: the request
      // is read (so that the next command is found) and the reply, where
      // the command has one, says there is nothing to report.
      if (code == kRemoteCloseView || code == kRemoteSetPreferences) WaitForAll(s);
      const bool path = code == kRemoteLoadFileSelect || code == kRemoteLoadFile;
      const Field f = ReadCounted(s, path ? kRemoteMaxPath : kRemoteMaxXml, &text, &empty);
      if (f != Field::kOk) return false;
      const bool noReply = code == kRemoteCloseView || code == kRemoteSetPreferences || code == kRemoteSetLayers;
      if (noReply) return true;
      if (path && !empty && text.empty()) return true;  // an empty path: no reply
      return WriteCounted(s, std::string());
    }
    case kRemoteGetPreferences:
      WaitForAll(s);
      return WriteCounted(s, std::string());
    default:
      // Unknown: nothing more is read, nothing is sent.
      return true;
  }
}
