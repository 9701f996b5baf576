/*
 * Wraps a Win32 event whose failures are reported as result codes with error info. If creation
 * fails, the handle stays null and both Signal and Reset return an error.
 */
#include "TbEvent.h"

#include "Win32Error.h"
#include "Win32Sync.h"

TbEvent::TbEvent(bool aManualReset, bool aInitialState) {
  mHandle = CreateEvent(nullptr, aManualReset ? TRUE : FALSE, aInitialState ? TRUE : FALSE,
                        nullptr);
  // A constructor returns no result, so the failure is recorded in the error info.
  if (mHandle == nullptr) {
    SetErrorInfo("Cannot create the event", TB_RESULT_CANNOT_CREATE_EVENT, __FILE__, __LINE__,
                 GetLastError());
  }
}

TbEvent::~TbEvent() = default;

ULONG TbEvent::Signal() {
  if (mHandle == nullptr || !SetEvent(mHandle)) {
    return SetErrorInfo("Cannot signal the event", TB_RESULT_CANNOT_SET_EVENT, __FILE__, __LINE__,
                        GetLastError());
  }
  return TB_RESULT_OK;
}

ULONG TbEvent::Reset() {
  if (mHandle == nullptr || !ResetEvent(mHandle)) {
    return SetErrorInfo("Cannot reset the event", TB_RESULT_CANNOT_SET_EVENT, __FILE__, __LINE__,
                        GetLastError());
  }
  return TB_RESULT_OK;
}
