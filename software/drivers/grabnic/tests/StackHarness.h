// A small stack over one simulated adapter for tests: the adapter's interrupt wakes a worker
// that drains the receive ring at dispatch level and routes frames by EtherType and port to
// the ARP manager, the UDP manager and the BOOTP client. It answers ARP requests for its own
// address, so two harnesses resolve each other (the device's own demultiplexing comes later).
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ARPManager.h"
#include "Bootp.h"
#include "DhcpClient.h"
#include "GrabNicTestRig.h"
#include "KernelIrql.h"
#include "TbDriverStatus.h"
#include "UDPManager.h"
#include "Win32Clock.h"

// Runs ARP, UDP and BOOTP over one GrabNicTestRig, with a single worker thread doing the receive
// work. ServiceInterrupt leaves the card's interrupt off, sets mPending and wakes the worker; Work
// then drains the ring through Route and only afterwards enables the interrupt again. mLock guards
// the two wake flags and mAddressLock the address, which the worker and the test's thread share.
// The constructor connects the handler and starts the worker before it unmasks the interrupt, and
// the destructor joins the worker before it disconnects.
class StackHarness {
 public:
  class Client : public DhcpClient {
   public:
    explicit Client(StackHarness& aOwner) : mOwner(aOwner) {}
    void OnAddrChange() override {
      // The address is stored before the count goes up, so a test that sees mChanges rise can read
      // the new address at once.
      mOwner.SetAddress(GetAddress());
      ++mChanges;
    }
    std::atomic<int> mChanges{0};

   private:
    StackHarness& mOwner;
  };

  StackHarness(TbWirePort* aPort, const std::array<UCHAR, 6>& aMac, const IP::IPAddress& aIp,
               const RingParameters& aParameters = RingParameters())
      : mRig(aPort, aMac, aParameters), mArp(&mRig.mRing), mClient(*this) {
    SetAddress(aIp);
    mRig.mCard.Connect(mRig.mNic, [this] { return ServiceInterrupt(); });
    mWorker = std::thread([this] { Work(); });
    mRig.mCard.SetInterruptMask(false);
  }

  ~StackHarness() {
    {
      // Set under the lock, or the worker could test the flag, miss the notification and sleep on
      // while join waits.
      std::lock_guard<std::mutex> lHold(mLock);
      mStop = true;
    }
    mWake.notify_all();
    mWorker.join();
    mRig.mCard.Disconnect();
  }

  void SetAddress(const IP::IPAddress& aIp) {
    std::lock_guard<std::mutex> lHold(mAddressLock);
    mIp = aIp;
    Ethernet::EthAddress lMac;
    std::memcpy(lMac.mBytes, mRig.mMac.data(), 6);
    // Done while the lock is held so that mIp and the ARP manager's own address change together.
    mArp.SetOwnAddresses(lMac, aIp);
  }
  IP::IPAddress Address() {
    std::lock_guard<std::mutex> lHold(mAddressLock);
    return mIp;
  }
  Ethernet::EthAddress Mac() const {
    Ethernet::EthAddress lMac;
    std::memcpy(lMac.mBytes, mRig.mMac.data(), 6);
    return lMac;
  }

  // Resolves the destination with the ARP manager and sends one datagram.
  ULONG SendTo(const IP::IPAddress& aDestination, USHORT aSourcePort, USHORT aDestinationPort,
               const void* aData, ULONG aLength) {
    Ethernet::EthAddress lDestinationMac;
    ULONG lStatus = mArp.GetEthAddress(aDestination, lDestinationMac);
    if (lStatus != TB_STATUS_SUCCESS && lStatus != static_cast<ULONG>(STATUS_SUCCESS))
      return lStatus;
    // Taken only after the address is resolved: the lookup may have to wait for a reply, and a
    // locked buffer keeps the caller at dispatch level.
    void* lBuffer = mRig.mRing.LockTxBuffer(false);
    if (lBuffer == nullptr) return TB_STATUS_LINK_DOWN;
    UDP lDatagram(static_cast<UCHAR*>(lBuffer), mRig.mRing.GetTxBufferSize());
    lDatagram.Init(Mac(), lDestinationMac, Address(), aDestination, aSourcePort, aDestinationPort,
                   aLength);
    std::memcpy(lDatagram.GetUDPData(), aData, aLength);
    return mRig.mRing.ReleaseTxBuffer(lBuffer, lDatagram.GetSize(), false);
  }

