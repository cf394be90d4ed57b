/*
 * Default host behaviour and the switch that installs a real host, plus the big-file and
 * out-of-memory messages that report through whichever host is current. Every IHost method falls
 * back to a quiet action here, and Host() returns the installed host or a static quiet instance.
 */
#include "base/Host.h"

#include <unistd.h>

#include <cstdio>

#include "base/LayoutError.h"
#include "base/Utils.h"

const char* const kSupportEmail = "support@orvenco.example";
const char* const kMakerWebSite = "www.orvenco.example";
const char* const kMakerDownloadPage = "www.orvenco.example/download";

// Quiet defaults: with no dialog, UpdateProgress keeps the work going and QueryResume declines.
// Questions get Yes. Messages go to stderr with no newline added, and isError is ignored.
void IHost::OpenProgress(const std::string&, const std::string&, int, int) {}
void IHost::ShowProgress(bool) {}
bool IHost::UpdateProgress(int) { return true; }
bool IHost::QueryResume() { return false; }
void IHost::CloseProgress() {}
void IHost::SetStatusLine(const char*, int) {}
bool IHost::AskYesNo(const std::string&, const std::string&) { return true; }
void IHost::ShowMessage(const std::string&, const std::string& message, bool) { std::fputs(message.c_str(), stderr); }
void IHost::ShowPlainMessage(const std::string& caption, const std::string& message) {
  ShowMessage(caption, message, false);
}

namespace {
IHost theQuietHost;
IHost* theHost = &theQuietHost;
}  // namespace

IHost& Host() { return *theHost; }

bool HostInstalled() { return theHost != &theQuietHost; }

void InstallHost(IHost* host) { theHost = host ? host : &theQuietHost; }

bool AskLoadBigFile(int64_t size) {
  double d = static_cast<double>(size);
  // Sizes up to 2^63 return true without asking.
  if (!(d > 9223372036854775808.0)) return true;
  char msg[1024];
  std::snprintf(msg, sizeof msg,
                "File with size %s may not fit into memory.\nYou may need another program from our website:\n %s \n"
                "or contact us at %s.\nWould you like to continue, anyway?",
                FormatFileSize(static_cast<uint64_t>(size)).c_str(), kMakerDownloadPage, kSupportEmail);
  return Host().AskYesNo("Info", msg);
}

void ExitOutOfMemory() {
  char msg[1024];
  std::snprintf(msg, sizeof msg,
                "Canceled reading!\nNot enough memory.\nThis program will exit.\nYou may need another program from our "
                "website:\n %s \nor contact us at %s.\n",
                kMakerDownloadPage, kSupportEmail);
  Host().ShowMessage("Info", msg, true);
  // _exit skips stdio's buffer flushing and the atexit handlers, so all output streams are flushed
  // first.
  std::fflush(nullptr);
  _exit(kOutOfMemoryExitStatus);
}

void ThrowOutOfMemory() { throw CGDSError("Out of free memory for application.\n", "GDSError", 0); }
