// Assertions of the communication library: a broken condition is a caller's internal error.
// The condition's source text goes to the trace sink, then the process ends.
#pragma once

#include <cstdlib>

#include "Win32Trace.h"

#define TB_COM_ASSERT(aCondition)                                                       \
  do {                                                                                  \
    if (!(aCondition)) {                                                                \
      tbplatform::TraceF("Assertion failed: %s (%s:%d)\n", #aCondition, __FILE__, __LINE__); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (false)
