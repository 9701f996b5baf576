// The device's hardware blocks and GPIO: pulse generators 0 to 3, the GPIO look-up table,
// the GPIO port, the GPIO interrupts and the inter-packet delay, loaded and saved as blocks
// (docs/device-protocol.md), and the GPIO inputs that raise interrupts.
//
// An input whose interrupt is enabled (block 0x1006) interrupts on its rising edge: the
// interrupt goes to the PC that subscribed on the interrupt port and is sent again every
// 50 ms, at most 10 times, until the PC acknowledges it. Time runs on the clock seam.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "TbEngineExtension.h"
#include "VidletActions.h"
#include "Win32Clock.h"

namespace tbhardware {

class VidletGpio : public TbEngineExtension {
 public:
  static constexpr ULONG PULSE_GENERATOR_COUNT = 4;
  static constexpr ULONG RESEND_INTERVAL_MS = 50;
  static constexpr ULONG MAXIMUM_SENDS = 10;

  explicit VidletGpio(VidletDevice& aDevice);
  ~VidletGpio() override;

  std::vector<ULONG> GetBlockTypes() const;
  bool OnAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort) override;
  // A packet to the interrupt port; true when it was an acknowledgement of ours (the engine
  // then need not see it).
  bool OnInterruptPort(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort);

  // The inputs' new levels (bits 0 to 15).
  void SetInputs(USHORT aState);
  USHORT GetOutputs() const;
  // A block's integer parameter as the device holds it (0 when unknown).
  LONGLONG GetValue(ULONG aType, UCHAR aIdentifier) const;
  // Interrupts sent and not yet acknowledged.
  size_t GetUnacknowledgedCount() const;

 private:
  struct Pending {
    USHORT mRequestID;
    ULONG mStatus;
    ULONG mTime;
    ULONG mSends = 0;
    tbplatform::Nanoseconds mDue = 0;
  };
  using Block = std::map<UCHAR, tbprotocol::BlockValue>;

  ULONG Save(const UCHAR* aPayload, ULONG aSize);
  void SenderThread();

  VidletDevice& mDevice;
  mutable std::mutex mLock;
  std::map<ULONG, Block> mBlocks;
  USHORT mInputs = 0;
  ULONG mTargetAddress = 0;  // the subscriber; 0 = none
  USHORT mTargetPort = 0;
  USHORT mNextInterrupt = 1;
  std::deque<Pending> mPending;
  std::condition_variable mWake;
  bool mStopping = false;
  std::thread mSender;
};

}  // namespace tbhardware
