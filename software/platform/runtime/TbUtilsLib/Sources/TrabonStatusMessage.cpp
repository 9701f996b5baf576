/*
 * Turns a result code into fixed text by indexing a constant table behind a bounds check. The
 * results are string literals, so they stay valid for the whole run and are not freed.
 */
#include "TrabonStatusMessage.h"

#include <iterator>

#include "TbResultCodes.h"

namespace {

// Indexed by code; one text per code up to TB_RESULT_LAST.
const char* const kMessages[] = {
    "Operation successful",
    "Operation aborted",
    "Argument too long",
    "Bad address",
    "Buffer too small",
    "Cannot create event",
    "Cannot open file",
    "Cannot set event",
    "Constructor failed",
    "Corrupted file",
    "Direct3D error",
    "DirectDraw error",
    "Device error",
    "Device reset",
    "Driver error",
    "Empty sequence",
    "File error",
    "Internal error",
    "Invalid argument",
    "Network error",
    "No available data",
    "No more item",
    "No selected item",
    "Not connected",
    "Not enough memory",
    "Not found",
    "Not supported",
    "Overflow",
    "State error",
    "Thread error",
    "Timeout",
    "Underflow",
    "Unexpected error",
    "Unexpected exception",
    "Unknown error",
    "Unsupported conversion",
    "Operation pending",
    "Image error",
    "Corrupted image",
    "Missing packets",
    "Network link down",
};
// The check compares the count alone and cannot see two texts swapped: a new text must stand at
// its code's position.
static_assert(std::size(kMessages) == TB_RESULT_LAST + 1);

}  // namespace

const char* TrabonStatusMessage(ULONG aCode) {
  // ULONG is unsigned, so the upper bound is enough.
  if (aCode > TB_RESULT_LAST) return "Undefined status code";
  return kMessages[aCode];
}
