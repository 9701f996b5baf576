// A driver engine on a GrabNic adapter on the in-process wire, with hosts on the same wire
// that answer ARP for their addresses and keep every datagram they receive.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "GrabNicPeerFixture.h"
#include "TbByteOrder.h"
#include "TbEngineDriver.h"

namespace {

const Ethernet::EthAddress kOtherMac{{0x02, 0x00, 0x00, 0x00, 0x00, 0x0A}};
const IP::IPAddress kOtherIp{{192, 168, 2, 101}};

// An address as the engine keeps it: first number in the lowest byte.
[[maybe_unused]] ULONG EngineAddress(const IP::IPAddress& aAddress) { return TbGetLE32(aAddress.mBytes); }

struct Datagram {
  Ethernet::EthAddress mDestinationMac;
  IP::IPAddress mSource, mDestination;
  USHORT mSourcePort = 0, mDestinationPort = 0;
  std::vector<UCHAR> mPayload;
};

// Hosts behind one port of the wire.
class HostPeer {
 public:
  struct Host {
    Ethernet::EthAddress mMac;
    IP::IPAddress mIp;
  };

  HostPeer(TbEthernetSegment& aSegment, std::vector<Host> aHosts)
      : mHosts(std::move(aHosts)), mPort(aSegment.CreatePort()) {
    mPort->SetReceiver([this](const std::uint8_t* aFrame, std::size_t aLength) {
      Receive(const_cast<UCHAR*>(aFrame), static_cast<ULONG>(aLength));
    });
  }
  ~HostPeer() { mPort->SetReceiver(nullptr); }
  HostPeer(const HostPeer&) = delete;
  HostPeer& operator=(const HostPeer&) = delete;

  // A datagram from host aHost to the adapter.
  void Send(std::size_t aHost, USHORT aSourcePort, USHORT aDestinationPort,
            const std::vector<UCHAR>& aPayload) {
    Frame lFrame = UdpFrame(mHosts[aHost].mMac, GrabNicDeviceRig::AdapterMac(), mHosts[aHost].mIp,
                            kAdapterIp, aSourcePort, aDestinationPort, aPayload);
    mPort->Transmit(lFrame.data(), lFrame.size());
  }

  // Waits (real time, bounded) until aCount datagrams to aPort are held; takes and returns
  // them, fewer when the wait ran out.
  std::vector<Datagram> Wait(USHORT aPort, std::size_t aCount,
                             std::chrono::milliseconds aLimit = std::chrono::seconds(30)) {
    std::unique_lock lLock(mLock);
    mChanged.wait_for(lLock, aLimit, [&] { return Count(aPort) >= aCount; });
    return TakeLocked(aPort);
  }
  std::vector<Datagram> Take(USHORT aPort) {
    std::lock_guard lLock(mLock);
    return TakeLocked(aPort);
  }

 private:
  std::size_t Count(USHORT aPort) const {
    std::size_t lCount = 0;
    for (const Datagram& lDatagram : mDatagrams) lCount += lDatagram.mDestinationPort == aPort;
    return lCount;
  }
  std::vector<Datagram> TakeLocked(USHORT aPort) {
    std::vector<Datagram> lTaken, lKept;
    for (Datagram& lDatagram : mDatagrams) {
      (lDatagram.mDestinationPort == aPort ? lTaken : lKept).push_back(std::move(lDatagram));
    }
    mDatagrams.swap(lKept);
    return lTaken;
  }

