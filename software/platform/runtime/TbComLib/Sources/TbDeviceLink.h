// The transport under a connected device, one per access mode: commands with request IDs,
// answer time-out and retries, the interrupt stream, and the image data channels. MODE_UDP
// runs on the host's stack (TbUdpLink), MODE_DRV through the grabber driver (TbDriverLink),
// MODE_FILTER on the host's stack with image data through the filter driver (TbFilterLink).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "TbAdapterID.h"
#include "TbErrorInterface.h"
#include "Win32Types.h"

class TbDataChannel;

struct TbLinkSettings {
  ULONG mDeviceAddress = 0;  // IPv4, first number in the lowest byte
  USHORT mCommandPort = 0;   // the PC's ports; 0: the system picks
  USHORT mInterruptPort = 0;
  ULONG mAnswerTimeout = 0;  // ms per attempt
  ULONG mRetryCount = 0;     // attempts after the first
  // The driver modes: the adapter the device is reached through (the default adapter: the
  // driver's first) and the device's MAC when the entry knows it.
  TbAdapterID mAdapter;
  UCHAR mDeviceMac[6] = {};
  bool mHasDeviceMac = false;
  // MODE_DRV: the multicast group whose stream the driver's connection takes (0: none).
  USHORT mGroup = 0;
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
  // The multicast group the connection's images come from, known once the device has
  // identified. MODE_DRV connects its driver handle again with it, so the driver takes the
  // group's frames and reports its membership; the stack's links leave the membership to the
  // channels' sockets.
  virtual ULONG ReceiveGroup(USHORT, const TbErrorInterface&) { return TB_RESULT_OK; }
  // Opens image data channel aChannel of the open link (aPort: the PC's port where the link
  // has one, 0 for the system's pick); null with the failure in aError. aGroup is the
  // multicast group the channel's stream comes from (0: sent to this PC alone): other
  // receivers of the group on this host then use the same port. Channels are closed before
  // their link.
  virtual std::unique_ptr<TbDataChannel> OpenDataChannel(ULONG aChannel, USHORT aPort, USHORT aGroup,
                                                         const TbErrorInterface& aError) = 0;
};
