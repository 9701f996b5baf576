// The filter driver from both of its sides: control requests of a handle (any code, input and
// output of any size), frames from the wire whole or as header, look-ahead and the rest fetched
// on demand, frames the stack sends, and datagrams built as the device sends them. Every
// request completes once its handle closes, and none writes beyond its output.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "FilterAdapter.h"
#include "FilterDriver.h"
#include "TbDriverControl.h"
#include "TbDriverRecords.h"
#include "TbDriverRequests.h"
#include "TbDriverStatus.h"
#include "UDP.h"

namespace {

// Decodes the input into a run of operations on one adapter that lives as long as the process.
// Filter::Call turns a control request or read into an IRP and keeps a Request for it, while
// frames go straight to OnReceive or OnSend. Adapter state carries over from one input to the
// next; the handle and the request list belong to a single run. Buffered output is checked for
// overruns as its IRP completes, direct output after cleanup and close.
constexpr UCHAR kGuard = 0xA5;
const Ethernet::EthAddress kLocalMac{{0x02, 0x00, 0x5E, 0x10, 0x20, 1}};
const Ethernet::EthAddress kDeviceMac{{0x02, 0x00, 0x5E, 0x10, 0x20, 50}};
const IP::IPAddress kLocalIp{{192, 168, 7, 1}};
const IP::IPAddress kDeviceIp{{192, 168, 7, 50}};

// Shared by the completion callback and Filter::mRequests, so the result and the direct memory
// outlive the IRP.
struct Request {
  bool mCompleted = false;
  std::vector<UCHAR> mDirect;  // the caller's memory of a direct request, guard behind
  // Bytes in front of the guard. A buffered request uses one buffer for input and output, so the
  // larger counts: input 10 and output 4 give 10, with the guard at 10 to 25.
  ULONG mOutputLength = 0;
};

struct Filter {
  Filter() {
    mAdapter.SetUpper([](const UCHAR*, ULONG) {});
    mAdapter.SetLower([](const UCHAR*, ULONG) {});
    if (mAdapter.OnInitialize(NdisMedium802_3, vidletfilter::GetDriverObject()) != NDIS_STATUS_SUCCESS) std::abort();
  }
  std::vector<UCHAR> Datagram(USHORT aSourcePort, USHORT aDestinationPort, const UCHAR* aPayload, ULONG aSize) {
    std::vector<UCHAR> lFrame(ETH_HEADER_SIZE + IP_HEADER_SIZE + UDP_HEADER_SIZE + aSize);
    UDP lDatagram(lFrame.data(), static_cast<ULONG>(lFrame.size()));
    lDatagram.Init(kDeviceMac, kLocalMac, kDeviceIp, kLocalIp, aSourcePort, aDestinationPort, aSize);
    if (aSize > 0) std::memcpy(lDatagram.GetUDPData(), aPayload, aSize);
    lFrame.resize(lDatagram.GetUDPHeaderSize() + aSize);
    return lFrame;
  }
  void Call(FILE_OBJECT* aFile, UCHAR aMajor, ULONG aCode, std::vector<UCHAR> aInput, ULONG aOutput) {
    auto lRequest = std::make_shared<Request>();
    auto* lIrp = new IRP;
    lIrp->mStack.MajorFunction = aMajor;
    lIrp->mStack.FileObject = aFile;
    lIrp->mStack.Parameters.DeviceIoControl.IoControlCode = aCode;
    lIrp->mStack.Parameters.DeviceIoControl.InputBufferLength = static_cast<ULONG>(aInput.size());
    lIrp->mStack.Parameters.DeviceIoControl.OutputBufferLength = aOutput;
    if (aMajor == IRP_MJ_READ) lIrp->mStack.Parameters.Read.Length = aOutput;
    // Reads and METHOD_OUT_DIRECT codes get output memory apart from the input; the rest,
    // including create, cleanup and close with code 0, take the buffered path.
    const bool lDirect = aMajor == IRP_MJ_READ || IoGetMethodFromCtlCode(aCode) == METHOD_OUT_DIRECT;
    lIrp->mSystemBuffer = aInput;
    if (!lDirect) lIrp->mSystemBuffer.resize(std::max<std::size_t>(aInput.size(), aOutput) + 16, kGuard);
    lIrp->AssociatedIrp.SystemBuffer = lIrp->mSystemBuffer.empty() ? nullptr : lIrp->mSystemBuffer.data();
    lRequest->mOutputLength = lDirect ? aOutput : static_cast<ULONG>(lIrp->mSystemBuffer.size() - 16);
    if (lDirect && aOutput > 0) {
      lRequest->mDirect.assign(aOutput + 16, kGuard);
      lIrp->UserBuffer = lRequest->mDirect.data();
    }
    // May run inside Dispatch or later. The system buffer goes away with the IRP, so its guard
    // must be checked before the delete.
    lIrp->mOnComplete = [lRequest, lDirect](IRP* aIrp) {
      lRequest->mCompleted = true;
      if (!lDirect) {
        for (std::size_t i = lRequest->mOutputLength; i < aIrp->mSystemBuffer.size(); ++i) {
          if (aIrp->mSystemBuffer[i] != kGuard) std::abort();
        }
      }
      delete aIrp;
    };
    mAdapter.GetDevice()->Dispatch(lIrp);
    // The IRP may already be deleted here, so only the Request is touched.
    mRequests.push_back(lRequest);
  }
  vidletfilter::Adapter mAdapter;
  std::vector<std::shared_ptr<Request>> mRequests;
};

// Reads little-endian and moves aAt along: bytes 34 12 (hex) give 0x1234. At the end of the input
// it uses what is left, so no bytes give 0.
ULONG Take(const std::uint8_t*& aAt, const std::uint8_t* aEnd, std::size_t aBytes) {
  ULONG lValue = 0;
  for (std::size_t i = 0; i < aBytes && aAt < aEnd; ++i) lValue |= static_cast<ULONG>(*aAt++) << (8 * i);
  return lValue;
}

// Clips the count to the bytes left and advances aAt by the clipped count.
std::vector<UCHAR> Bytes(const std::uint8_t*& aAt, const std::uint8_t* aEnd, std::size_t aCount) {
  aCount = std::min<std::size_t>(aCount, static_cast<std::size_t>(aEnd - aAt));
  std::vector<UCHAR> lBytes(aAt, aAt + aCount);
  aAt += aCount;
  return lBytes;
}

}  // namespace

