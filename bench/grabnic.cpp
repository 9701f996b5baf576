// Frames/s, MB/s and CPU per GB of images received by GrabNic into the caller's memory: a peer
// on the in-process wire plays the device (image stream on channel 0, resend requests
// answered), the controller model takes the frames and the driver's receivers place them in
// the buffers of IOCTL_READ_DATA requests, at 1440 and 8128-byte packets with 0 % and 1 %
// loss (of the device's first sends), on the in-process wire and (as root) over AF_PACKET on
// a veth pair. The CPU figure is the whole process's, the device's pacing loop included. The device sends at Gigabit line rate (each frame's wire time with preamble, FCS and
// gap, 24 bytes more than the frame); one image is in flight at a time, so a frame lost on the
// wire is always resent.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
#include "UDP.h"
#include "Win32Clock.h"
#include "Win32DeviceIo.h"
#include "Win32Error.h"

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

double CpuSeconds() {
  rusage lUsage{};
  getrusage(RUSAGE_SELF, &lUsage);
  return static_cast<double>(lUsage.ru_utime.tv_sec + lUsage.ru_stime.tv_sec) +
         static_cast<double>(lUsage.ru_utime.tv_usec + lUsage.ru_stime.tv_usec) / 1e6;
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

void Measure(const char* aWire, TbWirePort& aAdapterPort, TbWirePort& aDevicePort, ULONG aPacketSize, double aLoss,
             ULONG aRxBuffers) {
  Ethernet::EthAddress lAdapterMac;
  std::memcpy(lAdapterMac.mBytes, kAdapterMac.data(), 6);
  KRegistryKey(GrabNicParameterKey(lAdapterMac), true).WriteValue("RxBufferQty", aRxBuffers);
  GrabNicHost lHost;
  std::string lMessage;
  if (lHost.Attach(&aAdapterPort, kAdapterMac, lMessage) != TB_STATUS_SUCCESS) {
    std::printf("grabnic: %s\n", lMessage.c_str());
    return;
  }
  ImageFrames lImage(aPacketSize);
  std::atomic<ULONG> lResent{0};
  TbWirePort* lDevice = &aDevicePort;
  lDevice->SetReceiver([&](const std::uint8_t* aFrame, std::size_t aLength) {
    UDP lView(IP(Ethernet(const_cast<UCHAR*>(aFrame), static_cast<ULONG>(aLength), true)));
    ResendRequest lRequest{};
    if (!lView.IsValid() || lView.GetUDPDstPort() != 20202 ||
        !TbReadResendRequest(lView.GetUDPData(), lView.GetUDPDataSize(), lRequest) ||
        lRequest.mPacketID >= lImage.mFrames.size())
      return;
    std::vector<UCHAR> lFrame = lImage.mFrames[lRequest.mPacketID];
    lFrame[42 + 1] |= FLAG_DATA_RESENT;
    lDevice->Transmit(lFrame.data(), lFrame.size());
    ++lResent;
  });

  std::vector<std::string> lPaths = tbplatform::GetDeviceNamespace()->ListInterfaces(GUID_GRABNIC_DEVICE_INTERFACE);
  HANDLE lHandle = CreateFile(lPaths.at(0).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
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

  std::vector<UCHAR> lMemory(DRIVER_SHARED_MEMORY_SIZE + kImageSize + 4096);
  IoctlReadDataInput lRead{0, 0, 0, 0, 0};
  ULONG lGood = 0, lFailed = 0;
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
      while (tbplatform::Clock::Now() < lNextSend) {
      }
      // Seeded loss of the device's first sends; resent packets always arrive.
      lRandom = lRandom * 1103515245u + 12345u;
      if (static_cast<double>((lRandom >> 8) & 0xFFFF) >= aLoss * 65536.0) lDevice->Transmit(lPacket.data(), lPacket.size());
      lNextSend = std::max(lNextSend, tbplatform::Clock::Now() - kSlack) +
                  static_cast<tbplatform::Nanoseconds>(lPacket.size() + kWireOverhead) * kNsPerByte;
    }
    if (GetOverlappedResult(lHandle, &lOverlapped, &lBytes, TRUE) && lBytes == kImageSize) {
      ++lGood;
    } else {
      ++lFailed;
    }
  }
  const double lSeconds = static_cast<double>(tbplatform::Clock::Now() - lStart) / 1e9;
  const double lCpu = CpuSeconds() - lCpuStart;
  const double lGigabytes = static_cast<double>(lGood) * kImageSize / 1e9;
  std::printf("%-10s  rx ring %4lu  packet %5lu  loss %2.0f %%  %7.1f frames/s  %7.1f MB/s  cpu %5.2f s/GB  lost frames %lu  resent %lu\n",
              aWire, static_cast<unsigned long>(aRxBuffers), static_cast<unsigned long>(aPacketSize), aLoss * 100, lGood / lSeconds,
              lGood * static_cast<double>(kImageSize) / 1e6 / lSeconds, lGigabytes > 0 ? lCpu / lGigabytes : 0.0,
              static_cast<unsigned long>(lFailed), static_cast<unsigned long>(lResent.load()));
  CloseHandle(lHandle);
  lDevice->SetReceiver(nullptr);
}