  // Waits (10 s at most) until aCount frames in all have been routed.
  bool WaitForFrames(ULONG aCount) {
    std::unique_lock<std::mutex> lHold(mLock);
    return tbplatform::Clock::WaitUntil(mWake, lHold,
                                        tbplatform::Clock::DeadlineAfter(10 * tbplatform::kSecond),
                                        [&] { return mFramesReceived.load() >= aCount; });
  }

  GrabNicTestRig mRig;
  ARPManager mArp;
  UDPManager mUdp;
  Client mClient;
  std::atomic<ULONG> mFramesReceived{0};
  std::atomic<ULONG> mArpAnswered{0};

 private:
  bool ServiceInterrupt() {
    ULONG lCauses = mRig.mCard.DisableInterrupt();
    // No cause means the interrupt was not for this card, so it is enabled again at once and the
    // worker is left alone.
    if (lCauses == 0) {
      mRig.mCard.EnableInterrupt();
      return false;
    }
    {
      std::lock_guard<std::mutex> lHold(mLock);
      mPending = true;
    }
    mWake.notify_all();
    return true;
  }

  void Work() {
    for (;;) {
      {
        std::unique_lock<std::mutex> lHold(mLock);
        mWake.wait(lHold, [this] { return mPending || mStop; });
        // Stop wins over pending work, so frames still in the ring at shutdown are not routed.
        if (mStop) return;
        // Cleared before the drain, so that a wake-up set later leads to another pass.
        mPending = false;
      }
      {
        tbkernel::DispatchLevelScope lDispatch;
        mRig.mRing.GetTxRing().Clean();
        for (;;) {
          ULONG lErrors = mRig.mRing.GetRxErrors();
          const UCHAR* lBuffer = mRig.mRing.LockRxBuffer();
          if (lBuffer == nullptr) {
            // Null with a higher error count is a dropped descriptor, and good frames may follow
            // it.
            if (mRig.mRing.GetRxErrors() != lErrors) continue;
            break;
          }
          // Route works on the receive buffer itself, so a handler must be done with the frame or
          // have copied it before the release below.
          Route(const_cast<UCHAR*>(lBuffer) + GrabNicRing::RX_FRAME_OFFSET,
                mRig.mRing.GetRxLength());
          mRig.mRing.ReleaseRxBuffer();
        }
      }
      mRig.mCard.EnableInterrupt();  // causes that came meanwhile raise the line again
    }
  }

  void Route(UCHAR* aFrame, ULONG aLength) {
    {
      // The lock keeps WaitForFrames from missing the change. The count rises before the frame is
      // handled, so a waiter may wake before a manager has seen it.
      std::lock_guard<std::mutex> lHold(mLock);
      ++mFramesReceived;
    }
    mWake.notify_all();
    Ethernet lFrame(aFrame, aLength, true);
    if (!lFrame.IsValid()) return;
    if (lFrame.GetEthProtocol() == ETH_TYPE_ARP) {
      ARP lArp(lFrame);
      if (!lArp.IsValid()) return;
      // The manager gets requests as well as replies; only a request for this address is answered
      // as well.
      mArp.ProcessPacket(lArp);
      if (lArp.GetARPOperation() == ARP_REQUEST && lArp.CmpARPDstAddress(Address())) Answer(lArp);
      return;
    }
    IP lIp(lFrame);
    UDP lUdp(lIp);
    if (!lUdp.IsValid()) return;
    // Tested ahead of the address, because a client without one could not match the destination.
    if (lUdp.GetUDPDstPort() == BOOTP_CLIENT_PORT) {
      mClient.ProcessBootpAnswer(Bootp(lUdp));
      return;
    }
    if (lUdp.GetIPDstAddress() == Address()) mUdp.ProcessPacket(lUdp);
  }

  void Answer(const ARP& aRequest) {
    void* lBuffer = mRig.mRing.LockTxBuffer(false);
    if (lBuffer == nullptr) return;
    ARP lReply(static_cast<UCHAR*>(lBuffer), mRig.mRing.GetTxBufferSize());
    lReply.Init(ARP_REPLY, Mac(), aRequest.GetEthSrcAddress(), Address(),
                aRequest.GetARPSrcAddress());
    ++mArpAnswered;  // before the reply can reach anybody
    mRig.mRing.ReleaseTxBuffer(lBuffer, lReply.GetSize(), false);
  }

  std::mutex mLock;
  std::condition_variable mWake;
  bool mPending = false;
  bool mStop = false;
  std::mutex mAddressLock;
  IP::IPAddress mIp{};
  std::thread mWorker;
};
