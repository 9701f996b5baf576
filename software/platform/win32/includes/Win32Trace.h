// The trace sink behind OutputDebugString.
//
// Windows hands debug strings to an attached debugger. Here they go to a sink: by default the
// file named by VEXLOR_TRACE ("-" for standard error), else nowhere. Tests install their own
// sink to read what a component traced.
#pragma once

#include <functional>
#include <string>

void OutputDebugStringA(const char* aText);
inline void OutputDebugString(const char* aText) { OutputDebugStringA(aText); }

namespace tbplatform {

using TraceSink = std::function<void(const std::string&)>;

// Replaces the sink; an empty function restores the default. Returns the previous sink.
TraceSink SetTraceSink(TraceSink aSink);

// printf-style convenience for the layers of this tree.
void TraceF(const char* aFormat, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tbplatform
