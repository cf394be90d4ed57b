#include "remote/RemoteServer.h"

#include <malloc.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <wx/socket.h>

#include <algorithm>
#include <chrono>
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
// Bytes read from one connection in one go before the others get their turn.
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kReadPerTurn = 1024 * 1024;
// A buffer this large goes back to the system once it is emptied; after a
// request or reply this large the general heap is trimmed.
constexpr size_t kKeptBuffer = 64 * 1024;
constexpr size_t kLargeExchange = 1024 * 1024;
// How often the deadlines are looked at while any runs.
constexpr int kWatchMs = 250;

std::string Le32(int32_t n) {
  const uint32_t u = static_cast<uint32_t>(n);
  return std::string{static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                     static_cast<char>(u >> 24)};
}

// A counted reply: the length, then the text (a text too long for the
// length field is not sent: the reply says there is nothing to report).
std::string Counted(const std::string& text) {
  if (text.size() > static_cast<size_t>(INT32_MAX)) return Le32(0);
  return Le32(static_cast<int32_t>(text.size())) + text;
}

// Empties a string and gives its memory back when it is large.
void Empty(std::string* s) {
  if (s->capacity() > kKeptBuffer) std::string().swap(*s);
  else s->clear();
}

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

CWRemoteServer::CWRemoteServer(IRemoteHost& host) : m_host(host), m_timer(this) {
  Bind(wxEVT_SOCKET, &CWRemoteServer::OnServerEvent, this, kServerEventId);
  Bind(wxEVT_SOCKET, &CWRemoteServer::OnSocketEvent, this, kSocketEventId);
  Bind(wxEVT_TIMER, &CWRemoteServer::OnTimer, this, m_timer.GetId());
}

CWRemoteServer::~CWRemoteServer() { Stop(); }

bool CWRemoteServer::Start(int port) {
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

void CWRemoteServer::Stop() {
  m_timer.Stop();
  m_queue.clear();
  for (auto& c : m_clients) {
    c->socket->Notify(false);
    c->socket->Destroy();
  }
  m_clients.clear();
  m_running = nullptr;
  if (m_server) {
    m_server->Notify(false);
    m_server->Destroy();
    m_server = nullptr;
  }
  m_xml.reset();
}

bool CWRemoteServer::IsListening() const { return m_server && m_server->IsOk(); }

int CWRemoteServer::GetPort() const {
  wxIPV4address local;
  if (!IsListening() || !m_server->GetLocal(local)) return 0;
  return local.Service();
}

std::string CWRemoteServer::GetAddress() const {
  wxIPV4address local;
  if (!IsListening() || !m_server->GetLocal(local)) return std::string();
  return local.IPAddress().utf8_string();
}

CWRemoteServer::Client* CWRemoteServer::Find(wxSocketBase* socket) {
  for (auto& c : m_clients)
    if (c->socket == socket) return c.get();
  return nullptr;
}

void CWRemoteServer::OnServerEvent(wxSocketEvent&) {
  // Every connection that is pending.
  while (m_server) {
    wxSocketBase* socket = m_server->Accept(false);
    if (!socket) return;
    // Reads and writes never wait: each takes what is there.
    socket->SetFlags(wxSOCKET_NOWAIT);
    socket->SetEventHandler(*this, kSocketEventId);
    socket->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_OUTPUT_FLAG | wxSOCKET_LOST_FLAG);
    socket->Notify(true);
    auto client = std::make_unique<Client>();
    client->socket = socket;
    m_clients.push_back(std::move(client));
  }
}

void CWRemoteServer::OnSocketEvent(wxSocketEvent& event) {
  Client* client = Find(event.GetSocket());
  if (!client || m_exiting) return;
  switch (event.GetSocketEvent()) {
    case wxSOCKET_INPUT: Receive(client); break;
    case wxSOCKET_OUTPUT:
      if (client->outDone < client->out.size()) Flush(client);
      break;
    case wxSOCKET_LOST: Drop(client); break;
    default: break;
  }
}

void CWRemoteServer::OnTimer(wxTimerEvent&) { WatchDeadlines(); }

