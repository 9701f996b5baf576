// The transport under a connected device, one per access mode: commands with request IDs,
// answer time-out and retries, and the interrupt stream. The UDP link is the one built so far;
// the driver links plug in here with the drivers.
#pragma once

#include <functional>
#include <vector>

#include "TbErrorInterface.h"
#include "Win32Types.h"

struct TbLinkSettings {
  ULONG mDeviceAddress = 0;  // IPv4, first number in the lowest byte
  USHORT mCommandPort = 0;   // the PC's ports; 0: the system picks
  USHORT mInterruptPort = 0;
  ULONG mAnswerTimeout = 0;  // ms per attempt
  ULONG mRetryCount = 0;     // attempts after the first
};

class TbDeviceLink {
 public:
  // Called on the link's interrupt thread once for each interrupt the device sends.
  using InterruptHandler = std::function<void(USHORT aSource, ULONG aStatus, ULONG aTime)>;

  virtual ~TbDeviceLink() = default;
  // Failures are recorded in aError.
  virtual ULONG Open(const TbLinkSettings& aSettings, InterruptHandler aHandler,
                     const TbErrorInterface& aError) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual void SetTimeouts(ULONG aAnswerTimeout, ULONG aRetryCount) = 0;
  // Sends aRequest (a whole command packet; the link writes a new request ID at offset 2) and
  // gives the whole answer of the same type and request ID. aAttempts 0 uses the retry count.
  // 30 "The device did not answer" after the last attempt.
  virtual ULONG Command(std::vector<UCHAR>& aRequest, std::vector<UCHAR>& aAnswer,
                        const TbErrorInterface& aError, ULONG aAttempts = 0) = 0;
};
