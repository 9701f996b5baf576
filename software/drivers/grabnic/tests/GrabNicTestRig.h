// One simulated adapter brought up as the device does it: the controller model on a wire
// port, the register window, Card, the DMA adapter and the rings.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "Card.h"
#include "GrabNicRing.h"
#include "KDmaAdapter.h"
#include "KPhysicalMemory.h"
#include "TbNic8254x.h"
#include "TbNic8254xRegisters.h"
#include "TbWirePort.h"

struct GrabNicTestRig {
  static constexpr ULONG TCTL_VALUE = 0x010400FA;

  GrabNicTestRig(TbWirePort* aPort, const std::array<UCHAR, 6>& aMac,
                 const RingParameters& aParameters = RingParameters(), USHORT aDeviceId = 0x100E)
      : mNic(mMemory, aDeviceId, aMac),
        mWindow(&mNic),
        mCard(&mNic),
        mAdapter(mMemory, 5),
        mRing(&mAdapter, &mWindow, &mCard) {
    mNic.AttachPort(aPort);
    mCard.InitRegisters(&mWindow);
    mCard.Init0();
    mCard.GetEthernetAddress(mMac.data());
    mRing.LoadParameters(aParameters);
    mCard.Init1(0, 0);
    mAllocated = mRing.AllocMemory();
    mRing.ConfigDevice();
    mWindow.WriteUlong(nic8254x::TXDCTL, 0);
    mWindow.WriteUlong(nic8254x::TCTL, TCTL_VALUE);
    mWindow.WriteUlong(nic8254x::CTRL, mCard.GetControl());
    mCard.SetRxIntDelay(1024);
  }
  ~GrabNicTestRig() { mNic.AttachPort(nullptr); }

  // Every frame the ring holds now, as (bytes from the Ethernet header on, length).
  std::vector<std::vector<UCHAR>> Drain() {
    std::vector<std::vector<UCHAR>> lFrames;
    for (;;) {
      ULONG lErrors = mRing.GetRxErrors();
      const UCHAR* lBuffer = mRing.LockRxBuffer();
      if (lBuffer == nullptr) {
        if (mRing.GetRxErrors() != lErrors) continue;  // a dropped descriptor: look on
        break;
      }
      const UCHAR* lFrame = lBuffer + GrabNicRing::RX_FRAME_OFFSET;
      lFrames.emplace_back(lFrame, lFrame + mRing.GetRxLength());
      mRing.ReleaseRxBuffer();
    }
    return lFrames;
  }

  // Sends aFrame through the packet engine; the engine's status.
  ULONG Send(const std::vector<UCHAR>& aFrame) {
    void* lBuffer = mRing.LockTxBuffer(false);
    if (lBuffer == nullptr) return 0;
    std::memcpy(lBuffer, aFrame.data(), aFrame.size());
    return mRing.ReleaseTxBuffer(lBuffer, static_cast<ULONG>(aFrame.size()), false);
  }

  KPhysicalMemory mMemory;
  TbNic8254x mNic;
  KMemoryRange mWindow;
  Card mCard;
  KDmaAdapter mAdapter;
  GrabNicRing mRing;
  std::array<UCHAR, 6> mMac{};
  ULONG mAllocated = 0;
};
