// A host for tests: records every progress and status call and answers
// UpdateProgress and QueryResume from a script. Install it with the guard:
//   ScriptedHost host; ScopedHost use(&host);
// BasicScriptedHost<I> does the same for an interface I derived from IHost.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "base/Host.h"

template <class Interface>
class BasicScriptedHost : public Interface {
 public:
  struct Call {
    std::string op;
    std::string text;
    int value;
  };

  // Answers given in order; once used up, UpdateProgress says true (no cancel)
  // and QueryResume says false.
  std::deque<bool> updateAnswers;
  std::deque<bool> resumeAnswers;
  bool askAnswer = true;
  std::vector<Call> calls;
  bool progressOpen = false;

  void OpenProgress(const std::string& title, const std::string& message, int maximum, int style) override {
    calls.push_back({"OpenProgress", title + "|" + message, maximum * 1000 + style});
    progressOpen = true;
  }
  void ShowProgress(bool show) override { calls.push_back({"ShowProgress", "", show}); }
  bool UpdateProgress(int percent) override {
    calls.push_back({"UpdateProgress", "", percent});
    if (!progressOpen || updateAnswers.empty()) return true;
    bool a = updateAnswers.front();
    updateAnswers.pop_front();
    return a;
  }
  bool QueryResume() override {
    calls.push_back({"QueryResume", "", 0});
    if (!progressOpen) return false;
    bool a = false;
    if (!resumeAnswers.empty()) {
      a = resumeAnswers.front();
      resumeAnswers.pop_front();
    }
    if (!a) progressOpen = false;
    return a;
  }
  void CloseProgress() override {
    calls.push_back({"CloseProgress", "", 0});
    progressOpen = false;
  }
  void SetStatusLine(const char* text, int field) override {
    if (text) calls.push_back({"SetStatusLine", text, field});
  }
  bool AskYesNo(const std::string& caption, const std::string& message) override {
    calls.push_back({"AskYesNo", caption + "|" + message, 0});
    return askAnswer;
  }
  void ShowMessage(const std::string& caption, const std::string& message, bool isError) override {
    calls.push_back({"ShowMessage", caption + "|" + message, isError});
  }

  int Count(const std::string& op) const {
    int n = 0;
    for (const auto& c : calls) n += c.op == op;
    return n;
  }
};

using ScriptedHost = BasicScriptedHost<IHost>;

class ScopedHost {
 public:
  explicit ScopedHost(IHost* host) : m_saved(&Host()) { InstallHost(host); }
  ~ScopedHost() { InstallHost(m_saved); }
  ScopedHost(const ScopedHost&) = delete;
  ScopedHost& operator=(const ScopedHost&) = delete;

 private:
  IHost* m_saved;
};