void CWRemoteServer::WatchDeadlines() {
  // Replies first (flushing may take a client's next request, or drop it).
  std::vector<Client*> writing;
  for (auto& c : m_clients)
    if (!c->lost && c->outDone < c->out.size()) writing.push_back(c.get());
  for (Client* c : writing)
    if (std::any_of(m_clients.begin(), m_clients.end(), [c](const auto& e) { return e.get() == c; })) Flush(c);
  const Clock::time_point now = Clock::now();
  bool watching = false;
  std::vector<Client*> late;
  for (auto& c : m_clients) {
    if (c->lost) continue;
    const bool stuckReply = c->outDone < c->out.size();
    const bool stuckRequest = !c->queued && c->timing;
    if ((stuckReply && now - c->outSince > std::chrono::seconds(kRemoteRequestSeconds)) ||
        (stuckRequest && now > c->deadline))
      late.push_back(c.get());
    else if (stuckReply || stuckRequest)
      watching = true;
  }
  for (Client* c : late) Drop(c);
  if (watching && !m_timer.IsRunning()) m_timer.Start(kWatchMs);
  if (!watching && m_timer.IsRunning()) m_timer.Stop();
}

void CWRemoteServer::Receive(Client* c) {
  // One request at a time per connection: the next is taken once this one
  // has run and its reply has gone.
  if (c->queued || c->lost || c->outDone < c->out.size()) return;
  size_t read = 0;
  while (true) {
    // A request's time runs from its command code (for the bytes that came
    // after a request, from when they are looked at).
    if (c->in.empty()) {
      c->timing = false;
    } else if (!c->timing) {
      c->timing = true;
      c->deadline = Clock::now() + std::chrono::seconds(kRemoteRequestSeconds);
    }
    RemoteRequest request;
    size_t size = 0;
    const RequestState state = ExamineRequest(c->in.data(), c->in.size(), &size, &request);
    if (state == RequestState::kRefused) {
      Drop(c);
      return;
    }
    if (state == RequestState::kWhole) {
      // XML beyond the bounds is refused as an oversized length is.
      if (CarriesXml(request.code) && !request.empty && !CXmlCodec::Within(request.text)) {
        Drop(c);
        return;
      }
      c->in.erase(0, size);
      if (c->in.capacity() > kKeptBuffer && c->in.size() < kKeptBuffer) std::string(c->in).swap(c->in);
      c->timing = false;
      c->queued = true;
      m_queue.push_back(Pending{c, std::move(request), size});
      RunQueue();
      return;
    }
    if (read >= kReadPerTurn) {
      // The rest at the next input event (the others get their turn).
      if (!m_timer.IsRunning()) m_timer.Start(kWatchMs);
      return;
    }
    char buffer[kReadChunk];
    c->socket->Read(buffer, sizeof buffer);
    const size_t got = c->socket->LastReadCount();
    if (got == 0) {
      if (c->socket->IsClosed() || (c->socket->Error() && c->socket->LastError() != wxSOCKET_WOULDBLOCK)) {
        Drop(c);
        return;
      }
      // Nothing more for now: the next input event goes on.
      if (!c->in.empty() && !m_timer.IsRunning()) m_timer.Start(kWatchMs);
      return;
    }
    c->in.append(buffer, got);
    read += got;
  }
}

void CWRemoteServer::Reply(Client* c, const void* bytes, size_t n) {
  if (n == 0 || c->lost) return;
  if (c->outDone == c->out.size()) {
    Empty(&c->out);
    c->outDone = 0;
    c->outSince = Clock::now();
  }
  c->out.append(static_cast<const char*>(bytes), n);
}

void CWRemoteServer::Flush(Client* c) {
  while (c->outDone < c->out.size() && !c->lost) {
    c->socket->Write(c->out.data() + c->outDone, static_cast<wxUint32>(std::min<size_t>(c->out.size() - c->outDone, 1u << 30)));
    const size_t put = c->socket->LastWriteCount();
    if (put == 0) {
      if (c->socket->Error() && c->socket->LastError() != wxSOCKET_WOULDBLOCK) Drop(c);
      else if (!m_timer.IsRunning()) m_timer.Start(kWatchMs);  // the rest when the client takes it
      return;
    }
    c->outDone += put;
    c->outSince = Clock::now();
  }
  if (c->lost) return;
  Empty(&c->out);
  c->outDone = 0;
  // Its next request, when it has sent one.
  if (!c->queued && c->socket) Receive(c);
}

