// Frames/s, MB/s and receiving CPU per GB of images from the device, side by side for the
// three ways a PC takes them: the UDP link (TbDevice in MODE_UDP, the device stand-in in a
// child process over loopback), GrabNic and the filter driver VidletFilter. For the two
// drivers a peer plays the device (image stream on channel 0, resend requests answered): the
// frames reach GrabNic through the controller model, or the filter bound to the same port,
// whose receivers place them in the buffers of IOCTL_READ_DATA requests; on the in-process
// wire and (as root) over AF_PACKET on a veth pair. Each case runs at 1440 and 8128-byte
// packets with 0 % and 1 % loss (of the device's first sends). The device sends at Gigabit
// line rate (each frame's wire time with preamble, FCS and gap, 24 bytes more than the frame);
// one image is in flight at a time, so a frame lost on the wire is always resent. The drivers'
// receiving CPU is the whole process's less the device's pacing wait; it still holds the
// device's sends (on the in-process wire the delivery to the receiver runs inside them).
//
// With loss, the drivers run with three sets of time-outs: their defaults, those Capture Bench
// writes (first packet 2000 ms, between packets 100, request 10000) and the same with the
// packet time-out 0, which the receiver computes from the request time-out and the image size
// (the filter takes only the first-packet and request words; its receivers keep the default
// packet time-out, and look at their time-outs once a second). Each row prints the packet
// time-out in force and the longest any frame waited after the
// device's last send of it (a frame whose last packet was lost waits for the packet time-out,
// then asks for it again), and how many frames waited longer than that time-out.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FilterBinding.h"
#include "GrabNicHost.h"
#include "GrabNicParameters.h"
#include "KRegistryKey.h"
#include "ImageStreamGenerator.h"
#include "TbByteOrder.h"
#include "TbDriverControl.h"
#include "TbDriverRecords.h"
#include "TbEthernetSegment.h"
#include "TbPacketSocketPort.h"
#include "TbVethNamespace.h"
#include "TbStreamRecords.h"
#include "ThreadCpu.h"
#include "UDP.h"
#include "UdpLinkRun.h"
#include "Win32Clock.h"
#include "Win32DeviceIo.h"
#include "Win32Error.h"
#include "DataReceiver.h"

