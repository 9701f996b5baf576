// One image data channel of a connected device, whatever carries it: the host's stack
// (TbUdpDataChannel), the grabber driver or the filter driver (TbDriverDataChannel). The
// device chooses it through its link; every receive ends by signalling its result event.
#pragma once

#include "TbErrorInterface.h"
#include "Win32Types.h"

class TbResultEvent;
class TbSharedMemory;
struct DataReceiverSetting;

class TbDataChannel {
 public:
  virtual ~TbDataChannel() = default;
  // First-packet, packet and request time-outs in milliseconds.
  virtual void SetTimeouts(ULONG aFirstPacket, ULONG aPacket, ULONG aRequest) = 0;
  // The packet size the device was set to (0: left at its own). A channel whose receiver
  // runs here holds the stream to it; a driver learns it from the stream.
  virtual void SetPacketSize(ULONG) {}
  // Queues one receive of an image of at most aSize bytes (see TbDevice::ReceiveData).
  virtual ULONG Receive(void* aBuffer, ULONG aSize, TbSharedMemory& aStatus,
                        TbResultEvent& aEvent, const TbErrorInterface& aError,
                        const DataReceiverSetting* aSetting = nullptr) = 0;
  // Asks the device for images on this channel (the trigger action to its data port).
  virtual ULONG Trigger(ULONG aTriggerWord, USHORT aRequestID, const TbErrorInterface& aError) = 0;
  // Ends every pending receive with 1 (aborted).
  virtual void Abort() = 0;
};