void MeasureAll(const char* aWire, TbWirePort& aAdapterPort, TbWirePort& aDevicePort) {
  for (ULONG lRing : {256u, 1024u}) {
    for (ULONG lPacket : {1440u, 8128u}) {
      for (double lLoss : {0.0, 0.01}) Measure(aWire, aAdapterPort, aDevicePort, lPacket, lLoss, lRing);
    }
  }
}

}  // namespace

int main() {
  const std::string lRegistry = "/tmp/grabnic-bench-" + std::to_string(getpid()) + ".reg";
  tbkernel::SetRegistryLocation(lRegistry);
  {
    TbEthernetSegment lSegment;
    auto lAdapterPort = lSegment.CreatePort();
    auto lDevicePort = lSegment.CreatePort();
    MeasureAll("in-process", *lAdapterPort, *lDevicePort);
  }
  if (TbVethNamespace::CanCreate()) {
    const std::string lTag = std::to_string(getpid() % 100000);
    const std::string lOne = "tbga" + lTag, lTwo = "tbgb" + lTag;
    bool lMade = TbVethNamespace::Run({"ip", "link", "add", lOne, "mtu", "9000", "type", "veth", "peer", "name", lTwo,
                                       "mtu", "9000"}) == 0;
    for (const std::string& lEnd : {lOne, lTwo}) {
      lMade = lMade && TbVethNamespace::Run({"sysctl", "-q", "-w", "net.ipv6.conf." + lEnd + ".disable_ipv6=1"}) == 0 &&
              TbVethNamespace::Run({"ip", "link", "set", lEnd, "up"}) == 0;
    }
    TbPacketSocketPort lAdapterPort, lDevicePort;
    if (lMade && lAdapterPort.Open(lOne) && lDevicePort.Open(lTwo)) {
      for (int i = 0; i < 200 && !(lAdapterPort.IsLinkUp() && lDevicePort.IsLinkUp()); ++i)
        tbplatform::Clock::SleepFor(10 * tbplatform::kMillisecond);
      MeasureAll("af_packet", lAdapterPort, lDevicePort);
    } else {
      std::printf("af_packet   skipped: the veth pair could not be set up\n");
    }
    lAdapterPort.Close();
    lDevicePort.Close();
    TbVethNamespace::Run({"ip", "link", "del", lOne});
  } else {
    std::printf("af_packet   skipped: needs root to create a veth pair\n");
  }
  tbkernel::SetRegistryLocation("");
  std::remove(lRegistry.c_str());
  std::printf("the UDP link beside it: not measured by this program yet (bench/stream measures it alone)\n");
  return 0;
}
