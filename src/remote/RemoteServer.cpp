#include "remote/RemoteServer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <wx/socket.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "base/Host.h"
#include "document/BriselDoc.h"
#include "remote/RemoteHost.h"
#include "remote/XmlObj.h"
#include "view/BriselScrWindow.h"
#include "view/BriselView.h"

namespace {

constexpr int kServerEventId = 280;
constexpr int kSocketEventId = 281;
// A client that keeps sending is served this many commands in one go before
// the others get their turn.
constexpr int kCommandsPerTurn = 64;

using Clock = std::chrono::steady_clock;

// Exactly n bytes before the request's deadline, or false (time-out, lost
// connection).
bool ReadExact(wxSocketBase* s, void* buffer, size_t n, Clock::time_point deadline) {
  auto* p = static_cast<char*>(buffer);
  while (n > 0) {
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    s->SetTimeout(static_cast<long>(std::ceil(left)));
    s->Read(p, static_cast<wxUint32>(std::min<size_t>(n, 1u << 30)));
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
  s->SetTimeout(kRemoteRequestSeconds);
  while (n > 0) {
    s->Write(p, static_cast<wxUint32>(n));
    const size_t put = s->LastWriteCount();
    if (put == 0 || put > n) return false;
    p += put;
    n -= put;
  }
  return true;
}

bool ReadByte(wxSocketBase* s, uint8_t* b, Clock::time_point deadline) { return ReadExact(s, b, 1, deadline); }
bool WriteByte(wxSocketBase* s, uint8_t b) { return WriteAll(s, &b, 1); }

bool WriteLength(wxSocketBase* s, int32_t n) {
  const uint32_t u = static_cast<uint32_t>(n);
  const unsigned char le[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                               static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
  return WriteAll(s, le, 4);
}

// A counted reply: the length, then the text (a text too long for the
// length field is not sent: the reply says there is nothing to report).
bool WriteCounted(wxSocketBase* s, const std::string& text) {
  if (text.size() > static_cast<size_t>(INT32_MAX)) return WriteLength(s, 0);
  return WriteLength(s, static_cast<int32_t>(text.size())) && WriteAll(s, text.data(), text.size());
}
bool WriteNothing(wxSocketBase* s) { return WriteLength(s, 0); }

enum class Field { kOk, kShort, kRefused };

// A counted text of at most limit bytes; the text ends at its first zero
// byte. kShort: the bytes did not all arrive; kRefused: a negative or
// oversized length (nothing more is read).
Field ReadCounted(wxSocketBase* s, int32_t limit, std::string* text, bool* empty, Clock::time_point deadline) {
  unsigned char le[4];
  if (!ReadExact(s, le, 4, deadline)) return Field::kShort;
  const int32_t n = static_cast<int32_t>(uint32_t(le[0]) | uint32_t(le[1]) << 8 | uint32_t(le[2]) << 16 |
                                         uint32_t(le[3]) << 24);
  *empty = n == 0;
  text->clear();
  if (n < 0 || n > limit) return Field::kRefused;
  std::string bytes(static_cast<size_t>(n), '\0');
  if (n > 0 && !ReadExact(s, bytes.data(), bytes.size(), deadline)) return Field::kShort;
  text->assign(bytes.c_str());
  return Field::kOk;
}

// The wait-for-all read mode some commands switch their connection to (it
// stays for the connection's life; reads here are exact either way).
void WaitForAll(wxSocketBase* s) { s->SetFlags(wxSOCKET_WAITALL); }

// The messages of the commands that name a file, when the request names none.
const char* NoFileNameMessage(uint8_t code) {
  switch (code) {
    case kRemoteCloseView: return "No file name was provided to CloseView!";
    case kRemoteGetLayers: return "No file name was provided to get layers!";
    case kRemoteSetLayers: return "No file name was provided to set layers!";
    case kRemoteGetStructures: return "No file name was provided to get structures!";
    case kRemoteSetZoomArea: return "No file name was provided to set zoom area!";
    case kRemoteGetZoomArea: return "No file name was provided to get zoom area!";
    case kRemoteSetActiveTopStructure: return "No file name was provided to set activetopstructure!";
    case kRemoteGetHierarchy: return "No file name was provided to get hierarchy!";
    default: return "";
  }
}

// A path that exists and is no regular file (a directory, device or pipe):
// refused before the open. A path that does not exist goes to the document's
// open, which reports it itself.
bool ExistsButNotRegular(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

CWBriselScrWindow* FirstCanvas(CWBriselDoc* doc) {
  auto* view = doc ? dynamic_cast<CWBriselView*>(doc->GetFirstView()) : nullptr;
  return view ? view->GetCanvas() : nullptr;
}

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
  // The system's longest queue of pending connections (the toolkit asks
  // for 5): many clients connecting at once are not turned away or delayed.
  listen(m_server->GetSocket(), SOMAXCONN);
  m_server->SetEventHandler(*this, kServerEventId);
  m_server->SetNotify(wxSOCKET_CONNECTION_FLAG);
  m_server->Notify(true);
  m_xml = std::make_unique<CWXmlObj>();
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
  m_xml.reset();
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
  // Connections whose input came while a command ran join the queue.
  auto queueWaiting = [this, &queue] {
    for (Client& c : m_clients)
      if (c.waiting && std::find(queue.begin(), queue.end(), c.socket) == queue.end()) queue.push_back(c.socket);
  };
  while (!queue.empty() && !m_exiting) {
    wxSocketBase* socket = queue.front();
    queue.erase(queue.begin());
    Client* client = Find(socket);
    if (!client) {
      queueWaiting();
      continue;
    }
    client->waiting = false;
    // No input event of this connection while its commands run.
    socket->SetNotify(wxSOCKET_LOST_FLAG);
    bool keep = true;
    for (int i = 0; i < kCommandsPerTurn && keep; ++i) {
      uint8_t code = 0;
      m_deadline = Clock::now() + std::chrono::seconds(kRemoteRequestSeconds);
      if (!ReadByte(socket, &code, m_deadline)) break;
      m_deadline = Clock::now() + std::chrono::seconds(kRemoteRequestSeconds);
      keep = RunCommand(socket, code);
      ++m_commandsRun;
      client = Find(socket);
      if (!client || client->lost || m_exiting || !socket->IsData()) break;
    }
    client = Find(socket);
    if (client && (!keep || client->lost || !socket->IsConnected())) {
      Drop(socket);
    } else if (client) {
      socket->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_LOST_FLAG);
      // This one after the others that waited.
      if (socket->IsData()) client->waiting = true;
    }
    queueWaiting();
  }
  m_busy = false;
}

bool CRemoteServer::RunCommand(wxSocketBase* s, uint8_t code) {
  uint8_t flag = 0;
  switch (code) {
    case kRemoteTest1:
    case kRemoteTest3: {
      WaitForAll(s);
      uint8_t n = 0;
      if (!ReadByte(s, &n, m_deadline)) return false;
      std::string bytes(size_t(n) * (code == kRemoteTest3 ? 1024 : 1), '\0');
      if (!bytes.empty() && !ReadExact(s, bytes.data(), bytes.size(), m_deadline)) return false;
      return WriteAll(s, bytes.data(), bytes.size());
    }
    case kRemoteTest2: {
      std::string bytes(10000, '\0');
      s->SetTimeout(kRemoteRequestSeconds);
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
      return ReadByte(s, &flag, m_deadline);
    case kRemoteGetToolBar: return WriteByte(s, 0);
    case kRemoteSetStatusBar:
    case kRemoteSetMenuBar:
    case kRemoteSetAppFrame: {
      WaitForAll(s);
      if (!ReadByte(s, &flag, m_deadline)) return false;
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
      if (!ReadByte(s, &flag, m_deadline)) return false;
      if (flag <= 1) m_xmlDebug = flag == 1;
      return true;
    case kRemoteLoadFileSelect: return OnSockLoadFile(s, true);
    case kRemoteLoadFile: return OnSockLoadFile(s, false);
    case kRemoteSetPreferences: return OnSockSetPreferences(s);
    case kRemoteGetPreferences: return OnSockGetPreferences(s);
    case kRemoteCloseView:
    case kRemoteGetLayers:
    case kRemoteSetLayers:
    case kRemoteGetStructures:
    case kRemoteSetZoomArea:
    case kRemoteGetZoomArea:
    case kRemoteSetActiveTopStructure:
    case kRemoteGetHierarchy: return OnSockFileCommand(s, code);
    default:
      // Unknown: nothing more is read, nothing is sent.
      return true;
  }
}

bool CRemoteServer::OnSockLoadFile(wxSocketBase* s, bool interactive) {
  std::string path;
  bool empty = false;
  if (ReadCounted(s, kRemoteMaxPath, &path, &empty, m_deadline) != Field::kOk) return false;
  if (empty) return WriteNothing(s);
  if (path.empty()) return true;  // an empty text: no reply
  // Only regular files are opened (not directories, devices or pipes).
  if (ExistsButNotRegular(path)) return WriteNothing(s);
  CWBriselDoc* doc = m_host.OpenLayoutFile(path, interactive);
  std::string reply;
  if (doc && m_xml) m_xml->GetLoadInfo(path, dynamic_cast<CWBriselView*>(doc->GetFirstView()), &reply, m_xmlDebug);
  return WriteCounted(s, reply);
}

bool CRemoteServer::OnSockFileCommand(wxSocketBase* s, uint8_t code) {
  if (code == kRemoteCloseView) WaitForAll(s);
  std::string text;
  bool empty = false;
  if (ReadCounted(s, kRemoteMaxXml, &text, &empty, m_deadline) != Field::kOk) return false;
  const bool replies = code != kRemoteCloseView && code != kRemoteSetLayers;
  if (empty || !m_xml) return replies ? WriteNothing(s) : true;
  // Deeper than the parser may go: refused like text that does not parse,
  // without the box (nothing of it was read).
  if (!CWXmlObj::NestingWithin(text)) return replies ? WriteNothing(s) : true;
  std::string name;
  m_xml->ParseGDSFileName(text, &name);
  if (name.empty()) {
    if (replies && !WriteNothing(s)) return false;
    m_host.ShowAttention(NoFileNameMessage(code));
    return true;
  }
  if (code == kRemoteCloseView) {
    if (CWBriselView* view = m_host.FindViewByFileName(name)) m_host.CloseViewDocument(view);
    return true;
  }
  CWBriselDoc* doc = m_host.FindDocByFileName(name);
  if (!doc) return replies ? WriteNothing(s) : true;
  std::string reply;
  switch (code) {
    case kRemoteGetLayers: m_xml->GetLayers(name, doc, &reply, m_xmlDebug); break;
    case kRemoteGetStructures: m_xml->GetStructures(name, doc, &reply, m_xmlDebug); break;
    case kRemoteGetZoomArea: m_xml->GetZoom(name, doc, &reply, m_xmlDebug); break;
    case kRemoteGetHierarchy: m_xml->GetHierarchy(name, doc, &reply, m_xmlDebug); break;
    case kRemoteSetLayers: {
      bool changed = false;
      m_xml->ParseLayers(text, doc, &changed, m_xmlDebug);
      CWBriselScrWindow* canvas = FirstCanvas(doc);
      if (changed && canvas) {
        canvas->ResetBackBuffer();
        canvas->Refresh(true);
      }
      return true;
    }
    case kRemoteSetZoomArea: {
      ZoomArea area;
      bool ok = false;
      m_xml->ParseZoomArea(text, doc, &area, &ok, m_xmlDebug);
      if (ok) {
        // The reply tells the area shown before this zoom: the repaint
        // comes later.
        m_xml->GetZoom(name, doc, &reply, m_xmlDebug);
        if (CWBriselScrWindow* canvas = FirstCanvas(doc)) canvas->ZoomToArea(area.centreX, area.centreY, area.width, area.height);
        doc->UpdateAllViews();
        return WriteCounted(s, reply);
      }
      m_xml->GetZoom(name, doc, &reply, m_xmlDebug);
      break;
    }
    case kRemoteSetActiveTopStructure: {
      bool ok = false;
      std::string structure;
      m_xml->ParseActiveTopStruc(text, doc, &ok, &structure, m_xmlDebug);
      if (!ok) return true;
      const int index = doc->FindTopIndexByName(structure.c_str());
      // A name that is not a top structure, or the active one: nothing
      // changes and nothing is sent.
      if (index < 0 || index == doc->GetActiveTopIndex()) return true;
      if (!doc->SetActiveTopStructure(index, true)) return true;
      m_xml->GetLoadInfo(name, dynamic_cast<CWBriselView*>(doc->GetFirstView()), &reply, m_xmlDebug);
      break;
    }
    default: break;
  }
  return WriteCounted(s, reply);
}

bool CRemoteServer::OnSockSetPreferences(wxSocketBase* s) {
  WaitForAll(s);
  std::string text;
  bool empty = false;
  if (ReadCounted(s, kRemoteMaxXml, &text, &empty, m_deadline) != Field::kOk) return false;
  RemoteViewSettings settings;
  if (empty || !m_xml || !m_host.GetViewSettings(&settings)) return true;
  bool changed = false;
  m_xml->ParsePreferences(text, &settings, &changed, m_xmlDebug);
  if (changed) m_host.TakeViewSettings(settings);
  return true;
}

bool CRemoteServer::OnSockGetPreferences(wxSocketBase* s) {
  WaitForAll(s);
  RemoteViewSettings settings;
  std::string text;
  if (!m_xml || !m_host.GetViewSettings(&settings) || !m_xml->GetPrefs(settings, &text, m_xmlDebug))
    return WriteNothing(s);
  // The text's length plus one, the text and a zero byte.
  if (text.size() >= static_cast<size_t>(INT32_MAX)) return WriteNothing(s);
  text.push_back('\0');
  return WriteLength(s, static_cast<int32_t>(text.size())) && WriteAll(s, text.data(), text.size());
}