  void Receive(UCHAR* aFrame, ULONG aLength) {
    Ethernet lFrame(aFrame, aLength, true);
    if (!lFrame.IsValid()) return;
    if (lFrame.GetEthProtocol() == ETH_TYPE_ARP) {
      ARP lArp(lFrame);
      if (!lArp.IsValid() || lArp.GetARPOperation() != ARP_REQUEST) return;
      for (const Host& lHost : mHosts) {
        if (!lArp.CmpARPDstAddress(lHost.mIp)) continue;
        Frame lReply(64);
        ARP lView(lReply.data(), static_cast<ULONG>(lReply.size()));
        lView.Init(ARP_REPLY, lHost.mMac, lArp.GetEthSrcAddress(), lHost.mIp,
                   lArp.GetARPSrcAddress());
        lReply.resize(std::max<std::size_t>(lView.GetSize(), 60));  // padded to the minimum frame
        mPort->Transmit(lReply.data(), lReply.size());  // queued by the segment
      }
      return;
    }
    UDP lUdp{IP(lFrame)};
    if (!lUdp.IsValid()) return;
    Datagram lDatagram;
    lDatagram.mDestinationMac = lUdp.GetEthDstAddress();
    lDatagram.mSource = lUdp.GetIPSrcAddress();
    lDatagram.mDestination = lUdp.GetIPDstAddress();
    lDatagram.mSourcePort = lUdp.GetUDPSrcPort();
    lDatagram.mDestinationPort = lUdp.GetUDPDstPort();
    lDatagram.mPayload.assign(lUdp.GetUDPData(), lUdp.GetUDPData() + lUdp.GetUDPDataSize());
    std::lock_guard lLock(mLock);
    mDatagrams.push_back(std::move(lDatagram));
    mChanged.notify_all();
  }

  std::vector<Host> mHosts;
  std::unique_ptr<TbEthernetSegment::Port> mPort;
  std::mutex mLock;
  std::condition_variable mChanged;
  std::vector<Datagram> mDatagrams;
};

class EngineDriverFixture : public GrabNicPeerFixture {
 protected:
  EngineDriverFixture() : GrabNicPeerFixture(tbplatform::ClockMode::VirtualAuto) {}

  void TearDown() override {
    // Time moves by itself again, so the engine thread sees the stop between two waits.
    tbplatform::Clock::SetMode(tbplatform::ClockMode::VirtualAuto);
    mEngine.reset();
    GrabNicPeerFixture::TearDown();
  }

  // From here time moves only when the test moves it: nothing runs out of time while the
  // test holds something back.
  static void HoldTime() { tbplatform::Clock::SetMode(tbplatform::ClockMode::Virtual); }
  // While time is held: aCount datagrams to aPort, time moving a millisecond at a time (the
  // driver's poll passes) until they are there or a bound is reached.
  std::vector<Datagram> WaitMovingTime(USHORT aPort, std::size_t aCount) {
    std::vector<Datagram> lGot;
    for (int i = 0; i < 30000 && lGot.size() < aCount; ++i) {
      std::vector<Datagram> lMore = mHosts.Wait(aPort, aCount - lGot.size(), std::chrono::milliseconds(1));
      lGot.insert(lGot.end(), lMore.begin(), lMore.end());
      if (lGot.size() < aCount) tbplatform::Clock::Advance(tbplatform::kMillisecond);
    }
    return lGot;
  }

  // A request from host aHost and the answers it gets on its port.
  std::vector<Datagram> Ask(std::size_t aHost, USHORT aEnginePort,
                            const std::vector<UCHAR>& aRequest, std::size_t aAnswers = 1,
                            USHORT aHostPort = 5000) {
    mHosts.Send(aHost, aHostPort, aEnginePort, aRequest);
    return mHosts.Wait(aHostPort, aAnswers);
  }

  // The engine's last error and the adapter's counts, for a failure's message.
  std::string Diagnose() {
    TbErrorInfo lError;
    if (mEngine) mEngine->GetErrorInfo(&lError);
    const TbNic8254xStatistics lNic = mRig.mNic.Statistics();
    return std::string("engine: ") + lError.mMessage + " (" + std::to_string(lError.mCode) + ", " +
           std::to_string(lError.mSystemError) + "); adapter sent " + std::to_string(lNic.mTransmitted) +
           ", dropped " + std::to_string(lNic.mTransmitDropped) + ", received " +
           std::to_string(lNic.mReceived) + ", filtered " + std::to_string(lNic.mFiltered) + ", missed " +
           std::to_string(lNic.mMissed) + ", interrupts " + std::to_string(lNic.mInterrupts);
  }

  HostPeer mHosts{mSegment, {{kHostMac, kHostIp}, {kOtherMac, kOtherIp}}};
  std::unique_ptr<TbEngineDriver> mEngine = std::make_unique<TbEngineDriver>();
};

}  // namespace