// [mode: odd learns the adapter and connects the handle] then operations of [kind] and their
// fields (see the cases).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  static Filter* sFilter = new Filter;
  if (aSize == 0) return 0;
  // Requests point at this local object, so they must all be finished before the function returns.
  FILE_OBJECT lFile;
  sFilter->Call(&lFile, IRP_MJ_CREATE, 0, {}, 0);
  if ((aData[0] & 1) != 0) {
    // The stack's first frame to the device teaches the adapter its own addresses.
    std::vector<UCHAR> lLearn(ETH_HEADER_SIZE + IP_HEADER_SIZE + UDP_HEADER_SIZE + 2);
    UDP lSent(lLearn.data(), static_cast<ULONG>(lLearn.size()));
    // Source comes before destination, so this is the direction of Datagram reversed.
    lSent.Init(kLocalMac, kDeviceMac, kLocalIp, kDeviceIp, 5000, 20200, 2);
    sFilter->mAdapter.OnSend(lLearn.data(), static_cast<ULONG>(lLearn.size()));
    IoctlConnectInput lConnect{};
    std::memcpy(lConnect.mEthAddress, kDeviceMac.mBytes, 6);
    lConnect.mEthAddressState = IOCTL_CONNECT_ETH_GIVEN;
    std::memcpy(lConnect.mIPAddress, kDeviceIp.mBytes, 4);
    lConnect.mIPAddressState = IOCTL_CONNECT_IP_GIVEN;
    std::vector<UCHAR> lInput(sizeof(lConnect));
    std::memcpy(lInput.data(), &lConnect, sizeof(lConnect));
    sFilter->Call(&lFile, IRP_MJ_DEVICE_CONTROL, IOCTL_CONNECT, lInput, 0);
  }
  const std::uint8_t* lAt = aData + 1;
  const std::uint8_t* const lEnd = aData + aSize;
  constexpr std::size_t kCodes = sizeof(TB_CONTROL_REQUESTS) / sizeof(TB_CONTROL_REQUESTS[0]);
  for (int lOperations = 0; lAt < lEnd && lOperations < 32; ++lOperations) {
    switch (Take(lAt, lEnd, 1) % 6) {
      case 0: {  // [code index] [input length] [output length, 2] [input]
        const ULONG lPick = Take(lAt, lEnd, 1);
        const ULONG lCode = lPick < kCodes ? TB_CONTROL_REQUESTS[lPick].mCode : TbControlCode(0x800 + lPick);
        // Each field is taken in its own statement, because Take moves lAt and the evaluation
        // order of call arguments is unspecified.
        const ULONG lInput = Take(lAt, lEnd, 1) * 2;
        const ULONG lOutput = Take(lAt, lEnd, 2) % 20000;
        sFilter->Call(&lFile, IRP_MJ_DEVICE_CONTROL, lCode, Bytes(lAt, lEnd, lInput), lOutput);
        break;
      }
      case 1: {  // a read: [length, 2]
        sFilter->Call(&lFile, IRP_MJ_READ, 0, {}, Take(lAt, lEnd, 2));
        break;
      }
      case 2: {  // a whole frame from the wire: [length, 2] [bytes]
        // The inner Take finishes before the body of Bytes runs, and lAt is passed by reference,
        // so the frame starts behind its length field.
        std::vector<UCHAR> lFrame = Bytes(lAt, lEnd, Take(lAt, lEnd, 2));
        sFilter->mAdapter.OnReceive(lFrame.data(), static_cast<ULONG>(lFrame.size()));
        break;
      }
      case 3: {  // header and look-ahead: [look-ahead, 2] [packet size, 2] [transferable, 2] [bytes]
        const ULONG lLookAhead = Take(lAt, lEnd, 2);
        const ULONG lPacket = Take(lAt, lEnd, 2);
        const ULONG lTransferable = Take(lAt, lEnd, 2);
        std::vector<UCHAR> lFrame = Bytes(lAt, lEnd, ETH_HEADER_SIZE + lPacket);
        // Zeros replace bytes the input did not supply, so the callback can copy from anywhere
        // within lPacket.
        lFrame.resize(ETH_HEADER_SIZE + lPacket);
        sFilter->mAdapter.OnReceive(
            lFrame.data(), ETH_HEADER_SIZE, lFrame.data() + ETH_HEADER_SIZE, lLookAhead, lPacket,
            [&](ULONG aOffset, UCHAR* aDestination, ULONG aLength) -> ULONG {
              // Subtracting avoids a wrapped sum: in 32 bits, offset 100 plus length 0xFFFFFFF0
              // would come to 84 and pass.
              if (aOffset > lPacket || aLength > lPacket - aOffset) std::abort();  // beyond the frame
              // The limit applies to each call and the return value reports the short copy: 1500
              // asked with 600 transferable copies and returns 600.
              const ULONG lCount = std::min(aLength, lTransferable);
              std::memcpy(aDestination, lFrame.data() + ETH_HEADER_SIZE + aOffset, lCount);
              return lCount;
            });
        break;
      }
      case 4: {  // the stack sends: [length, 2] [bytes]
        std::vector<UCHAR> lFrame = Bytes(lAt, lEnd, Take(lAt, lEnd, 2));
        sFilter->mAdapter.OnSend(lFrame.data(), static_cast<ULONG>(lFrame.size()));
        break;
      }
      default: {  // the device sends: [source port pick] [destination port, 2] [length, 2] [payload]
        static const USHORT kPorts[] = {20200, 20201, 20202, 20203};
        const USHORT lSource = kPorts[Take(lAt, lEnd, 1) % 4];
        const auto lDestination = static_cast<USHORT>(Take(lAt, lEnd, 2));
        // The payload has 0 to 1472 bytes: a length field of 2000 becomes 527.
        std::vector<UCHAR> lPayload = Bytes(lAt, lEnd, Take(lAt, lEnd, 2) % 1473);
        std::vector<UCHAR> lFrame =
            sFilter->Datagram(lSource, lDestination, lPayload.data(), static_cast<ULONG>(lPayload.size()));
        sFilter->mAdapter.OnReceive(lFrame.data(), static_cast<ULONG>(lFrame.size()));
        break;
      }
    }
  }
  // Cleanup goes before close, the order Windows uses for a handle. Both are recorded by Call, so
  // they too must have completed below.
  sFilter->Call(&lFile, IRP_MJ_CLEANUP, 0, {}, 0);
  sFilter->Call(&lFile, IRP_MJ_CLOSE, 0, {}, 0);
  for (const auto& lRequest : sFilter->mRequests) {
    if (!lRequest->mCompleted) std::abort();
    for (std::size_t i = lRequest->mOutputLength; i < lRequest->mDirect.size(); ++i) {
      if (lRequest->mDirect[i] != kGuard) std::abort();
    }
  }
  // Releases the direct memory, which had to stay until no request could write to it, and leaves
  // the next run an empty list.
  sFilter->mRequests.clear();
  return 0;
}
