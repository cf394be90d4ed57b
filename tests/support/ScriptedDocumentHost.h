// The scripted host as a document host, and a guard that installs a document
// host for its lifetime:
//   ScriptedDocumentHost host; ScopedDocumentHost use(&host);
#pragma once
#include "document/core/DocumentHost.h"
#include "support/ScriptedHost.h"

using ScriptedDocumentHost = BasicScriptedHost<IDocumentHost>;

// Installs a document host for the guard's lifetime.
class ScopedDocumentHost {
 public:
  explicit ScopedDocumentHost(IDocumentHost* host)
      : m_saved(DocumentHostInstalled() ? &DocumentHost() : nullptr) {
    InstallDocumentHost(host);
  }
  ~ScopedDocumentHost() { InstallDocumentHost(m_saved); }
  ScopedDocumentHost(const ScopedDocumentHost&) = delete;
  ScopedDocumentHost& operator=(const ScopedDocumentHost&) = delete;

 private:
  IDocumentHost* m_saved;
};

