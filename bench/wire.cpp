// Frames/s and MB/s through the controller model's rings: one simulated adapter sends through
// its transmit ring, a second receives into its receive ring, for 64, 1514 and 9014-byte
// frames; first on the in-process segment, then (as root) over AF_PACKET ports on the two
// ends of a veth pair. The receiving ring is emptied on the thread that delivered the frames,
// as the driver's interrupt work does, so no reader spins beside the port. Received frames are
// what count; frames the receiver missed are shown.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "GrabNicTestRig.h"
#include "KernelIrql.h"
#include "TbDriverStatus.h"
#include "TbEthernetSegment.h"
#include "TbPacketSocketPort.h"
#include "TbVethNamespace.h"
#include "Win32Clock.h"

namespace {

constexpr std::size_t kSizes[] = {64, 1514, 9014};
constexpr tbplatform::Nanoseconds kRunTime = 1 * tbplatform::kSecond;
const std::array<UCHAR, 6> kSenderMac = {0x00, 0x0A, 0x1B, 0x00, 0x00, 0x01};
const std::array<UCHAR, 6> kReceiverMac = {0x00, 0x0A, 0x1B, 0x00, 0x00, 0x02};

RingParameters JumboRing() {
  RingParameters lParameters;
  lParameters.mRxBufferQty = 1024;
  lParameters.mRxBufferSize = 16384;
  lParameters.mTxBufferSize = 16384;
  return lParameters;
}

// A port whose receiver, after each frame it delivered, runs aAfter on the same thread.
class DrainingPort : public TbWirePort {
 public:
  DrainingPort(TbWirePort& aInner, std::function<void()> aAfter) : mInner(aInner), mAfter(std::move(aAfter)) {}
  bool Transmit(const std::uint8_t* aFrame, std::size_t aLength) override { return mInner.Transmit(aFrame, aLength); }
  bool IsLinkUp() const override { return mInner.IsLinkUp(); }
  void SetReceiver(Receiver aReceiver) override {
    if (!aReceiver) {
      mInner.SetReceiver(nullptr);
      return;
    }
    mInner.SetReceiver([this, lReceiver = std::move(aReceiver)](const std::uint8_t* aFrame, std::size_t aLength) {
      lReceiver(aFrame, aLength);
      mAfter();
    });
  }

 private:
  TbWirePort& mInner;
  std::function<void()> mAfter;
};

void Measure(const char* aWire, TbWirePort& aSenderPort, TbWirePort& aReceiverPort) {
  for (std::size_t lSize : kSizes) {
    std::atomic<std::uint64_t> lReceived{0}, lBytes{0};
    std::atomic<GrabNicTestRig*> lReceiving{nullptr};  // set once the rig is built
    DrainingPort lDraining(aReceiverPort, [&] {
      GrabNicTestRig* lRig = lReceiving.load(std::memory_order_acquire);
      if (lRig == nullptr) return;
      tbkernel::DispatchLevelScope lDispatch;
      for (const UCHAR* lBuffer = lRig->mRing.LockRxBuffer(); lBuffer != nullptr; lBuffer = lRig->mRing.LockRxBuffer()) {
        lBytes.fetch_add(lRig->mRing.GetRxLength(), std::memory_order_relaxed);
        lReceived.fetch_add(1, std::memory_order_relaxed);
        lRig->mRing.ReleaseRxBuffer();
      }
    });
    GrabNicTestRig lSender(&aSenderPort, kSenderMac, JumboRing());
    GrabNicTestRig lReceiver(&lDraining, kReceiverMac, JumboRing());
    lReceiving.store(&lReceiver, std::memory_order_release);
    std::vector<UCHAR> lFrame(lSize, 0x5A);
    std::memcpy(lFrame.data(), kReceiverMac.data(), 6);
    std::memcpy(lFrame.data() + 6, kSenderMac.data(), 6);
    lFrame[12] = 0x88;
    lFrame[13] = 0xB5;  // local experimental EtherType

    std::uint64_t lSent = 0, lRefused = 0;
    tbplatform::Nanoseconds lStart = tbplatform::Clock::Now();
    while (tbplatform::Clock::Now() - lStart < kRunTime) {
      for (int i = 0; i < 64; ++i) {
        ULONG lStatus = lSender.Send(lFrame);
        if (lStatus == TB_STATUS_SUCCESS)
          ++lSent;
        else
          ++lRefused;
      }
    }
    tbplatform::Nanoseconds lSending = tbplatform::Clock::Now() - lStart;
    // Frames still on their way (AF_PACKET) get a moment to arrive.
    tbplatform::Clock::SleepFor(100 * tbplatform::kMillisecond);
    double lSeconds = static_cast<double>(lSending) / 1e9;
    TbNic8254xStatistics lStatistics = lReceiver.mNic.Statistics();
    std::printf(
        "%-10s %5zu bytes: %10.0f frames/s %8.1f MB/s received  (sent %llu, refused %llu, missed "
        "%llu)\n",
        aWire, lSize, static_cast<double>(lReceived.load()) / lSeconds,
        static_cast<double>(lBytes.load()) / 1e6 / lSeconds, static_cast<unsigned long long>(lSent),
        static_cast<unsigned long long>(lRefused),
        static_cast<unsigned long long>(lStatistics.mMissed));
  }
}

}  // namespace

int main() {
  {
    TbEthernetSegment lSegment;
    auto lA = lSegment.CreatePort();
    auto lB = lSegment.CreatePort();
    Measure("in-process", *lA, *lB);
  }
  if (!TbVethNamespace::CanCreate()) {
    std::printf("af_packet  skipped: needs root to create a veth pair\n");
    return 0;
  }
  std::string lTag = std::to_string(getpid() % 100000);
  std::string lOne = "tbwa" + lTag, lTwo = "tbwb" + lTag;
  bool lMade = TbVethNamespace::Run({"ip", "link", "add", lOne, "mtu", "9000", "type", "veth",
                                     "peer", "name", lTwo, "mtu", "9000"}) == 0;
  for (const std::string& lEnd : {lOne, lTwo}) {
    lMade = lMade &&
            TbVethNamespace::Run(
                {"sysctl", "-q", "-w", "net.ipv6.conf." + lEnd + ".disable_ipv6=1"}) == 0 &&
            TbVethNamespace::Run({"ip", "link", "set", lEnd, "up"}) == 0;
  }
  TbPacketSocketPort lPortOne, lPortTwo;
  if (lMade && lPortOne.Open(lOne) && lPortTwo.Open(lTwo)) {
    for (int i = 0; i < 200 && !(lPortOne.IsLinkUp() && lPortTwo.IsLinkUp()); ++i) {
      tbplatform::Clock::SleepFor(10 * tbplatform::kMillisecond);
    }
    Measure("af_packet", lPortOne, lPortTwo);
  } else {
    std::printf("af_packet  skipped: the veth pair could not be set up\n");
  }
  lPortOne.Close();
  lPortTwo.Close();
  TbVethNamespace::Run({"ip", "link", "del", lOne});
  return 0;
}