void CWRemoteServer::RunQueue() {
  // One command at a time: requests that become whole while a command runs
  // (in a box or dialog it opened) wait for it to end.
  if (m_dispatching) return;
  m_dispatching = true;
  while (!m_queue.empty() && !m_exiting) {
    Pending p = std::move(m_queue.front());
    m_queue.pop_front();
    Client* c = p.client;
    m_running = c;
    const bool keep = RunCommand(c, p.request);
    ++m_commandsRun;
    m_running = nullptr;
    if (m_xml) m_xml->Release();
    const bool large = p.bytes >= kLargeExchange || c->out.size() >= kLargeExchange;
    p.request = RemoteRequest();
    c->queued = false;
    if (!keep || c->lost) {
      c->lost = false;
      Drop(c);
    } else if (!m_exiting) {
      // Its reply, then its next request (which joins the end of the queue).
      Flush(c);
    }
    // The memory of a large request or reply goes back to the system.
    if (large) malloc_trim(0);
  }
  m_dispatching = false;
}

void CWRemoteServer::Drop(Client* c) {
  if (c == m_running) {
    // Released once its command has ended.
    c->lost = true;
    return;
  }
  m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(), [c](const Pending& p) { return p.client == c; }),
                m_queue.end());
  auto it = std::find_if(m_clients.begin(), m_clients.end(), [c](const auto& e) { return e.get() == c; });
  if (it == m_clients.end()) return;
  wxSocketBase* socket = c->socket;
  const bool large = c->in.capacity() >= kLargeExchange || c->out.capacity() >= kLargeExchange;
  m_clients.erase(it);
  socket->Notify(false);
  socket->Destroy();  // once no queued event can reach it
  // The memory of a large request it left goes back to the system.
  if (large) malloc_trim(0);
}

bool CWRemoteServer::RunCommand(Client* c, const RemoteRequest& r) {
  const uint8_t flag = r.flag;
  auto replyByte = [this, c](bool b) {
    const char v = b ? 1 : 0;
    Reply(c, &v, 1);
    return true;
  };
  switch (r.code) {
    case kRemoteTest1:
    case kRemoteTest3:
      Reply(c, r.text.data(), r.text.size());
      return true;
    case kRemoteTest2:
      // The text ends at the received count (or an earlier zero byte).
      Host().ShowMessage("Message",
                         "Client says: " + std::string(r.text.c_str()) + " " + std::to_string(r.text.size()) + "\n",
                         false);
      Reply(c, r.text.data(), r.text.size());
      return true;
    case kRemoteSetToolBar:
      // The legacy tool bar is never built: nothing changes.
      return true;
    case kRemoteGetToolBar: return replyByte(false);
    case kRemoteSetStatusBar:
    case kRemoteSetMenuBar:
    case kRemoteSetAppFrame: {
      if (flag > 1) return true;
      const bool want = flag == 1;
      if (r.code == kRemoteSetStatusBar) {
        if (m_host.HasStatusBar() && m_host.IsStatusBarShown() != want) m_host.ToggleStatusBar();
      } else if (r.code == kRemoteSetMenuBar) {
        if (m_host.HasMenuBar() && m_host.IsMenuBarShown() != want) m_host.ToggleMenuBar();
      } else if (m_host.IsWindowShown() != want) {
        m_host.ShowWindow(want);
      }
      return true;
    }
    case kRemoteGetStatusBar: return replyByte(m_host.HasStatusBar() && m_host.IsStatusBarShown());
    case kRemoteGetMenuBar: return replyByte(m_host.HasMenuBar() && m_host.IsMenuBarShown());
    case kRemoteGetAppFrame: return replyByte(m_host.IsWindowShown());
    case kRemoteExit:
      // The program ends: nothing more is served.
      m_exiting = true;
      m_host.ExitApplication();
      return true;
    case kRemoteGetXmlDebug: return replyByte(m_xmlDebug);
    case kRemoteSetXmlDebug:
      if (flag <= 1) m_xmlDebug = flag == 1;
      return true;
    case kRemoteLoadFileSelect: return OnSockLoadFile(c, r, true);
    case kRemoteLoadFile: return OnSockLoadFile(c, r, false);
    case kRemoteSetPreferences: return OnSockSetPreferences(c, r);
    case kRemoteGetPreferences: return OnSockGetPreferences(c);
    case kRemoteCloseView:
    case kRemoteGetLayers:
    case kRemoteSetLayers:
    case kRemoteGetStructures:
    case kRemoteSetZoomArea:
    case kRemoteGetZoomArea:
    case kRemoteSetActiveTopStructure:
    case kRemoteGetHierarchy: return OnSockFileCommand(c, r);
    default:
      // Unknown: nothing more is read, nothing is sent.
      return true;
  }
}

