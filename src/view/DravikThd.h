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
  bool IsRunning() const { return m_started && !m_ended.load(); }
  bool HasEnded() const { return m_ended.load(); }
  // Asks the thread to stop and waits for its end.
  void Stop();
  // True once a stop was asked (the renderer's test).
  bool TestDestroy();

  // A copy of the picture as far as it has been drawn.
  void CopyPicture(PixelBuffer* out);
  // After the end: the picture, the texts left for the GUI thread, and the
  // result (stopped when it did not finish).
  PixelBuffer& Picture() { return m_picture; }
  std::vector<PaintTextOp>& Leftovers() { return m_leftovers; }
  const LayoutRenderResult& Result() const { return m_result; }
  bool OutOfMemory() const { return m_outOfMemory; }
  int Drawing() const { return m_drawing; }
  int64_t Checks() const { return m_checks; }
  const LayoutPictureJob& Job() const { return m_job; }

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

  wxEvtHandler* m_owner;
  LayoutPictureJob m_job;
  const int m_drawing;
  PixelBuffer m_picture;
  std::vector<PaintTextOp> m_leftovers;
  LayoutRenderResult m_result;
  bool m_outOfMemory = false;
  int64_t m_checks = 0;

  std::thread m_thread;
  bool m_created = false;
  bool m_started = false;
  bool m_runGiven = false;  // under m_stateMutex
  std::atomic<bool> m_ended{false};
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_paused{false};
  std::atomic<bool> m_copyWanted{false};
  mutable std::mutex m_stateMutex;
  std::condition_variable m_stateChanged;
  std::mutex m_pictureMutex;  // held by the thread while it draws
  std::unique_lock<std::mutex> m_pictureLock{m_pictureMutex, std::defer_lock};
};
