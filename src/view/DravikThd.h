// The drawing thread of a canvas: draws one layout picture into its own pixel
// buffer while the canvas's timer shows the picture as far as it has got.
//
// The thread touches nothing but its job (taken on the GUI thread before it
// starts), the layout it reads and its own buffer; it calls no window or
// toolkit operation and never waits on the GUI thread. It tells the canvas
// that it has ended by queueing an event (kDrawingEndedEvent) to it.
//
// On the GUI thread the owner may at any time:
//  - Pause()/Resume(): the thread holds at its next stop check;
//  - CopyPicture(): copy the picture as far as drawn; the thread's drawing
//    and the copy never overlap (the thread holds the picture while it draws
//    and lets go at a stop check when a copy is waiting or while paused);
//  - Stop(): ask the thread to end and wait for it (a paused thread is let go
//    first); it returns within one stop check.
// The owner must Stop() (or see the thread end) before destroying the object;
// the destructor stops and joins as a last resort.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/event.h>

#include "view/LayoutPicture.h"

// The event a drawing thread queues to its owner when it has ended; its
// integer carries the drawing's number.
wxDECLARE_EVENT(kDrawingEndedEvent, wxThreadEvent);

class CWDravikThd {
 public:
  // owner receives kDrawingEndedEvent with the given drawing number.
  CWDravikThd(wxEvtHandler* owner, LayoutPictureJob job, int drawing);
  ~CWDravikThd();
  CWDravikThd(const CWDravikThd&) = delete;
  CWDravikThd& operator=(const CWDravikThd&) = delete;

  // Makes the system thread, held before the drawing until Run(); false
  // when it cannot be made.
  bool Create();
  // Lets a created thread draw; false when it was not created or runs
  // already.
  bool Run();
  void Pause();
  void Resume();
  bool IsPaused() const;
  // Started and not yet ended.
  bool IsRunning() const { return started_ && !ended_.load(); }
  bool HasEnded() const { return ended_.load(); }
  // Asks the thread to stop and waits for its end.
  void Stop();
  // True once a stop was asked (the renderer's test).
  bool TestDestroy();

  // A copy of the picture as far as it has been drawn.
  void CopyPicture(PixelBuffer* out);
  // After the end: the picture, the texts left for the GUI thread, and the
  // result (stopped when it did not finish).
  PixelBuffer& Picture() { return picture_; }
  std::vector<PaintTextOp>& Leftovers() { return leftovers_; }
  const LayoutRenderResult& Result() const { return result_; }
  bool OutOfMemory() const { return outOfMemory_; }
  int Drawing() const { return drawing_; }
  int64_t Checks() const { return checks_; }
  const LayoutPictureJob& Job() const { return job_; }

  // Every drawing thread of the process still running: stopped and joined
  // (the program's end, while some canvas may not have been torn down).
  static void StopAll();
  // Asked before each system thread is made: false makes Create() fail as
  // when the system has no thread to give. Null (the default) asks nothing.
  static void SetCreateHook(std::function<bool()> hook);

 private:
  void Entry();
  void OnExit();
  // Waits (picture let go) while paused or while a copy is waiting.
  void YieldPicture();

  wxEvtHandler* owner_;
  LayoutPictureJob job_;
  const int drawing_;
  PixelBuffer picture_;
  std::vector<PaintTextOp> leftovers_;
  LayoutRenderResult result_;
  bool outOfMemory_ = false;
  int64_t checks_ = 0;

  std::thread thread_;
  bool created_ = false;
  bool started_ = false;
  bool runGiven_ = false;  // under stateMutex_
  std::atomic<bool> ended_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> paused_{false};
  std::atomic<bool> copyWanted_{false};
  mutable std::mutex stateMutex_;
  std::condition_variable stateChanged_;
  std::mutex pictureMutex_;  // held by the thread while it draws
  std::unique_lock<std::mutex> pictureLock_{pictureMutex_, std::defer_lock};
};
