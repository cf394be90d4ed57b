/*
 * Holds the document host the application installs, and answers with a default-constructed quiet
 * host whenever none, or null, is installed.
 */
#include "document/core/DocumentHost.h"

namespace {
IDocumentHost theQuietDocumentHost;
IDocumentHost* theDocumentHost = nullptr;
}  // namespace

IDocumentHost& DocumentHost() { return theDocumentHost ? *theDocumentHost : theQuietDocumentHost; }

bool DocumentHostInstalled() { return theDocumentHost != nullptr; }

void InstallDocumentHost(IDocumentHost* host) {
  theDocumentHost = host;
  InstallHost(host);
}