bool CWRemoteServer::OnSockLoadFile(Client* c, const RemoteRequest& r, bool interactive) {
  const std::string& path = r.text;
  const std::string nothing = Le32(0);
  if (r.empty) return Reply(c, nothing.data(), nothing.size()), true;
  if (path.empty()) return true;  // an empty text: no reply
  // Only regular files are opened (not directories, devices or pipes); a
  // path that does not exist goes to the document's open, which reports it.
  if (ExistsButNotRegular(path)) return Reply(c, nothing.data(), nothing.size()), true;
  CWBriselDoc* doc = m_host.OpenLayoutFile(path, interactive);
  std::string reply;
  if (doc && m_xml) m_xml->GetLoadInfo(path, dynamic_cast<CWBriselView*>(doc->GetFirstView()), &reply, m_xmlDebug);
  reply = Counted(reply);
  Reply(c, reply.data(), reply.size());
  return true;
}

bool CWRemoteServer::OnSockFileCommand(Client* c, const RemoteRequest& r) {
  const uint8_t code = r.code;
  const std::string& text = r.text;
  const bool replies = code != kRemoteCloseView && code != kRemoteSetLayers;
  std::string reply;
  // The counted reply (length 0: nothing to report) of the commands that have one.
  auto send = [&] {
    if (!replies) return true;
    reply = Counted(reply);
    Reply(c, reply.data(), reply.size());
    return true;
  };
  if (r.empty || !m_xml) return send();
  std::string name;
  m_xml->ParseGDSFileName(text, &name);
  if (name.empty()) {
    send();
    // The reply goes before the box.
    Flush(c);
    m_host.ShowAttention(NoFileNameMessage(code));
    return true;
  }
  if (code == kRemoteCloseView) {
    if (CWBriselView* view = m_host.FindViewByFileName(name)) m_host.CloseViewDocument(view);
    return true;
  }
  CWBriselDoc* doc = m_host.FindDocByFileName(name);
  if (!doc) return send();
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
      // The reply tells the area shown before this zoom: the repaint comes
      // later.
      m_xml->GetZoom(name, doc, &reply, m_xmlDebug);
      if (ok) {
        if (CWBriselScrWindow* canvas = FirstCanvas(doc)) canvas->ZoomToArea(area.centreX, area.centreY, area.width, area.height);
        doc->UpdateAllViews();
      }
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
  return send();
}

bool CWRemoteServer::OnSockSetPreferences(Client*, const RemoteRequest& r) {
  RemoteViewSettings settings;
  if (r.empty || !m_xml || !m_host.GetViewSettings(&settings)) return true;
  bool changed = false;
  m_xml->ParsePreferences(r.text, &settings, &changed, m_xmlDebug);
  if (changed) m_host.TakeViewSettings(settings);
  return true;
}

bool CWRemoteServer::OnSockGetPreferences(Client* c) {
  RemoteViewSettings settings;
  std::string text;
  std::string reply = Le32(0);
  // The text's length plus one, the text and a zero byte.
  if (m_xml && m_host.GetViewSettings(&settings) && m_xml->GetPrefs(settings, &text, m_xmlDebug) &&
      text.size() < static_cast<size_t>(INT32_MAX))
    reply = Le32(static_cast<int32_t>(text.size() + 1)) + text + std::string(1, '\0');
  Reply(c, reply.data(), reply.size());
  return true;
}
