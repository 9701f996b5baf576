/*
 * Sends debug text to a replaceable sink, or to the default one when none is set. TraceF formats
 * and passes on to OutputDebugStringA, which calls the sink while holding SinkLock(), so texts
 * from several threads do not mix and a sink must not trace itself.
 */
#include "Win32Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex& SinkLock() {
  static std::mutex lLock;
  return lLock;
}

tbplatform::TraceSink& CurrentSink() {
  static tbplatform::TraceSink lSink;
  return lSink;
}

// The default sink appends to the file named by VEXLOR_TRACE, read once per process.
void DefaultSink(const std::string& aText) {
  static FILE* lFile = [] () -> FILE* {
    const char* lName = std::getenv("VEXLOR_TRACE");
    if (lName == nullptr || *lName == '\0') return nullptr;
    if (lName[0] == '-' && lName[1] == '\0') return stderr;
    return std::fopen(lName, "a");
  }();
  if (lFile == nullptr) return;
  std::fputs(aText.c_str(), lFile);
  std::fflush(lFile);
}

}  // namespace

void OutputDebugStringA(const char* aText) {
  std::string lText = aText ? aText : "";
  std::lock_guard<std::mutex> lHold(SinkLock());
  if (CurrentSink()) {
    CurrentSink()(lText);
  } else {
    DefaultSink(lText);
  }
}

namespace tbplatform {

TraceSink SetTraceSink(TraceSink aSink) {
  // Waits for a sink call in progress, so the previous sink is no longer running when it is
  // returned.
  std::lock_guard<std::mutex> lHold(SinkLock());
  TraceSink lPrevious = std::move(CurrentSink());
  CurrentSink() = std::move(aSink);
  return lPrevious;
}

void TraceF(const char* aFormat, ...) {
  char lBuffer[1024];
  va_list lArgs;
  va_start(lArgs, aFormat);
  // Longer text is cut to 1023 characters plus the terminator.
  std::vsnprintf(lBuffer, sizeof(lBuffer), aFormat, lArgs);
  va_end(lArgs);
  OutputDebugStringA(lBuffer);
}

}  // namespace tbplatform
