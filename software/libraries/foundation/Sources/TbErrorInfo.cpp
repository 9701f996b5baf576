/*
 * Builds error records and turns result codes into their names. An empty record is initialised
 * directly, while one with contents goes through the shared fill function. The names come from a
 * constant table, so callers get static text that they must not free.
 */
#include "TbErrorInfo.h"

#include <cstring>

#include "TbErrorCopy.h"

TbErrorInfo::TbErrorInfo() : mMessage{}, mCode(0), mFile{}, mLine(0), mSystemError(0) {}

TbErrorInfo::TbErrorInfo(const char* aMessage, ULONG aCode, const char* aFile, ULONG aLine,
                         ULONG aSystemError) {
  // The fill first assigns a default record, which sets the fields this constructor leaves
  // uninitialised.
  TbFillErrorRecord(*this, aMessage, aCode, aFile, aLine, aSystemError);
}

namespace {

// Indexed by code; the last entry answers every code above the table.
const char* const kResultNames[] = {
    "TB_RESULT_OK",
    "TB_RESULT_ABORTED",
    "TB_RESULT_ARGUMENT_TOO_LONG",
    "TB_RESULT_BAD_ADDRESS",
    "TB_RESULT_BUFFER_TOO_SMALL",
    "TB_RESULT_CANNOT_CREATE_EVENT",
    "TB_RESULT_CANNOT_OPEN_FILE",
    "TB_RESULT_CANNOT_SET_EVENT",
    "TB_RESULT_CONSTRUCTOR_FAILED",
    "TB_RESULT_CORRUPTED_FILE",
    "TB_RESULT_D3D_ERROR",
    "TB_RESULT_DD_ERROR",
    "TB_RESULT_DEVICE_ERROR",
    "TB_RESULT_DEVICE_RESET",
    "TB_RESULT_DRIVER_ERROR",
    "TB_RESULT_EMPTY_SEQUENCE",
    "TB_RESULT_FILE_ERROR",
    "TB_RESULT_INTERNAL_ERROR",
    "TB_RESULT_INVALID_ARGUMENT",
    "TB_RESULT_NETWORK_ERROR",
    "TB_RESULT_NO_AVAILABLE_DATA",
    "TB_RESULT_NO_MORE_ITEM",
    "TB_RESULT_NO_SELECTED_ITEM",
    "TB_RESULT_NOT_CONNECTED",
    "TB_RESULT_NOT_ENOUGH_MEMORY",
    "TB_RESULT_NOT_FOUND",
    "TB_RESULT_NOT_SUPPORTED",
    "TB_RESULT_OVERFLOW",
    "TB_RESULT_STATE_ERROR",
    "TB_RESULT_THREAD_ERROR",
    "TB_RESULT_TIMEOUT",
    "TB_RESULT_UNDERFLOW",
    "TB_RESULT_UNEXPECTED_ERROR",
    "TB_RESULT_UNEXPECTED_EXCEPTION",
    "TB_RESULT_UNKNOWN_ERROR",
    "TB_RESULT_UNSUPPORTED_CONVERSION",
    "TB_RESULT_OPERATION_PENDING",
    "TB_RESULT_IMAGE_ERROR",
    "TB_RESULT_CORRUPTED_IMAGE",
    "TB_RESULT_MISSING_PACKETS",
    "TB_RESULT_NETWORK_LINK_DOWN",
    "Undefined status code",
};
// Codes 0 to TB_RESULT_LAST need one name each, plus the fallback: 41 + 1 = 42 entries. This
// checks the count, not the order, so a new name must stand at its code's index.
static_assert(sizeof(kResultNames) / sizeof(kResultNames[0]) == TB_RESULT_LAST + 2);

}  // namespace

const char* TbGetResultName(ULONG aCode) {
  // The code is unsigned, so one comparison covers every value outside the table.
  return kResultNames[aCode > TB_RESULT_LAST ? TB_RESULT_LAST + 1 : aCode];
}