namespace {

const std::array<UCHAR, 6> kAdapterMac = {0x00, 0x0A, 0x1B, 0x00, 0x00, 0x01};
const Ethernet::EthAddress kDeviceMac{{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}};
const IP::IPAddress kDeviceIp{{192, 168, 2, 20}};
const IP::IPAddress kAdapterIp{{192, 168, 2, 1}};
constexpr ULONG kImageSize = 1 << 20;
constexpr ULONG kFrames = 300;
constexpr std::size_t kWireOverhead = 24;               // preamble, FCS, inter-frame gap
constexpr tbplatform::Nanoseconds kNsPerByte = 8;       // 1 Gbit/s
constexpr tbplatform::Nanoseconds kSlack = 100000;      // a late sender catches up at most 100 us

using udplinkrun::CpuSeconds;

// The time-outs the driver is given (IOCTL_SET_TIMEOUT), or none: its defaults.
struct Timeouts {
  const char* mName;
  bool mSet;
  LONG mFirstPacket, mPacket, mRequest;
};
const Timeouts kDriverDefaults{"defaults", false, 0, 0, 0};
const Timeouts kCaptureBench{"capture bench", true, 2000, 100, 10000};
const Timeouts kComputed{"computed", true, 2000, 0, 10000};

// The packet time-out a receiver uses for an image of aSize bytes with aTimeouts. The filter
// takes only the first-packet and request words: its receivers keep the default.
ULONG PacketTimeoutInForce(bool aFilter, const Timeouts& aTimeouts, ULONG aSize) {
  DataReceiver lReceiver(0);
  if (!aTimeouts.mSet || aFilter) return DataReceiver::DEFAULT_PACKET_TIMEOUT;
  if (aTimeouts.mPacket != 0) return static_cast<ULONG>(aTimeouts.mPacket);
  lReceiver.SetRequestTimeout(static_cast<ULONG>(aTimeouts.mRequest));
  return lReceiver.ComputePacketTimeout(aSize);
}

// The receiving side the device's frames go to.
enum class Path { GRABNIC, FILTER };

void PrintRow(const char* aPath, const char* aWire, ULONG aPacketSize, double aLoss, double aFrames, double aSeconds,
              double aCpu, ULONG aFailed, const std::string& aNote) {
  const double lGigabytes = aFrames * kImageSize / 1e9;
  std::printf("%-8s %-11s packet %5lu  loss %2.0f %%  %7.1f frames/s  %7.1f MB/s  cpu %6.3f s/GB  lost frames %lu  %s\n",
              aPath, aWire, static_cast<unsigned long>(aPacketSize), aLoss * 100, aFrames / aSeconds,
              aFrames * kImageSize / 1e6 / aSeconds, lGigabytes > 0 ? aCpu / lGigabytes : 0.0,
              static_cast<unsigned long>(aFailed), aNote.c_str());
  std::fflush(stdout);
}

// The device's frames of one image; block ID and trailer image ID patched per image.
struct ImageFrames {
  ImageFrames(ULONG aPacketSize) : mStream(kImageSize, aPacketSize, 1) {
    Ethernet::EthAddress lAdapter;
    std::memcpy(lAdapter.mBytes, kAdapterMac.data(), 6);
    for (const auto& lPacket : mStream.mPackets) {
      std::vector<UCHAR> lFrame(42 + lPacket.size());
      UDP lView(lFrame.data(), static_cast<ULONG>(lFrame.size()));
      lView.Init(kDeviceMac, lAdapter, kDeviceIp, kAdapterIp, 20202, 7, static_cast<ULONG>(lPacket.size()));
      std::memcpy(lView.GetUDPData(), lPacket.data(), lPacket.size());
      mFrames.push_back(std::move(lFrame));
    }
  }
  void SetBlock(ULONG aBlock) {
    for (auto& lFrame : mFrames) TbPutLE32(lFrame.data() + 42 + 6, aBlock);
    auto& lLast = mFrames.back();
    TbPutLE16(lLast.data() + lLast.size() - IMAGE_TRAILER_SIZE + 6, static_cast<USHORT>(aBlock));
  }
  ImageStreamGenerator mStream;
  std::vector<std::vector<UCHAR>> mFrames;
};

// GrabNic with aRxBuffers receive descriptors, or the filter (aRxBuffers unused).
void Measure(Path aPath, const char* aWire, TbWirePort& aAdapterPort, TbWirePort& aDevicePort, ULONG aPacketSize,
             double aLoss, ULONG aRxBuffers, const Timeouts& aTimeouts = kDriverDefaults) {
  Ethernet::EthAddress lAdapterMac;
  std::memcpy(lAdapterMac.mBytes, kAdapterMac.data(), 6);
  GrabNicHost lHost;
  vidletfilter::Binding lBinding;
  std::string lPath;
  if (aPath == Path::GRABNIC) {
    KRegistryKey(GrabNicParameterKey(lAdapterMac), true).WriteValue("RxBufferQty", aRxBuffers);
    std::string lMessage;
    if (lHost.Attach(&aAdapterPort, kAdapterMac, lMessage) != TB_STATUS_SUCCESS) {
      std::printf("grabnic: %s\n", lMessage.c_str());
      return;
    }
    lPath = tbplatform::GetDeviceNamespace()->ListInterfaces(GUID_GRABNIC_DEVICE_INTERFACE).at(0);
  } else {
    // Frames the filter leaves go to a stack that is not there.
    if (lBinding.Bind(aAdapterPort, [](const UCHAR*, ULONG) {}) != NDIS_STATUS_SUCCESS) {
      std::printf("filter: the binding failed\n");
      return;
    }
    lBinding.GetAdapter().GetDevice()->GetEngine().SetLocalMac(lAdapterMac);
    // One datagram of the stack to the device teaches the filter the adapter's address.
    std::vector<UCHAR> lOut(42 + 2);
    UDP(lOut.data(), static_cast<ULONG>(lOut.size())).Init(lAdapterMac, kDeviceMac, kAdapterIp, kDeviceIp, 5000, 20200, 2);
    lBinding.Send(lOut.data(), static_cast<ULONG>(lOut.size()));
    char lName[32];
    std::snprintf(lName, sizeof(lName), TB_FILTER_USER_NAME_FORMAT,
                  static_cast<int>(lBinding.GetAdapter().GetDevice()->GetUnit()));
    lPath = lName;
  }
  ImageFrames lImage(aPacketSize);
  // The device answers resend requests from its own sending loop, as a device does.
  std::mutex lAskedLock;
  std::vector<ULONG> lAsked;
  ULONG lResent = 0;
  TbWirePort* lDevice = &aDevicePort;
  lDevice->SetReceiver([&](const std::uint8_t* aFrame, std::size_t aLength) {
    UDP lView(IP(Ethernet(const_cast<UCHAR*>(aFrame), static_cast<ULONG>(aLength), true)));
    ResendRequest lRequest{};
    if (!lView.IsValid() || lView.GetUDPDstPort() != 20202 ||
        !TbReadResendRequest(lView.GetUDPData(), lView.GetUDPDataSize(), lRequest) ||
        lRequest.mPacketID >= lImage.mFrames.size())
      return;
    std::lock_guard<std::mutex> lGuard(lAskedLock);
    lAsked.push_back(lRequest.mPacketID);
  });
  std::vector<ULONG> lAnswering;
  auto lAnswerResends = [&] {
    {
      std::lock_guard<std::mutex> lGuard(lAskedLock);
      lAnswering.swap(lAsked);
    }
    for (ULONG lPacketID : lAnswering) {
      std::vector<UCHAR> lFrame = lImage.mFrames[lPacketID];
      lFrame[42 + 1] |= FLAG_DATA_RESENT;
      lDevice->Transmit(lFrame.data(), lFrame.size());
      ++lResent;
    }
    lAnswering.clear();
  };

  HANDLE lHandle = CreateFile(lPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  IoctlConnectInput lConnect{};
  std::memcpy(lConnect.mEthAddress, kDeviceMac.mBytes, 6);
  lConnect.mEthAddressState = IOCTL_CONNECT_ETH_GIVEN;
  std::memcpy(lConnect.mIPAddress, kDeviceIp.mBytes, 4);
  lConnect.mIPAddressState = IOCTL_CONNECT_IP_GIVEN;
  lConnect.mJoinGroup = 1;
  DWORD lBytes = 0;
  IoctlConnectOutput lShared{};
  DeviceIoControl(lHandle, IOCTL_CONNECT, &lConnect, sizeof(lConnect), &lShared, sizeof(lShared), &lBytes, nullptr);
  DeviceIoControl(lHandle, IOCTL_RESET_ACK, nullptr, 0, nullptr, 0, &lBytes, nullptr);
  if (aTimeouts.mSet) {
    IoctlSetTimeoutInput lTimeouts{IOCTL_TIMEOUT_UNCHANGED, aTimeouts.mFirstPacket, aTimeouts.mPacket, aTimeouts.mRequest,
                                   IOCTL_TIMEOUT_UNCHANGED};
    if (!DeviceIoControl(lHandle, IOCTL_SET_TIMEOUT, &lTimeouts, sizeof(lTimeouts), nullptr, 0, &lBytes, nullptr)) {
      std::printf("%s: the time-outs were refused\n", aTimeouts.mName);
    }
  }

  std::vector<UCHAR> lMemory(DRIVER_SHARED_MEMORY_SIZE + kImageSize + 4096);
  IoctlReadDataInput lRead{0, 0, 0, 0, 0};
  ULONG lGood = 0, lFailed = 0;
  // The size the receiver's computed time-outs go by: the buffer behind the status block.
  const ULONG lPacketTimeout =
      PacketTimeoutInForce(aPath == Path::FILTER, aTimeouts, static_cast<ULONG>(lMemory.size() - DRIVER_SHARED_MEMORY_SIZE));
  tbplatform::Nanoseconds lLongestWait = 0;
  ULONG lLongestFrame = 0, lOverTimeout = 0;
  double lPacing = 0;  // the device's CPU time waiting for its next send
  const double lCpuStart = CpuSeconds();
  const tbplatform::Nanoseconds lStart = tbplatform::Clock::Now();
  tbplatform::Nanoseconds lNextSend = lStart;
  std::uint32_t lRandom = 7;
  for (ULONG lFrame = 0; lFrame < kFrames; ++lFrame) {
    OVERLAPPED lOverlapped{};
    DeviceIoControl(lHandle, IOCTL_READ_DATA, &lRead, sizeof(lRead), lMemory.data(),
                    static_cast<DWORD>(lMemory.size()), &lBytes, &lOverlapped);
    lImage.SetBlock(lFrame + 1);
    for (const auto& lPacket : lImage.mFrames) {
      lAnswerResends();
      const double lWaitStart = ThreadCpuSeconds();
      while (tbplatform::Clock::Now() < lNextSend) {
      }
      lPacing += ThreadCpuSeconds() - lWaitStart;
      // Seeded loss of the device's first sends; resent packets always arrive.
      lRandom = lRandom * 1103515245u + 12345u;
      if (static_cast<double>((lRandom >> 8) & 0xFFFF) >= aLoss * 65536.0) lDevice->Transmit(lPacket.data(), lPacket.size());
      lNextSend = std::max(lNextSend, tbplatform::Clock::Now() - kSlack) +
                  static_cast<tbplatform::Nanoseconds>(lPacket.size() + kWireOverhead) * kNsPerByte;
    }
    // The request's own time-out ends this wait at the latest.
    const tbplatform::Nanoseconds lSentAll = tbplatform::Clock::Now();
    BOOL lDone = FALSE;
    for (;;) {
      lAnswerResends();
      const double lWaitStart = ThreadCpuSeconds();
      lDone = GetOverlappedResult(lHandle, &lOverlapped, &lBytes, FALSE);
      const bool lPending = !lDone && GetLastError() == ERROR_IO_INCOMPLETE;
      lPacing += ThreadCpuSeconds() - lWaitStart;
      if (!lPending) break;
    }
    const tbplatform::Nanoseconds lWaited = tbplatform::Clock::Now() - lSentAll;
    if (lWaited > lLongestWait) {
      lLongestWait = lWaited;
      lLongestFrame = lFrame;
    }
    if (lWaited > static_cast<tbplatform::Nanoseconds>(lPacketTimeout) * tbplatform::kMillisecond) ++lOverTimeout;
    if (lDone && lBytes == kImageSize) {
      ++lGood;
    } else {
      ++lFailed;
    }
  }
  const double lSeconds = static_cast<double>(tbplatform::Clock::Now() - lStart) / 1e9;
  const double lCpu = CpuSeconds() - lCpuStart - lPacing;
  std::string lNote = "resent " + std::to_string(lResent);
  if (aPath == Path::GRABNIC) lNote += ", rx ring " + std::to_string(aRxBuffers);
  char lWaits[160];
  std::snprintf(lWaits, sizeof(lWaits), ", time-outs %s: packet %lu ms, longest wait %.1f ms (frame %lu), %lu over it",
                aTimeouts.mName, static_cast<unsigned long>(lPacketTimeout), static_cast<double>(lLongestWait) / 1e6,
                static_cast<unsigned long>(lLongestFrame), static_cast<unsigned long>(lOverTimeout));
  lNote += lWaits;
  PrintRow(aPath == Path::GRABNIC ? "grabnic" : "filter", aWire, aPacketSize, aLoss, lGood, lSeconds, lCpu, lFailed,
           lNote);
  CloseHandle(lHandle);
  lDevice->SetReceiver(nullptr);
  lBinding.Unbind();
}

// The UDP link at the drivers' image size and line rate: the device stand-in paced at
// 125 MB/s, its 1 MiB image as 1024 lines of 1024 bytes.
void MeasureUdpLink(ULONG aPacketSize, double aLoss, UCHAR aIndex) {
  const udplinkrun::Run lRun{1024, kImageSize / 1024, aPacketSize, aLoss, kFrames, 125000000};
  const udplinkrun::Result lResult = udplinkrun::Measure(lRun, aIndex);
  if (!lResult.mConnected) {
    std::printf("udp      loopback    could not connect to the device\n");
    return;
  }
  const double lGigabytes = lResult.Gigabytes(lRun);
  char lNote[64];
  std::snprintf(lNote, sizeof(lNote), "sender cpu %.3f s/GB", lGigabytes > 0 ? lResult.mSenderCpu / lGigabytes : 0.0);
  PrintRow("udp", "loopback", aPacketSize, aLoss, lResult.mGood, lResult.mSeconds, lResult.mReceiverCpu, lResult.mBad,
           lNote);
}

struct Wire {
  const char* mName;
  TbWirePort* mAdapter;
  TbWirePort* mDevice;
};

}  // namespace

int main() {
  const std::string lRegistry = "/tmp/grabnic-bench-" + std::to_string(getpid()) + ".reg";
  tbkernel::SetRegistryLocation(lRegistry);
  TbEthernetSegment lSegment;
  auto lSegmentAdapter = lSegment.CreatePort();
  auto lSegmentDevice = lSegment.CreatePort();
  std::vector<Wire> lWires = {{"in-process", lSegmentAdapter.get(), lSegmentDevice.get()}};

  const std::string lTag = std::to_string(getpid() % 100000);
  const std::string lOne = "tbga" + lTag, lTwo = "tbgb" + lTag;
  TbPacketSocketPort lAdapterPort, lDevicePort;
  bool lVeth = false;
  if (TbVethNamespace::CanCreate()) {
    lVeth = TbVethNamespace::Run({"ip", "link", "add", lOne, "mtu", "9000", "type", "veth", "peer", "name", lTwo,
                                  "mtu", "9000"}) == 0;
    for (const std::string& lEnd : {lOne, lTwo}) {
      lVeth = lVeth && TbVethNamespace::Run({"sysctl", "-q", "-w", "net.ipv6.conf." + lEnd + ".disable_ipv6=1"}) == 0 &&
              TbVethNamespace::Run({"ip", "link", "set", lEnd, "up"}) == 0;
    }
    if (lVeth && lAdapterPort.Open(lOne) && lDevicePort.Open(lTwo)) {
      for (int i = 0; i < 200 && !(lAdapterPort.IsLinkUp() && lDevicePort.IsLinkUp()); ++i)
        tbplatform::Clock::SleepFor(10 * tbplatform::kMillisecond);
      lWires.push_back({"af_packet", &lAdapterPort, &lDevicePort});
    } else {
      std::printf("af_packet skipped: the veth pair could not be set up\n");
    }
  } else {
    std::printf("af_packet skipped: needs root to create a veth pair\n");
  }

  UCHAR lIndex = 0;
  for (ULONG lPacket : {1440u, 8128u}) {
    for (double lLoss : {0.0, 0.01}) {
      std::printf("\n");
      MeasureUdpLink(lPacket, lLoss, lIndex++);
      for (const Wire& lWire : lWires) {
        for (ULONG lRing : {256u, 1024u})
          Measure(Path::GRABNIC, lWire.mName, *lWire.mAdapter, *lWire.mDevice, lPacket, lLoss, lRing);
        Measure(Path::FILTER, lWire.mName, *lWire.mAdapter, *lWire.mDevice, lPacket, lLoss, 0);
        // A lost last packet waits for the packet time-out: the time-outs a user runs with.
        if (lLoss == 0) continue;
        for (const Timeouts* lTimeouts : {&kCaptureBench, &kComputed}) {
          Measure(Path::GRABNIC, lWire.mName, *lWire.mAdapter, *lWire.mDevice, lPacket, lLoss, 1024, *lTimeouts);
          Measure(Path::FILTER, lWire.mName, *lWire.mAdapter, *lWire.mDevice, lPacket, lLoss, 0, *lTimeouts);
        }
      }
    }
  }

  lAdapterPort.Close();
  lDevicePort.Close();
  if (lVeth) TbVethNamespace::Run({"ip", "link", "del", lOne});
  tbkernel::SetRegistryLocation("");
  std::remove(lRegistry.c_str());
  return 0;
}
