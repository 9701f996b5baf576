// The update of a camera that has settings of its own: those are sent first, then the frame's.
#pragma once

#include "TbErrorInterface.h"
#include "TbResultCodes.h"
#include "Win32Types.h"

namespace tbcamlib {

// aOwn is the result of sending the camera's own settings. Its failure is recorded in aCamera
// as "Could not send settings to camera" with its code and aSystemError, and nothing more is
// sent; else aFrameUpdate() runs, and its failure gives the error it recorded.
template <typename FrameUpdate>
ULONG UpdateAfterOwnSettings(const TbErrorInterface& aCamera, ULONG aOwn, DWORD aSystemError,
                             FrameUpdate aFrameUpdate) {
  if (aOwn != TB_RESULT_OK) {
    return aCamera.SetErrorInfo("Could not send settings to camera", aOwn, __FILE__, __LINE__, aSystemError);
  }
  if (aFrameUpdate() != TB_RESULT_OK) return aCamera.GetErrorInfo(nullptr);
  return TB_RESULT_OK;
}

}  // namespace tbcamlib
