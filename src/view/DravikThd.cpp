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
    : owner_(owner), job_(std::move(job)), drawing_(drawing) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().insert(this);
}

CWDravikThd::~CWDravikThd() {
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
  if (created_) return false;
  if (CreateHook() && !CreateHook()()) return false;
  try {
    // The picture starts as the background, made before the thread draws.
    picture_.Resize(job_.width, job_.height, job_.background);
    thread_ = std::thread([this] {
      {
        std::unique_lock<std::mutex> lock(stateMutex_);
        stateChanged_.wait(lock, [this] { return runGiven_ || stop_.load(); });
      }
      if (stop_.load()) OnExit();
      else Entry();
    });
  } catch (const std::exception&) {
    return false;
  }
  created_ = true;
  return true;
}

bool CWDravikThd::Run() {
  if (!created_ || started_) return false;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    runGiven_ = true;
    stateChanged_.notify_all();
  }
  started_ = true;
  return true;
}

void CWDravikThd::Entry() {
  pictureLock_.lock();
  try {
    RenderStop stop([this] { return TestDestroy(); });
    result_ = DrawLayoutPicture(job_, picture_, &leftovers_, &stop);
    result_.stopped = result_.stopped || stop_.load();
    checks_ = stop.Checks();
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
  }
  pictureLock_.unlock();
  OnExit();
}

void CWDravikThd::OnExit() {
  ended_ = true;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    stateChanged_.notify_all();
  }
  if (owner_ && !stop_.load()) {
    auto* event = new wxThreadEvent(kDrawingEndedEvent);
    event->SetInt(drawing_);
    wxQueueEvent(owner_, event);
  }
}

bool CWDravikThd::TestDestroy() {
  if (stop_.load()) return true;
  if (paused_.load() || copyWanted_.load()) YieldPicture();
  return stop_.load();
}

void CWDravikThd::YieldPicture() {
  pictureLock_.unlock();
  {
    std::unique_lock<std::mutex> lock(stateMutex_);
    stateChanged_.wait(lock, [this] { return stop_.load() || (!paused_.load() && !copyWanted_.load()); });
  }
  pictureLock_.lock();
}

void CWDravikThd::Pause() {
  std::lock_guard<std::mutex> lock(stateMutex_);
  paused_ = true;
}

void CWDravikThd::Resume() {
  std::lock_guard<std::mutex> lock(stateMutex_);
  paused_ = false;
  stateChanged_.notify_all();
}

bool CWDravikThd::IsPaused() const { return paused_.load(); }

void CWDravikThd::Stop() {
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    stop_ = true;
    paused_ = false;
    stateChanged_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void CWDravikThd::CopyPicture(PixelBuffer* out) {
  if (!started_ || ended_.load()) {
    *out = picture_;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    copyWanted_ = true;
  }
  {
    std::lock_guard<std::mutex> lock(pictureMutex_);
    *out = picture_;
  }
  std::lock_guard<std::mutex> lock(stateMutex_);
  copyWanted_ = false;
  stateChanged_.notify_all();
}

void CWDravikThd::StopAll() {
  std::vector<CWDravikThd*> running;
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    running.assign(Registry().begin(), Registry().end());
  }
  // Objects are destroyed only on the GUI thread, which is running this.
  for (CWDravikThd* t : running) t->Stop();
}
