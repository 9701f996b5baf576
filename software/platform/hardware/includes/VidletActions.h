// How the device's peripherals take the actions of docs/device-protocol.md and answer them.
#pragma once

#include <vector>

#include "TbDeviceProtocol.h"
#include "TbEngineProtocol.h"
#include "Win32Types.h"

namespace tbhardware {

class VidletDevice;

// One action request: its header and the payload after it.
struct VidletAction {
  Hdr_Command mHeader;
  const UCHAR* mPayload = nullptr;
  ULONG mSize = 0;
  ULONG mSrcAddr = 0;
  USHORT mSrcPort = 0;
};

// True and aAction when aData is an action request (flags 1) whose code lies in
// [aFirst, aLast].
bool ReadVidletAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort,
                      USHORT aFirst, USHORT aLast, VidletAction& aAction);

// The answer: the request's ID and code, the result word, then aPayload; from the command port.
void AnswerVidletAction(VidletDevice& aDevice, const VidletAction& aAction, ULONG aResult,
                        const UCHAR* aPayload = nullptr, ULONG aSize = 0);

}  // namespace tbhardware
