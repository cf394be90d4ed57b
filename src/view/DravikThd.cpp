/*
 * Runs one layout drawing on its own std::thread and records every live object in a process-wide
 * registry that StopAll() walks. Create() makes the thread, which then waits on m_stateChanged
 * until Run() or Stop(). It draws while holding m_pictureLock, and TestDestroy() lets that lock go
 * while paused or while CopyPicture() waits for it. OnExit() marks the end and queues
 * kDrawingEndedEvent only when no stop was asked.
 */
#include "view/DravikThd.h"

#include <algorithm>
#include <new>
#include <set>

wxDEFINE_EVENT(kDrawingEndedEvent, wxThreadEvent);

namespace {

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
std::set<CWDravikThd*>& Registry() {
  static std::set<CWDravikThd*> threads;
  return threads;
}

}  // namespace

CWDravikThd::CWDravikThd(wxEvtHandler* owner, LayoutPictureJob job, int drawing)
    : m_owner(owner), m_job(std::move(job)), m_drawing(drawing) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  // An object is registered from construction to destruction, not only while its thread runs, so
  // StopAll() also sees objects whose thread was never created.
  Registry().insert(this);
}

CWDravikThd::~CWDravikThd() {
  // Stop() joins first, so the thread no longer touches members while they are destroyed.
  Stop();
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().erase(this);
}

namespace {
std::function<bool()>& CreateHook() {
  static std::function<bool()> hook;
  return hook;
}
}  // namespace

void CWDravikThd::SetCreateHook(std::function<bool()> hook) { CreateHook() = std::move(hook); }

bool CWDravikThd::Create() {
  if (m_created) return false;
  if (CreateHook() && !CreateHook()()) return false;
  try {
    // The picture starts as the background, made before the thread draws.
    m_picture.Resize(m_job.width, m_job.height, m_job.background);
    m_thread = std::thread([this] {
      {
        std::unique_lock<std::mutex> lock(m_stateMutex);
        // Run() or Stop() ends this wait. A Stop() before Run() ends the thread through OnExit()
        // without drawing, and with m_stop set no event is queued.
        m_stateChanged.wait(lock, [this] { return m_runGiven || m_stop.load(); });
      }
      if (m_stop.load()) OnExit();
      else Entry();
    });
  } catch (const std::exception&) {
    // A failed Resize or thread creation lands here; m_created stays false, so Run() refuses.
    return false;
  }
  m_created = true;
  return true;
}

bool CWDravikThd::Run() {
  if (!m_created || m_started) return false;
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_runGiven = true;
    m_stateChanged.notify_all();
  }
  m_started = true;
  return true;
}

void CWDravikThd::Entry() {
  // The lock is held for the whole drawing; only YieldPicture() lets it go.
  m_pictureLock.lock();
  try {
    RenderStop stop([this] { return TestDestroy(); });
    m_result = DrawLayoutPicture(m_job, m_picture, &m_leftovers, &stop);
    // A stop that arrives after the renderer's last check still marks the result as stopped.
    m_result.stopped = m_result.stopped || m_stop.load();
    m_checks = stop.Checks();
  } catch (const std::bad_alloc&) {
    m_outOfMemory = true;
  }
  m_pictureLock.unlock();
  OnExit();
}

void CWDravikThd::OnExit() {
  m_ended = true;
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_stateChanged.notify_all();
  }
  // A stopped thread queues nothing, because the owner that stopped it has already waited in
  // Stop().
  if (m_owner && !m_stop.load()) {
    auto* event = new wxThreadEvent(kDrawingEndedEvent);
    event->SetInt(m_drawing);
    wxQueueEvent(m_owner, event);
  }
}

bool CWDravikThd::TestDestroy() {
  if (m_stop.load()) return true;
  if (m_paused.load() || m_copyWanted.load()) YieldPicture();
  return m_stop.load();
}

void CWDravikThd::YieldPicture() {
  m_pictureLock.unlock();
  {
    std::unique_lock<std::mutex> lock(m_stateMutex);
    m_stateChanged.wait(lock, [this] { return m_stop.load() || (!m_paused.load() && !m_copyWanted.load()); });
  }
  m_pictureLock.lock();
}

void CWDravikThd::Pause() {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  // There is no notify, because nothing waits for a pause to begin.
  m_paused = true;
}

void CWDravikThd::Resume() {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  m_paused = false;
  m_stateChanged.notify_all();
}

bool CWDravikThd::IsPaused() const { return m_paused.load(); }

void CWDravikThd::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_stop = true;
    // Clearing the pause wakes a thread held in YieldPicture() so that it sees the stop.
    m_paused = false;
    m_stateChanged.notify_all();
  }
  if (m_thread.joinable()) m_thread.join();
}

void CWDravikThd::CopyPicture(PixelBuffer* out) {
  // Before Run() the thread is held and has not drawn, and after the end it no longer draws, so a
  // plain copy needs no handshake.
  if (!m_started || m_ended.load()) {
    *out = m_picture;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_copyWanted = true;
  }
  {
    // This blocks until the thread reaches a stop check and lets the picture go.
    std::lock_guard<std::mutex> lock(m_pictureMutex);
    *out = m_picture;
  }
  std::lock_guard<std::mutex> lock(m_stateMutex);
  // The thread waits in YieldPicture() until this flag clears.
  m_copyWanted = false;
  m_stateChanged.notify_all();
}

void CWDravikThd::StopAll() {
  std::vector<CWDravikThd*> running;
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    // The list is copied under the lock, so the joins in Stop() run without holding RegistryMutex.
    running.assign(Registry().begin(), Registry().end());
  }
  // Objects are destroyed only on the GUI thread, which is running this.
  for (CWDravikThd* t : running) t->Stop();
}
