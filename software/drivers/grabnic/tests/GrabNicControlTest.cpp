// The control, read and write requests of a started GrabNic adapter on the in-process wire:
// the checks of every code as a table, then what each request sends, waits for and returns.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Bootp.h"
#include "GrabNicPeerFixture.h"
#include "ImageStreamGenerator.h"
#include "InterPacketDelay.h"
#include "KHighMemoryDriver.h"
#include "KernelObjectManager.h"
#include "TbDriverRequests.h"
#include "TbNic8254xRegisters.h"
#include "Win32Clock.h"

namespace {

// The tests drive the adapter from two sides: requests enter through DeviceIoControl on a handle,
// and frames pass through Send and mPeer on the wire. Most tests queue the frame a request needs
// before they issue it, because Control blocks the one test thread until the request has
// completed. Requests that must stay pending use an OVERLAPPED of their own instead.
class GrabNicControlTest : public GrabNicPeerFixture {
 protected:
  // Waits give up on virtual time that moves by itself once nothing else happens.
  explicit GrabNicControlTest(tbplatform::ClockMode aMode = tbplatform::ClockMode::VirtualAuto)
      : GrabNicPeerFixture(aMode) {}

  // mStatus is TB_STATUS_SUCCESS or the Win32 last error of the failed call, so one comparison
  // covers success and failure alike. mBytes is the byte count the request reported, and it is
  // kept for failures too.
  struct Result {
    ULONG mStatus;
    ULONG mBytes;
  };
  // Issues one request without an OVERLAPPED, so it returns only after the request has completed,
  // a time-out included. Empty input and a zero output length go down as null pointers. The one
  // spare byte in the local buffer keeps the vector non-empty even for a zero length.
  static Result Control(HANDLE aHandle, ULONG aCode, std::vector<UCHAR> aInput, ULONG aOutputLength,
                        std::vector<UCHAR>* aOutput = nullptr) {
    std::vector<UCHAR> lOutput(aOutputLength + 1);
    DWORD lBytes = 0;
    BOOL lOk = DeviceIoControl(aHandle, aCode, aInput.empty() ? nullptr : aInput.data(),
                               static_cast<DWORD>(aInput.size()), aOutputLength == 0 ? nullptr : lOutput.data(),
                               aOutputLength, &lBytes, nullptr);
    // The caller's vector is replaced on failure as well, and is cut to the reported count: a
    // request that reports 0 bytes leaves it empty, whatever room was offered.
    if (aOutput != nullptr) *aOutput = std::vector<UCHAR>(lOutput.begin(), lOutput.begin() + lBytes);
    return {lOk ? TB_STATUS_SUCCESS : GetLastError(), lBytes};
  }
  // Copies the raw bytes of a request record, padding included, so it suits only plain structs
  // without pointers to owned data. Control can then take each record type as the same kind of
  // byte vector.
  template <typename Record>
  static std::vector<UCHAR> Bytes(const Record& aRecord) {
    std::vector<UCHAR> lBytes(sizeof(aRecord));
    std::memcpy(lBytes.data(), &aRecord, sizeof(aRecord));
    return lBytes;
  }
  // Opens a handle connected to the peer's device address. Without the acknowledgement the
  // connection is still in its reset state, where a read, for example, ends with
  // TB_STATUS_DEVICE_RESET.
  HANDLE ConnectedHandle(bool aAcknowledged) {
    HANDLE lHandle = OpenConnected(
        GrabNicDeviceRig::ConnectRecord(IOCTL_CONNECT_ETH_GIVEN, IOCTL_CONNECT_IP_GIVEN, kDeviceMac, kDeviceIp));
    if (aAcknowledged) {
      EXPECT_EQ(Control(lHandle, IOCTL_RESET_ACK, {}, 0).mStatus, TB_STATUS_SUCCESS);
    }
    // Drops the frames seen on the wire so far, so that a later SentTo counts just what the test
    // itself caused.
    mPeer.Take();
    return lHandle;
  }
  // Builds a datagram from the connected device to the adapter. The ports are those seen from the
  // device: 20202 to 7 carries image data of channel 0, and 20200 to 2 carries a command's answer.
  Frame FromDevice(USHORT aSourcePort, USHORT aDestinationPort, std::vector<UCHAR> aPayload) const {
    return UdpFrame(kDeviceMac, GrabNicDeviceRig::AdapterMac(), kDeviceIp, kAdapterIp, aSourcePort,
                    aDestinationPort, aPayload);
  }
  // A receiver abort of aChannel ends the pending request of aOverlapped with its status.
  static void ExpectAborted(HANDLE aHandle, ULONG aChannel, OVERLAPPED& aOverlapped) {
    // The remaining bytes of the record are zero; the channel number is what selects the read to
    // end.
    IoctlChannelInput lAbort{aChannel, {}};
    EXPECT_EQ(Control(aHandle, IOCTL_RECEIVER_ABORT, Bytes(lAbort), 0).mStatus, TB_STATUS_SUCCESS);
    DWORD lBytes = 0;
    // The last argument FALSE means no waiting, so the aborted request must already be complete
    // when the abort call returns. A request still pending would give ERROR_IO_INCOMPLETE here and
    // not the aborted status.
    EXPECT_FALSE(GetOverlappedResult(aHandle, &aOverlapped, &lBytes, FALSE));
    EXPECT_EQ(GetLastError(), TB_STATUS_ABORTED);
  }
  // The one datagram the adapter sent to aPort, as a view over aKeep.
  UDP SentTo(USHORT aPort, Frame& aKeep) {
    // Take empties the peer's whole list, so frames to other ports are discarded along with it. A
    // test that wants two ports out of one burst can't call this twice.
    std::vector<Frame> lSent = Udp(mPeer.Take(), aPort);
    EXPECT_EQ(lSent.size(), 1u);
    // The EXPECT above doesn't stop the test, so this return keeps the index below from reading an
    // empty vector.
    if (lSent.empty()) return UDP();
    // The returned UDP points into aKeep, which has to outlive it. Passing the same frame to a
    // second call replaces the bytes, so the earlier view must not be used afterwards.
    aKeep = lSent[0];
    return UDP(IP(Ethernet(aKeep.data(), static_cast<ULONG>(aKeep.size()), true)));
  }
};

// NONE is a handle that was opened but never connected. The other two share one connected handle
// and differ in the reset flag of its connection, which the loop sets or clears before each
// request.
enum class Handle { NONE, UNACKNOWLEDGED, CONNECTED };

// mInput and mOutput are lengths, not contents: the loop sends that many zero bytes. A row that
// gets past the length check is therefore judged on zero fields, such as channel 0 or a packet
// size of 0.
struct Row {
  ULONG mCode;
  Handle mHandle;
  ULONG mInput;
  ULONG mOutput;
  ULONG mStatus;
  ULONG mBytes;
};

// Runs the rows in order against two long-lived handles, so the state one row leaves behind is met
// by the next. The rows that end in a time-out finish without real waiting because the clock
// advances by itself.
TEST_F(GrabNicControlTest, EveryRequestChecksItsRecordsAndConnectionAsTheTableSays) {
  // Several rows sit on both sides of a limit. The 42 is 14 bytes of Ethernet, 20 of IP and 8 of
  // UDP header: 4054 bytes of payload fill 4096 exactly, and 4055 are refused. Device information
  // gives 6 bytes for any room tested from 6 to 31 and 32 bytes from 32 up. A register dump gives
  // whole 4-byte words, so room for 10 yields 8 and room for 3 yields none.
  const Row kRows[] = {
      {IOCTL_PACKET, Handle::NONE, 4, 0, TB_STATUS_NOT_CONNECTED, 0},
      {IOCTL_PACKET_BROADCAST, Handle::NONE, 4, 0, TB_STATUS_NOT_CONNECTED, 0},
      {IOCTL_PACKET, Handle::CONNECTED, 4096 - 42 + 1, 0, TB_STATUS_INVALID_ARGUMENT, 0},
      {IOCTL_PACKET, Handle::CONNECTED, 4096 - 42, 0, TB_STATUS_SUCCESS, 0},
      {IOCTL_PACKET_IRQ, Handle::NONE, 4, 0, TB_STATUS_NOT_CONNECTED, 0},
      {IOCTL_PACKET_DATA, Handle::NONE, 8, 0, TB_STATUS_NOT_CONNECTED, 0},
      {IOCTL_PACKET_DATA, Handle::CONNECTED, 3, 0, TB_STATUS_INVALID_ARGUMENT, 0},
      {IOCTL_PACKET_DATA, Handle::CONNECTED, 8, 4, TB_STATUS_INVALID_ARGUMENT, 0},
      {IOCTL_PACKET_DATA, Handle::CONNECTED, 8, 0, TB_STATUS_SUCCESS, 0},
      {IOCTL_BOOTP, Handle::NONE, 0, 0, TB_STATUS_INVALID_ARGUMENT, 0},
      {IOCTL_BOOTP, Handle::NONE, 10, 0, TB_STATUS_SUCCESS, 0},
      {IOCTL_DETECT, Handle::NONE, 0, 64, TB_STATUS_TIMEOUT, 0},
      {IOCTL_DETECT_FLUSH, Handle::NONE, 0, 0, TB_STATUS_SUCCESS, 0},
      {IOCTL_SEND_TO, Handle::NONE, 16, 0, TB_STATUS_INVALID_ARGUMENT, 0},
      {IOCTL_OPEN_UDP_PORT, Handle::NONE, 3, 4, TB_STATUS_INVALID_ARGUMENT, 0},
      {IOCTL_OPEN_UDP_PORT, Handle::NONE, 4, 3, TB_STATUS_INVALID_ARGUMENT, 0},
      {IOCTL_RECEIVE_FROM, Handle::NONE, 1, 64, TB_STATUS_INVALID_ARGUMENT, 0},
      {IOCTL_RECEIVE_FROM, Handle::NONE, 2, 16, TB_STATUS_INVALID_ARGUMENT, 0},
      {IOCTL_GET_ICMP_PACKET, Handle::NONE, 0, 64, TB_STATUS_TIMEOUT, 0},
      {IOCTL_DEVICE_INFO, Handle::NONE, 0, 5, TB_STATUS_INVALID_ARGUMENT, 0},
      {IOCTL_DEVICE_INFO, Handle::NONE, 0, 6, TB_STATUS_SUCCESS, 6},
      {IOCTL_DEVICE_INFO, Handle::NONE, 0, 10, TB_STATUS_SUCCESS, 6},
      {IOCTL_DEVICE_INFO, Handle::NONE, 0, 31, TB_STATUS_SUCCESS, 6},
      {IOCTL_DEVICE_INFO, Handle::NONE, 0, 32, TB_STATUS_SUCCESS, 32},
      {IOCTL_DEVICE_INFO, Handle::NONE, 0, 64, TB_STATUS_SUCCESS, 32},
      {IOCTL_CONNECT, Handle::NONE, 13, 4, TB_STATUS_INVALID_ARGUMENT, 0},
      {IOCTL_DUMP_REGISTERS, Handle::NONE, 0, 3, TB_STATUS_SUCCESS, 0},
      {IOCTL_DUMP_REGISTERS, Handle::NONE, 0, 10, TB_STATUS_SUCCESS, 8},
      {IOCTL_RESET_DRIVER, Handle::NONE, 0, 0, TB_STATUS_SUCCESS, 0},
      {IOCTL_RESET_RING, Handle::NONE, 0, 0, TB_STATUS_SUCCESS, 0},
      {IOCTL_READ, Handle::CONNECTED, 0, 0, TB_STATUS_NOT_IMPLEMENTED, 0},
      {IOCTL_RESET_ACK, Handle::NONE, 0, 0, TB_STATUS_NOT_CONNECTED, 0},
      {IOCTL_RESET_ACK, Handle::UNACKNOWLEDGED, 0, 0, TB_STATUS_SUCCESS, 0},
      {IOCTL_SET_TIMEOUT, Handle::NONE, 15, 0, TB_STATUS_INVALID_ARGUMENT, 0},
      {IOCTL_OUTPUT_CHANNEL, Handle::NONE, 16, 15, TB_STATUS_INVALID_ARGUMENT, 0},
      {IOCTL_OUTPUT_CHANNEL, Handle::NONE, 16, 16, TB_STATUS_SUCCESS, 16},
      {IOCTL_FAST_SERIAL_MODE, Handle::NONE, 15, 0, TB_STATUS_INVALID_ARGUMENT, 0},
      {IOCTL_FAST_SERIAL_MODE, Handle::NONE, 16, 0, TB_STATUS_SUCCESS, 0},
      {IOCTL_READ_DATA, Handle::CONNECTED, 19, 256, TB_STATUS_INVALID_ARGUMENT, 0},
      {IOCTL_READ_DATA, Handle::NONE, 20, 256, TB_STATUS_NOT_CONNECTED, 0},
      {IOCTL_READ_DATA, Handle::UNACKNOWLEDGED, 20, 256, TB_STATUS_DEVICE_RESET, 0},
      {IOCTL_READ_DATA, Handle::CONNECTED, 20, 0, TB_STATUS_SUCCESS, 0},
      // Fewer bytes than the status block the plain form writes first: refused, never pended.
      {IOCTL_READ_DATA, Handle::CONNECTED, 20, 1, TB_STATUS_INVALID_ARGUMENT, 0},
      {IOCTL_READ_DATA, Handle::CONNECTED, 20, 127, TB_STATUS_INVALID_ARGUMENT, 0},
      {IOCTL_RECEIVER_ABORT, Handle::CONNECTED, 15, 0, TB_STATUS_INVALID_ARGUMENT, 0},
      {IOCTL_RECEIVER_ABORT, Handle::NONE, 16, 0, TB_STATUS_NOT_CONNECTED, 0},
      {IOCTL_RECEIVER_ABORT, Handle::CONNECTED, 16, 0, TB_STATUS_INVALID_ARGUMENT, 0},  // no such channel
      {IOCTL_READ_TO_HIGH_MEM, Handle::CONNECTED, 16, 0, TB_STATUS_NOT_CONNECTED, 0},  // high memory off
      {IOCTL_ENGINE_SET_MAX_BANDWIDTH, Handle::NONE, 15, 0, TB_STATUS_INVALID_ARGUMENT, 0},
      {IOCTL_ENGINE_SET_MAX_BANDWIDTH, Handle::NONE, 16, 0, TB_STATUS_INVALID_ARGUMENT, 0},  // size 0
      {TbControlCode(0x8FF), Handle::CONNECTED, 0, 0, TB_STATUS_INVALID_ARGUMENT, 0},
  };
  HANDLE lNone = mRig.Open();
  HANDLE lUnacknowledged = ConnectedHandle(false);
  for (const Row& lRow : kRows) {
    SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << lRow.mCode << std::dec << " input " << lRow.mInput
                                    << " output " << lRow.mOutput);
    HANDLE lHandle = lRow.mHandle == Handle::NONE ? lNone : lUnacknowledged;
    if (lRow.mHandle == Handle::CONNECTED) {
      // Acknowledged anew for each such row, since an earlier one may have left the reset flag
      // set: the IOCTL_READ_DATA row that expects TB_STATUS_DEVICE_RESET comes directly before one
      // that expects success.
      ASSERT_EQ(Control(lHandle, IOCTL_RESET_ACK, {}, 0).mStatus, TB_STATUS_SUCCESS);
    }
    // The flag is set in the connection itself because an earlier acknowledgement has cleared it.
    // The lookup relies on lUnacknowledged still holding the connection to kDeviceMac.
    if (lRow.mHandle == Handle::UNACKNOWLEDGED) Device().GetContextList().FindContext(kDeviceMac)->SetDeviceReset(true);
    std::vector<UCHAR> lInput(lRow.mInput, 0);
    Result lResult = Control(lHandle, lRow.mCode, lInput, lRow.mOutput);
    EXPECT_EQ(lResult.mStatus, lRow.mStatus);
    EXPECT_EQ(lResult.mBytes, lRow.mBytes);
  }
  // A connect answers in 4 bytes when it succeeds; one that fails writes no answer, whatever
  // room it was given, on a new handle or on a connected one.
  struct ConnectCase {
    IoctlConnectInput mInput;
    ULONG mStatus;
    ULONG mBytes;
  };
  // The first argument, 7, takes the place of IOCTL_CONNECT_ETH_GIVEN; the rest of the record is
  // the same as in the connect that succeeds, so that value alone causes the refusal.
  const IoctlConnectInput kNoSuchState = GrabNicDeviceRig::ConnectRecord(7, IOCTL_CONNECT_IP_GIVEN, kDeviceMac, kDeviceIp);
  const ConnectCase kConnects[] = {
      {kNoSuchState, TB_STATUS_INVALID_ARGUMENT, 0},
      {GrabNicDeviceRig::ConnectRecord(IOCTL_CONNECT_ETH_GIVEN, IOCTL_CONNECT_IP_GIVEN, kDeviceMac, kDeviceIp),
       TB_STATUS_SUCCESS, 4},  // shares the connection of another handle
      {kNoSuchState, TB_STATUS_INVALID_ARGUMENT, 0},
  };
  // One handle runs all three cases, and their order matters: the first refusal meets a new
  // handle, the second case connects it, and the last refusal meets it connected.
  HANDLE lConnecting = mRig.Open();
  for (const ConnectCase& lCase : kConnects) {
    SCOPED_TRACE(testing::Message() << "connect expecting 0x" << std::hex << lCase.mStatus);
    std::vector<UCHAR> lAnswer;
    Result lResult = Control(lConnecting, IOCTL_CONNECT, Bytes(lCase.mInput), 4, &lAnswer);
    EXPECT_EQ(lResult.mStatus, lCase.mStatus);
    EXPECT_EQ(lResult.mBytes, lCase.mBytes);
    if (lCase.mBytes == 4) {
      // The 4 bytes are the little-endian number 1. The refused cases skip this check, as their
      // zero byte count already shows that no answer was written.
      EXPECT_EQ(lAnswer, (std::vector<UCHAR>{1, 0, 0, 0}));
    }
  }
}

TEST_F(GrabNicControlTest, ACommandGoesToTheDeviceAndItsAnswerComesBackCutToTheOutput) {
  HANDLE lHandle = ConnectedHandle(true);
  // The answer is put on the wire before the command, because the command's own call blocks this
  // thread while it waits for one.
  Send(FromDevice(20200, 2, std::vector<UCHAR>(100, 0x5A)));
  std::vector<UCHAR> lAnswer;
  // Asks for 64 bytes while the queued answer has 100, so 36 are cut off and the call still
  // succeeds.
  Result lResult = Control(lHandle, IOCTL_PACKET, {1, 2, 3}, 64, &lAnswer);
  EXPECT_EQ(lResult.mStatus, TB_STATUS_SUCCESS);
  EXPECT_EQ(lResult.mBytes, 64u);  // the rest of that answer is lost
  // The last byte of the output belongs to the answer too, so all 64 bytes were filled and not
  // merely counted.
  EXPECT_EQ(lAnswer[63], 0x5A);
  Frame lKeep;
  UDP lSent = SentTo(20200, lKeep);
  EXPECT_EQ(lSent.GetUDPSrcPort(), 2);
  EXPECT_EQ(lSent.GetEthDstAddress(), kDeviceMac);
  EXPECT_EQ(lSent.GetUDPDataSize(), 3u);

  // Nothing sent and nothing queued: the answer time-out.
  EXPECT_EQ(Control(lHandle, IOCTL_PACKET, {}, 64).mStatus, TB_STATUS_TIMEOUT);
  // An empty input sends no datagram at all: the request becomes a pure read of the answer queue.
  EXPECT_TRUE(mPeer.Take().empty());

  // With no output room the request doesn't wait for an answer, so nothing has to be queued for
  // it.
  Control(lHandle, IOCTL_PACKET_BROADCAST, {7}, 0);
  lSent = SentTo(20200, lKeep);
  EXPECT_EQ(lSent.GetEthDstAddress(), Ethernet::BROADCAST);
  EXPECT_EQ(lSent.GetIPDstAddress(), IP::BROADCAST_IP);
}

TEST_F(GrabNicControlTest, DataPortInterruptAndDetectDatagramsLeaveFromTheirPorts) {
  HANDLE lHandle = ConnectedHandle(true);
  std::vector<UCHAR> lData(1000, 0x11);
  // The first two bytes are the channel number, low byte first. Channel 2 leaves from port 7 + 2 =
  // 9 and goes to port 20202 + 2 = 20204.
  lData[0] = 2;  // channel 2, behind data port base 7
  lData[1] = 0;
  ASSERT_EQ(Control(lHandle, IOCTL_PACKET_DATA, lData, 0).mStatus, TB_STATUS_SUCCESS);
  Frame lKeep;
  UDP lSent = SentTo(20204, lKeep);
  EXPECT_EQ(lSent.GetUDPSrcPort(), 9);
  // The first 4 of the 1000 bytes are the request's own header and don't travel, which leaves 996.
  EXPECT_EQ(lSent.GetUDPDataSize(), 996u);

  // An interrupt request with no interrupt queued still succeeds, with nothing.
  Result lResult = Control(lHandle, IOCTL_PACKET_IRQ, {4, 4}, 64);
  EXPECT_EQ(lResult.mStatus, TB_STATUS_SUCCESS);
  EXPECT_EQ(lResult.mBytes, 0u);
  lSent = SentTo(20201, lKeep);
  EXPECT_EQ(lSent.GetUDPSrcPort(), 6);
  // Now an interrupt is queued before the request asks for one. The empty input makes that request
  // a read, and the three bytes come back unchanged.
  Send(FromDevice(20201, 6, {9, 8, 7}));
  std::vector<UCHAR> lInterrupt;
  lResult = Control(lHandle, IOCTL_PACKET_IRQ, {}, 64, &lInterrupt);
  EXPECT_EQ(lResult.mBytes, 3u);
  EXPECT_EQ(lInterrupt, (std::vector<UCHAR>{9, 8, 7}));

  // Discovery: a broadcast from port 5, and the answer as the whole frame.
  std::vector<UCHAR> lIdentity(20, 0xD2);  // long enough to need no Ethernet padding
  // The first byte differs from the rest so that the check at offset 42 shows where the payload
  // begins. The frame has 42 + 20 = 62 bytes, above the 60 an Ethernet frame has at least without
  // its checksum.
  lIdentity[0] = 0xD1;
  Send(FromDevice(20200, 5, lIdentity));
  std::vector<UCHAR> lFrame;
  // Unlike the command and interrupt requests, this one returns the headers as well: the payload
  // starts only after 14 + 20 + 8 bytes.
  lResult = Control(lHandle, IOCTL_DETECT, {0x44}, 128, &lFrame);
  EXPECT_EQ(lResult.mStatus, TB_STATUS_SUCCESS);
  ASSERT_EQ(lResult.mBytes, 42u + 20u);
  EXPECT_EQ(lFrame[42], 0xD1);
  lSent = SentTo(20200, lKeep);
  EXPECT_EQ(lSent.GetUDPSrcPort(), 5);
  EXPECT_EQ(lSent.GetEthDstAddress(), Ethernet::BROADCAST);
}

TEST_F(GrabNicControlTest, AnOpenedPortReceivesDatagramsWithTheirSource) {
  HANDLE lHandle = mRig.Open();
  // Port 0 leaves the choice to the adapter. The answer uses the same 4-byte record and carries
  // the port that was opened, with the flag set to 1.
  IoctlUDPPortData lAsk{0, 0};
  std::vector<UCHAR> lOpened;
  Result lResult = Control(lHandle, IOCTL_OPEN_UDP_PORT, Bytes(lAsk), 4, &lOpened);
  ASSERT_EQ(lResult.mStatus, TB_STATUS_SUCCESS);
  IoctlUDPPortData lPort;
  std::memcpy(&lPort, lOpened.data(), 4);
  EXPECT_EQ(lPort.mFlag, 1);
  EXPECT_GE(lPort.mPort, 2048);

  // Sent before the receive request, so the datagram has to be kept for the opened port until
  // someone asks for it.
  Send(UdpFrame(kHostMac, GrabNicDeviceRig::AdapterMac(), kHostIp, kAdapterIp, 4444, lPort.mPort, {1, 2, 3, 4, 5}));
  std::vector<UCHAR> lReceived;
  std::vector<UCHAR> lAskPort(2);
  // The port goes into the request in the machine's own byte order, not in network order.
  std::memcpy(lAskPort.data(), &lPort.mPort, 2);
  lResult = Control(lHandle, IOCTL_RECEIVE_FROM, lAskPort, 64, &lReceived);
  ASSERT_EQ(lResult.mStatus, TB_STATUS_SUCCESS);
  // The output is a 16-byte header with the sender's address and port, followed by the payload.
  // With 5 bytes of payload the last one is at index 20.
  ASSERT_EQ(lResult.mBytes, 16u + 5u);
  IoctlReceiveFromOutput lHeader;
  std::memcpy(&lHeader, lReceived.data(), sizeof(lHeader));
  EXPECT_EQ(lHeader.mSourcePort, 4444);
  EXPECT_TRUE(std::equal(kHostIp.mBytes, kHostIp.mBytes + 4, lHeader.mSourceIPAddress));
  EXPECT_EQ(lReceived[20], 5);

  // A datagram larger than the space after the header is lost.
  Send(UdpFrame(kHostMac, GrabNicDeviceRig::AdapterMac(), kHostIp, kAdapterIp, 4444, lPort.mPort,
                std::vector<UCHAR>(40, 1)));
  // The output has 33 bytes, and the header takes 16 of them. The 17 that remain can't hold 40,
  // and the request fails rather than returning a cut payload as IOCTL_PACKET does.
  EXPECT_EQ(Control(lHandle, IOCTL_RECEIVE_FROM, lAskPort, 17 + 16).mStatus, TB_STATUS_BUFFER_TOO_SMALL);
}

// The tracer holds the steps of dispatch routines and handlers in the order they ran, so the
// last of them can be read back: an open, a control request by its code, a close.
TEST_F(GrabNicControlTest, TheTracerRecordsEveryDispatchStepInOrder) {
  const SerialTracer& lTracer = Device().GetTracer();
  // The tracer is a ring, so the start is remembered as an index and the loop below walks from
  // there to the current one, wrapping at POINT_COUNT. This holds only while fewer than
  // POINT_COUNT points are added in between.
  const USHORT lFrom = lTracer.GetIndex();
  HANDLE lHandle = mRig.Open();
  ASSERT_EQ(Control(lHandle, IOCTL_DEVICE_INFO, {}, 32).mStatus, TB_STATUS_SUCCESS);
  // Closing accounts for two of the expected points: the clean-up and then the close.
  mRig.CloseHandleOf(lHandle);
  std::vector<USHORT> lPoints;
  for (USHORT i = lFrom; i != lTracer.GetIndex(); i = static_cast<USHORT>((i + 1) % SerialTracer::POINT_COUNT))
    lPoints.push_back(lTracer.GetPoint(i));
  // The control request leaves a pair of points: the dispatch routine's own, then
  // TRACE_CONTROL_CODE plus the function number, which is 0x815 for the device information
  // request.
  const std::vector<USHORT> kExpected = {GrabNicDevice::TRACE_CREATE, GrabNicDevice::TRACE_DEVICE_CONTROL,
                                         static_cast<USHORT>(GrabNicDevice::TRACE_CONTROL_CODE + 0x815),
                                         GrabNicDevice::TRACE_CLEAN_UP, GrabNicDevice::TRACE_CLOSE};
  // The device's own work may run between them; the dispatch steps keep their order.
  std::vector<USHORT> lDispatch;
  // Points outside the expected set are dropped but repeated ones are kept, so a step that ran
  // twice makes the final comparison fail.
  for (USHORT lPoint : lPoints) {
    if (std::find(kExpected.begin(), kExpected.end(), lPoint) != kExpected.end()) lDispatch.push_back(lPoint);
  }
  EXPECT_EQ(lDispatch, kExpected);
}

// Within the routines too, every step leaves its point: a read's dispatch, its start in the
// controller, and the receive pass whose frame completes it, in the order they ran.
TEST_F(GrabNicControlTest, TheTracerRecordsTheStepsOfAReadAndOfThePassThatCompletesIt) {
  using D = GrabNicDevice;
  // The handle is connected before the start index is taken, which keeps the points of the open,
  // the connect and the acknowledgement out of the range examined.
  HANDLE lHandle = ConnectedHandle(true);
  const SerialTracer& lTracer = Device().GetTracer();
  const USHORT lFrom = lTracer.GetIndex();
  // An image of 800 bytes with up to 1000 in a packet needs a single packet, so one receive pass
  // is enough to complete the read.
  ImageStreamGenerator lImage(800, 1000, 3);
  // The output starts with the status block, and the image follows it. The 1024 bytes behind the
  // block have room for the 800 of this image.
  std::vector<UCHAR> lMemory(DRIVER_SHARED_MEMORY_SIZE + 1024, 0);
  IoctlReadDataInput lRecord{0, 0, 0, 0, 0};
  OVERLAPPED lOverlapped{};
  DWORD lBytes = 0;
  ASSERT_FALSE(DeviceIoControl(lHandle, IOCTL_READ_DATA, &lRecord, sizeof(lRecord), lMemory.data(),
                               static_cast<DWORD>(lMemory.size()), &lBytes, &lOverlapped));
  ASSERT_EQ(lImage.mPackets.size(), 1u);
  Send(FromDevice(20202, 7, lImage.mPackets[0]));
  // Asked without waiting: the read has to be complete by the time Send returns.
  ASSERT_TRUE(GetOverlappedResult(lHandle, &lOverlapped, &lBytes, FALSE));
  std::vector<USHORT> lPoints;
  for (USHORT i = lFrom; i != lTracer.GetIndex(); i = static_cast<USHORT>((i + 1) % SerialTracer::POINT_COUNT))
    lPoints.push_back(lTracer.GetPoint(i));
  // The order shows how a read starts. The dispatch routine queues the work, the controller arms
  // the read, and only after that comes the dispatch routine's own STEP_PENDED. The points from
  // WORK_RECEIVE on belong to the pass that takes the frame sent above.
  const std::vector<USHORT> kExpected = {
      D::TRACE_DEVICE_CONTROL,
      static_cast<USHORT>(D::TRACE_CONTROL_CODE + 0x80F),
      Controller::WORK_START_IRP,
      D::TRACE_START_IRP,
      D::TRACE_START_RECEIVE,
      D::TracePointOfStep(D::TRACE_START_RECEIVE, D::STEP_CONNECTION),
      D::TracePointOfStep(D::TRACE_START_RECEIVE, D::STEP_PENDED),
      D::TRACE_START_RX_REQUEST,
      D::TracePointOfStep(D::TRACE_START_RX_REQUEST, D::STEP_INTERRUPTS_OFF),
      D::TRACE_PROCESS_RX_RING,
      D::TracePointOfStep(D::TRACE_START_RX_REQUEST, D::STEP_RECEIVE_RING),
      D::TRACE_VERIFY_RX_REQUEST,
      D::TracePointOfStep(D::TRACE_VERIFY_RX_REQUEST, D::STEP_CONNECTION),
      D::TracePointOfStep(D::TRACE_START_RX_REQUEST, D::STEP_TIMEOUTS),
      D::TracePointOfStep(D::TRACE_START_RX_REQUEST, D::STEP_TIMER),
      D::TracePointOfStep(D::TRACE_DEVICE_CONTROL, D::STEP_PENDED),
      Controller::WORK_RECEIVE,
      D::TRACE_RECEIVE_WORK,
      D::TracePointOfStep(D::TRACE_RECEIVE_WORK, D::STEP_INTERRUPTS_OFF),
      D::TracePointOfStep(D::TRACE_RECEIVE_WORK, D::STEP_TRANSMIT_CLEANED),
      D::TRACE_PROCESS_RX_RING,
      D::TracePointOfStep(D::TRACE_PROCESS_RX_RING, D::STEP_FRAME),
      D::TracePointOfStep(D::TRACE_RECEIVE_WORK, D::STEP_RECEIVE_RING),
      D::TracePointOfStep(D::TRACE_RECEIVE_WORK, D::STEP_ENGINES),
      D::TracePointOfStep(D::TRACE_RECEIVE_WORK, D::STEP_TIMEOUTS),
      D::TracePointOfStep(D::TRACE_RECEIVE_WORK, D::STEP_TIMER),
  };
  // Poll passes may run in between; these steps keep their order.
  size_t lFound = 0;
  // Looks for the expected points as a subsequence: lFound advances when the next one turns up and
  // other points are passed over. The same point may be expected twice, as TRACE_PROCESS_RX_RING
  // is, and each occurrence must come in its place.
  for (USHORT lPoint : lPoints) {
    if (lFound < kExpected.size() && lPoint == kExpected[lFound]) ++lFound;
  }
  // On failure the message gives the number of the first step not found in order. The inner
  // condition keeps the index inside the list when all were found.
  EXPECT_EQ(lFound, kExpected.size()) << "missing step " << (lFound < kExpected.size() ? kExpected[lFound] : 0);
}

TEST_F(GrabNicControlTest, DeviceInformationOutputChannelAndRegisterDump) {
  HANDLE lHandle = mRig.Open();
  std::vector<UCHAR> lInfo;
  ASSERT_EQ(Control(lHandle, IOCTL_DEVICE_INFO, {}, 32, &lInfo).mBytes, 32u);
  // The 32-byte answer begins with the adapter's Ethernet address in bytes 0 to 5. The link state
  // is in byte 6 and the IP address in bytes 7 to 10.
  EXPECT_TRUE(std::equal(GrabNicDeviceRig::kAdapterMac.begin(), GrabNicDeviceRig::kAdapterMac.end(), lInfo.begin()));
  EXPECT_EQ(lInfo[6], 1);  // link up
  EXPECT_TRUE(std::equal(kAdapterIp.mBytes, kAdapterIp.mBytes + 4, lInfo.begin() + 7));
  EXPECT_EQ(lInfo[12], 255);

  // The flag decides the direction: with 1 the value 5 is stored, and with 0 the request only
  // reads.
  IoctlOutputChannelData lSet{5, 1, {}};
  std::vector<UCHAR> lOut;
  Control(lHandle, IOCTL_OUTPUT_CHANNEL, Bytes(lSet), 16, &lOut);
  // The 99 must be ignored because the flag is 0. If it were stored, the reads below would return
  // it in place of 5.
  IoctlOutputChannelData lGet{99, 0, {}};
  Control(lHandle, IOCTL_OUTPUT_CHANNEL, Bytes(lGet), 16, &lOut);
  IoctlOutputChannelData lGot;
  std::memcpy(&lGot, lOut.data(), 16);
  EXPECT_EQ(lGot.mValue, 5u);
  // The answer carries 1 here although the request passed 0, so the field isn't just an echo of
  // the input.
  EXPECT_EQ(lGot.mSetFlag, 1u);
  Control(lHandle, IOCTL_OUTPUT_CHANNEL, Bytes(lGet), 16, &lOut);
  std::memcpy(&lGot, lOut.data(), 16);
  EXPECT_EQ(lGot.mValue, 5u);  // reading leaves it

  // The dump starts at 0x2000 and stops at the end of the register window.
  const ULONG lWindowRest = nic8254x::WINDOW_SIZE - 0x2000;
  std::vector<UCHAR> lDump;
  // The room offered is the whole window, 0x2000 bytes more than are left from the starting
  // register. The reported count therefore comes from the end of the window and not from the
  // output length.
  Result lResult = Control(lHandle, IOCTL_DUMP_REGISTERS, {}, nic8254x::WINDOW_SIZE, &lDump);
  EXPECT_EQ(lResult.mStatus, TB_STATUS_SUCCESS);
  EXPECT_EQ(lResult.mBytes, lWindowRest);
  ULONG lFirst;
  std::memcpy(&lFirst, lDump.data(), 4);
  EXPECT_EQ(lFirst, mRig.mNic.ReadRegister(0x2000));
}

TEST_F(GrabNicControlTest, AReadOfTheCallersMemoryTakesAWholeImageWithAResentPacket) {
  HANDLE lHandle = ConnectedHandle(true);
  ImageStreamGenerator lImage(5000, 1000, 21);
  // The image has 5000 bytes and the room behind the status block is 8192, so the byte count
  // checked below is the image's size and not the buffer's.
  std::vector<UCHAR> lMemory(DRIVER_SHARED_MEMORY_SIZE + 8192, 0);
  IoctlReadDataInput lRecord{0, 0, 0, 0, 0};
  OVERLAPPED lOverlapped{};
  DWORD lBytes = 0;
  ASSERT_FALSE(DeviceIoControl(lHandle, IOCTL_READ_DATA, &lRecord, sizeof(lRecord), lMemory.data(),
                               static_cast<DWORD>(lMemory.size()), &lBytes, &lOverlapped));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  for (size_t k = 0; k < lImage.mPackets.size(); ++k) {
    // Packet 2 is left out while those after it still arrive, which gives the adapter a gap it can
    // notice.
    if (k != 2) Send(FromDevice(20202, 7, lImage.mPackets[k]));
  }
  // The gap draws a resend request to the device's data port; its answer completes the read.
  std::vector<Frame> lRequests = Udp(mPeer.Take(), 20202);
  ASSERT_FALSE(lRequests.empty());
  // All the other packets have arrived, yet the read must go on waiting: an image with a hole is
  // not handed over.
  EXPECT_FALSE(HasOverlappedIoCompleted(&lOverlapped));
  Send(FromDevice(20202, 7, lImage.Resent(2)));
  ASSERT_TRUE(GetOverlappedResult(lHandle, &lOverlapped, &lBytes, FALSE));
  // The count covers the image alone and leaves out the status block in front of it.
  EXPECT_EQ(lBytes, 5000u);
  DriverSharedMemory lStatus;
  std::memcpy(&lStatus, lMemory.data(), sizeof(lStatus));
  EXPECT_EQ(lStatus.mImageID, ImageStreamGenerator::ImageIdOf(21));
  EXPECT_TRUE(std::equal(lImage.mImage.begin(), lImage.mImage.end(), lMemory.begin() + DRIVER_SHARED_MEMORY_SIZE));
}

// A triggered grab while another processor runs the device's work: the read's dispatch returns
// only once the read is armed, so the trigger sent right after it never meets a channel that
// is not yet waiting (its image would begin before the read and end in a time-out).
TEST_F(GrabNicControlTest, AReadIsArmedBeforeTheTriggerThatFollowsItWhileTheWorkRunsElsewhere) {
  HANDLE lHandle = ConnectedHandle(true);
  // Held for the whole test, since the wire's receiver below looks into this connection's channels
  // when the trigger passes.
  ContextPtr lContext = DeviceContext();
  ASSERT_TRUE(lContext);
  // A port on the wire that holds the work pass sending an echo reply until released, and
  // notes whether channel 0 had its read when the trigger reached the device.
  std::mutex lLock;
  std::condition_variable lChanged;
  bool lHeld = false, lReleased = false, lGrabbed = false, lTriggered = false, lArmedAtTrigger = false;
  std::unique_ptr<TbEthernetSegment::Port> lDevicePort = mSegment.CreatePort();
  // This receiver runs on whichever thread sends the frame. That lets it block the adapter's work
  // pass from inside and look at the channel at the exact moment the trigger is on the wire.
  lDevicePort->SetReceiver([&](const std::uint8_t* aFrame, std::size_t aLength) {
    Frame lFrame(aFrame, aFrame + aLength);
    Ethernet lEthernet(lFrame.data(), static_cast<ULONG>(lFrame.size()), true);
    ICMP lIcmp{IP(lEthernet)};
    UDP lUdp{IP(lEthernet)};
    std::unique_lock<std::mutex> lHold(lLock);
    // Only the first echo reply is held. The lHeld test lets later ones pass, so the work can't be
    // blocked a second time.
    if (lIcmp.IsValid() && lIcmp.GetICMPType() == ICMP_ECHO_REPLY && !lHeld) {
      lHeld = true;
      lChanged.notify_all();
      // Waiting here keeps the sending pass from returning, so whatever is queued behind it can't
      // run. The wait gives up lLock, which the test thread needs in order to set lReleased.
      lChanged.wait(lHold, [&] { return lReleased; });
    } else if (lUdp.IsValid() && lUdp.GetUDPDstPort() == 20202 && !lTriggered) {
      lTriggered = true;
      // Find gives null for a channel without a read, so this records whether the read was armed
      // when its trigger went out.
      lArmedAtTrigger = lContext->GetChannels().Find(0) != nullptr;
    }
  });
  // The echo request's receive pass runs on the processor it arrived on and stays there, sending.
  Frame lEcho = EchoRequest(kHostMac, GrabNicDeviceRig::AdapterMac(), kHostIp, kAdapterIp, 8);
  // The frame is handed straight to the card on a second thread, so the pass that gets stuck
  // belongs to that thread and the test thread remains free to release it.
  std::thread lOtherProcessor([&] { mRig.mNic.ReceiveFrame(lEcho.data(), lEcho.size()); });
  {
    std::unique_lock<std::mutex> lHold(lLock);
    // The grab must not begin before the pass is held. Otherwise the read's start could run at
    // once and the test would show nothing.
    lChanged.wait(lHold, [&] { return lHeld; });
  }
  const FastStats& lQueue = Device().GetControllerStatistics();
  // Taken before the grabber thread starts. The poll below watches for a change of this counter as
  // the sign that the read's start has entered the queue.
  const ULONG lAddedBefore = lQueue.Get(Controller::STAT_FROM_PASSIVE + 1);

  std::vector<UCHAR> lMemory(DRIVER_SHARED_MEMORY_SIZE + 4096, 0);
  OVERLAPPED lOverlapped{};
  // The read needs its own thread because its call may not return until the held pass goes on, and
  // the test thread is the one that releases that pass.
  std::thread lGrabber([&] {
    IoctlReadDataInput lRecord{0, 0, 0, 0, 0};
    DWORD lBytes = 0;
    EXPECT_FALSE(DeviceIoControl(lHandle, IOCTL_READ_DATA, &lRecord, sizeof(lRecord), lMemory.data(),
                                 static_cast<DWORD>(lMemory.size()), &lBytes, &lOverlapped));
    // EXPECT is used here and not ASSERT: a failed ASSERT would leave the lambda early, and the
    // trigger and the lGrabbed signal would never come.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    // Four header bytes with channel 0 and 8 bytes of payload. Channel 0 goes to port 20202, which
    // the receiver above looks for.
    std::vector<UCHAR> lTrigger(12, 0x5A);
    lTrigger[0] = 0;  // channel 0
    lTrigger[1] = 0;
    EXPECT_EQ(Control(lHandle, IOCTL_PACKET_DATA, lTrigger, 0).mStatus, TB_STATUS_SUCCESS);
    std::lock_guard<std::mutex> lHold(lLock);
    lGrabbed = true;
    lChanged.notify_all();
  });
  // The read's start waits in the queue behind the held pass. The pass goes on once the
  // grabber has sent its trigger, or once it waits in its read (virtual time then moves: a
  // second of it, while every thread waits).
  ASSERT_TRUE(tbplatform::Clock::PollUntil(
      [&] { return lQueue.Get(Controller::STAT_FROM_PASSIVE + 1) != lAddedBefore; }, 120 * tbplatform::kSecond));
  {
    std::unique_lock<std::mutex> lHold(lLock);
    // With the required order lGrabbed stays false, since the grabber is still inside its read,
    // and the wait ends at its deadline of one second. If the read returned too early, the trigger
    // would go out during this wait and lArmedAtTrigger would be recorded as false.
    tbplatform::Clock::WaitUntil(lChanged, lHold, tbplatform::Clock::DeadlineAfter(tbplatform::kSecond),
                                 [&] { return lGrabbed; });
    lReleased = true;
  }
  lChanged.notify_all();
  // Joined only after the release, as both threads may depend on it: the grabber through its
  // queued read and the other one through the held pass.
  lGrabber.join();
  lOtherProcessor.join();
  Settle();
  {
    std::lock_guard<std::mutex> lHold(lLock);
    ASSERT_TRUE(lTriggered);
    EXPECT_TRUE(lArmedAtTrigger);
  }
  // The device answers the trigger with its image, which the read takes whole.
  ImageStreamGenerator lImage(3000, 1000, 5);
  for (const auto& lPacket : lImage.mPackets) Send(FromDevice(20202, 7, lPacket));
  DWORD lBytes = 0;
  ASSERT_TRUE(GetOverlappedResult(lHandle, &lOverlapped, &lBytes, FALSE));
  EXPECT_EQ(lBytes, 3000u);
  EXPECT_TRUE(std::equal(lImage.mImage.begin(), lImage.mImage.end(), lMemory.begin() + DRIVER_SHARED_MEMORY_SIZE));
  // The receiver captures local variables by reference, so it is taken off the port before they go
  // out of scope.
  lDevicePort->SetReceiver(nullptr);
}

// The plain read forms write the status block in place: a buffer not aligned for it is refused
// at once, never pended, and nothing is written into it.
TEST_F(GrabNicControlTest, APlainReadIntoAMisalignedBufferIsRefused) {
  HANDLE lHandle = ConnectedHandle(true);
  // The file object created last belongs to the handle just opened. The direct call of the read
  // routine needs it, as there is no handle in that path.
  FILE_OBJECT* lFile = gCreated.back();
  // The array is aligned to 8, so the offsets 1, 2 and 3 are certain to be misaligned. Its 64
  // extra bytes cover the largest offset plus the 32 bytes asked for behind the status block.
  alignas(8) UCHAR lMemory[DRIVER_SHARED_MEMORY_SIZE + 64];
  for (size_t lOffset : {1u, 2u, 3u}) {
    SCOPED_TRACE(testing::Message() << "offset " << lOffset);
    std::memset(lMemory, 0xEE, sizeof(lMemory));
    const DWORD lLength = DRIVER_SHARED_MEMORY_SIZE + 32;
    IoctlReadDataInput lRecord{0, 0, 0, 0, 0};
    OVERLAPPED lOverlapped{};
    DWORD lBytes = 0;
    EXPECT_FALSE(DeviceIoControl(lHandle, IOCTL_READ_DATA, &lRecord, sizeof(lRecord), lMemory + lOffset, lLength,
                                 &lBytes, &lOverlapped));
    // The call has to fail with an error other than pending. A pended read would go on using
    // lOverlapped and the buffer after this turn of the loop.
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    // The same buffer goes through the second plain form, a read request on the handle, by calling
    // the driver's own dispatch entry with a hand-made request.
    TestIrp lIrp;
    lIrp.mIrp.mStack.MajorFunction = IRP_MJ_READ;
    lIrp.mIrp.mStack.FileObject = lFile;
    lIrp.mIrp.mStack.Parameters.Read.Length = lLength;
    lIrp.mIrp.UserBuffer = lMemory + lOffset;
    mRig.mDriverObject.MajorFunction[IRP_MJ_READ](Device().GetDeviceObject(), &lIrp.mIrp);
    ASSERT_TRUE(lIrp.mDone);
    EXPECT_EQ(lIrp.mStatus, TB_STATUS_INVALID_ARGUMENT);
    // The whole array is compared, including the bytes before the offset, so a write to a
    // rounded-down address would show as well.
    EXPECT_TRUE(std::all_of(lMemory, lMemory + sizeof(lMemory), [](UCHAR aByte) { return aByte == 0xEE; }));
  }
}

TEST_F(GrabNicControlTest, AReceiverAbortEndsThePendingReadOfItsChannel) {
  HANDLE lHandle = ConnectedHandle(true);
  std::vector<UCHAR> lMemory(4096);
  // Channel 3 is used and not 0, so the abort has to find the read by the channel number in its
  // record.
  IoctlReadDataInput lRecord{3, 0, 0, 0, 0};
  OVERLAPPED lOverlapped{};
  DWORD lBytes = 0;
  ASSERT_FALSE(DeviceIoControl(lHandle, IOCTL_READ_DATA, &lRecord, sizeof(lRecord), lMemory.data(),
                               static_cast<DWORD>(lMemory.size()), &lBytes, &lOverlapped));
  ExpectAborted(lHandle, 3, lOverlapped);
}

TEST_F(GrabNicControlTest, ReadAndWriteRequestsOfTheHandle) {
  HANDLE lHandle = ConnectedHandle(false);
  FILE_OBJECT* lFile = gCreated.back();
  struct Case {
    // mMajor both fills the request and selects the dispatch entry. mLength is the length asked
    // for, and mAcknowledged tells whether the reset flag is clear.
    UCHAR mMajor;
    ULONG mLength;
    bool mAcknowledged;
    ULONG mStatus;
  };
  // With the reset flag set, even an empty read or write is refused. Once it is clear, length 0
  // succeeds, a read of 100 bytes is too short for the status block, and a write with data is not
  // implemented.
  const Case kCases[] = {
      {IRP_MJ_READ, 0, false, TB_STATUS_DEVICE_RESET},
      {IRP_MJ_READ, 0, true, TB_STATUS_SUCCESS},
      {IRP_MJ_READ, 100, true, TB_STATUS_INVALID_ARGUMENT},
      {IRP_MJ_WRITE, 0, false, TB_STATUS_DEVICE_RESET},
      {IRP_MJ_WRITE, 0, true, static_cast<ULONG>(STATUS_SUCCESS)},
      {IRP_MJ_WRITE, 10, true, TB_STATUS_NOT_IMPLEMENTED},
  };
  std::vector<UCHAR> lMemory(256);
  for (const Case& lCase : kCases) {
    SCOPED_TRACE(testing::Message() << "major " << int{lCase.mMajor} << " length " << lCase.mLength);
    // Sets or clears the flag directly, so each case has its state whatever the one before it
    // left.
    Device().GetContextList().FindContext(kDeviceMac)->SetDeviceReset(!lCase.mAcknowledged);
    TestIrp lIrp;
    lIrp.mIrp.mStack.MajorFunction = lCase.mMajor;
    lIrp.mIrp.mStack.FileObject = lFile;
    // Also right for the writes: the read and write parameters share their storage in the stack
    // location and both begin with the length.
    lIrp.mIrp.mStack.Parameters.Read.Length = lCase.mLength;
    lIrp.mIrp.UserBuffer = lMemory.data();
    mRig.mDriverObject.MajorFunction[lCase.mMajor](Device().GetDeviceObject(), &lIrp.mIrp);
    ASSERT_TRUE(lIrp.mDone);
    EXPECT_EQ(lIrp.mStatus, lCase.mStatus);
  }
  (void)lHandle;
}

// Memory whose addresses fit the requests' 32-bit fields.
class LowMemory {
 public:
  // MAP_32BIT makes the kernel choose an address in the low 2 GB, which an ordinary allocation in
  // a 64-bit process wouldn't promise. The pages are private and start out as zeros, which some
  // checks rely on.
  explicit LowMemory(size_t aSize) : mSize(aSize) {
    mBytes = static_cast<UCHAR*>(
        mmap(nullptr, aSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0));
  }
  ~LowMemory() { munmap(mBytes, mSize); }
  // The object owns the mapping, and a copy would unmap the same pages a second time.
  LowMemory(const LowMemory&) = delete;
  LowMemory& operator=(const LowMemory&) = delete;
  // The cast drops the upper half of the pointer, which loses nothing for memory mapped this low.
  ULONG Address(size_t aOffset = 0) const {
    return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mBytes + aOffset));
  }
  UCHAR* mBytes;
  size_t mSize;
};

TEST_F(GrabNicControlTest, AnEngineHandleReceivesOnItsPortsAndSendsAnImageFromItsMemory) {
  HANDLE lEngine = mRig.Open();
  IoctlEnginePacketInput lReceive{};
  // A handle without an engine connection is refused with TB_STATUS_NOT_CONNECTED, both for
  // receiving and for sending.
  EXPECT_EQ(Control(lEngine, IOCTL_ENGINE_PACKET_RECEIVE, Bytes(lReceive), 32).mStatus, TB_STATUS_NOT_CONNECTED);
  EXPECT_EQ(Control(lEngine, IOCTL_ENGINE_SEND_DATA, std::vector<UCHAR>(92), 0).mStatus, TB_STATUS_NOT_CONNECTED);
  IoctlEngineConnectInput lPorts{20200, 20202, 20201, {}};
  EXPECT_EQ(Control(lEngine, IOCTL_ENGINE_CONNECT, std::vector<UCHAR>(31), 0).mStatus, TB_STATUS_INVALID_ARGUMENT);
  ASSERT_EQ(Control(lEngine, IOCTL_ENGINE_CONNECT, Bytes(lPorts), 0).mStatus, TB_STATUS_SUCCESS);
  // The refusal concerns the handle and not the ports: at the end of this test sixteen handles
  // connect with these same ports at once.
  EXPECT_EQ(Control(lEngine, IOCTL_ENGINE_CONNECT, Bytes(lPorts), 0).mStatus, TB_STATUS_ALREADY_IN_USE);

  // A host's command to the engine's command port waits for it.
  LowMemory lMemory(1 << 16);
  Send(UdpFrame(kHostMac, GrabNicDeviceRig::AdapterMac(), kHostIp, kAdapterIp, 3956, 20200, {0x42, 0x43, 0x44}));
  lReceive.mBuffer = lMemory.Address();
  // Room for 2 of the 3 bytes. The request succeeds, and the output record tells the caller the
  // full size, so a cut can be recognised.
  lReceive.mBufferSize = 2;
  lReceive.mWaitTime = 100;
  std::vector<UCHAR> lOut;
  Result lResult = Control(lEngine, IOCTL_ENGINE_PACKET_RECEIVE, Bytes(lReceive), 32, &lOut);
  ASSERT_EQ(lResult.mStatus, TB_STATUS_SUCCESS);
  IoctlEnginePacketOutput lGot;
  std::memcpy(&lGot, lOut.data(), sizeof(lGot));
  EXPECT_EQ(lGot.mPayloadSize, 3u);  // the whole size, though 2 bytes were taken
  EXPECT_EQ(lGot.mSourcePort, 3956);
  EXPECT_EQ(lGot.mDestinationPort, 20200);
  EXPECT_EQ(lMemory.mBytes[1], 0x43);
  // The third byte keeps the zero of the fresh mapping, so nothing was written past the 2 bytes
  // allowed.
  EXPECT_EQ(lMemory.mBytes[2], 0);
  lReceive.mBuffer = 0x1000;  // not the caller's memory
  EXPECT_EQ(Control(lEngine, IOCTL_ENGINE_PACKET_RECEIVE, Bytes(lReceive), 32).mStatus, TB_STATUS_INVALID_ARGUMENT);
  IoctlEnginePacketInput lTooLarge{lMemory.Address(), 4096, {}, 1, 2, {}};
  EXPECT_EQ(Control(lEngine, IOCTL_ENGINE_PACKET_SEND, Bytes(lTooLarge), 0).mStatus, TB_STATUS_INVALID_ARGUMENT);

  // An image to a group: five packets from port 20202, then the request completes.
  const ULONG lImageSize = 5000;
  // The image lies at offset 1024 and the status block at 0, so the two can be checked apart in
  // one mapping.
  for (ULONG i = 0; i < lImageSize; ++i) lMemory.mBytes[1024 + i] = static_cast<UCHAR>(i * 3);
  IoctlEngineSendDataInput lSend{};
  lSend.mImageBuffer = lMemory.Address(1024);
  lSend.mImageSize = lImageSize;
  lSend.mStatusBlock = lMemory.Address(0);
  const UCHAR lGroup[4] = {224, 64, 1, 2};
  std::memcpy(lSend.mDestinationIPAddress, lGroup, 4);
  lSend.mBlockID = 3;
  lSend.mDestinationPort = 7;
  // The 5000 bytes are cut into pieces of 1024: four full packets make 4096 and a fifth carries
  // the remaining 904.
  lSend.mPacketSize = 1024;
  OVERLAPPED lOverlapped{};
  DWORD lBytes = 0;
  BOOL lOk = DeviceIoControl(lEngine, IOCTL_ENGINE_SEND_DATA, &lSend, sizeof(lSend), nullptr, 0, &lBytes, &lOverlapped);
  // The request may complete at once or pend, and both are accepted. GetOverlappedResult is called
  // with TRUE to wait for the end in either case.
  if (!lOk) {
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  }
  ASSERT_TRUE(GetOverlappedResult(lEngine, &lOverlapped, &lBytes, TRUE));
  std::vector<Frame> lPackets = Udp(mPeer.Take(), 7);
  ASSERT_EQ(lPackets.size(), 5u);
  UDP lFirst(IP(Ethernet(lPackets[0].data(), static_cast<ULONG>(lPackets[0].size()), true)));
  EXPECT_EQ(lFirst.GetUDPSrcPort(), 20202);
  // Each full packet has a 10-byte header in front of its 1024 bytes of image, which is why the
  // comparison below starts at offset 10.
  EXPECT_EQ(lFirst.GetUDPDataSize(), 10u + 1024);
  EXPECT_TRUE(std::equal(lMemory.mBytes + 1024, lMemory.mBytes + 2048, lFirst.GetUDPData() + 10));
  EngineSendStatus lStatus;
  std::memcpy(&lStatus, lMemory.mBytes, sizeof(lStatus));
  EXPECT_EQ(lStatus.mResult, 0u);
  EXPECT_EQ(lStatus.mPacketsSent, 5u);

  // A refused image completes at once with its result.
  lSend.mPacketSize = 48;
  EXPECT_FALSE(DeviceIoControl(lEngine, IOCTL_ENGINE_SEND_DATA, &lSend, sizeof(lSend), nullptr, 0, &lBytes, nullptr));
  EXPECT_EQ(GetLastError(), TB_STATUS_UNEXPECTED_ERROR);  // result 18 has no status of its own

  // A closed engine gives its slot back: sixteen more can connect.
  mRig.CloseHandleOf(lEngine);
  // If the closed engine still held its slot, the last of these sixteen would fail. The connect
  // after the loop is the seventeenth and finds no slot left.
  for (int i = 0; i < 16; ++i) {
    HANDLE lNext = mRig.Open();
    ASSERT_EQ(Control(lNext, IOCTL_ENGINE_CONNECT, Bytes(lPorts), 0).mStatus, TB_STATUS_SUCCESS) << i;
  }
  EXPECT_EQ(Control(mRig.Open(), IOCTL_ENGINE_CONNECT, Bytes(lPorts), 0).mStatus, TB_STATUS_NO_MORE_CONTEXT);
}

// A datagram to a port that both an opened UDP port and an engine hold: from the connected
// device the opened port has it first; from a host without a connection the engine does.
TEST_F(GrabNicControlTest, TheConnectedDevicesDatagramsMeetTheOpenedPortsBeforeTheEngines) {
  HANDLE lDevice = ConnectedHandle(true);
  // Here a fixed port is asked for with the flag set to 1, so that the engine below can be given
  // the same number.
  IoctlUDPPortData lAsk{20210, 1};
  std::vector<UCHAR> lOpened;
  ASSERT_EQ(Control(lDevice, IOCTL_OPEN_UDP_PORT, Bytes(lAsk), 4, &lOpened).mStatus, TB_STATUS_SUCCESS);
  HANDLE lEngine = mRig.Open();
  IoctlEngineConnectInput lPorts{20210, 20212, 20211, {}};
  ASSERT_EQ(Control(lEngine, IOCTL_ENGINE_CONNECT, Bytes(lPorts), 0).mStatus, TB_STATUS_SUCCESS);
  LowMemory lMemory(4096);
  IoctlEnginePacketInput lEngineReceive{};
  lEngineReceive.mBuffer = lMemory.Address();
  lEngineReceive.mBufferSize = 64;
  lEngineReceive.mWaitTime = 10;
  // The port number low byte first: 0x4EF2 is 20210.
  std::vector<UCHAR> lAskPort{0xF2, 0x4E};  // 20210
  struct Case {
    bool mFromDevice;
    bool mToPort;  // the opened port takes it; otherwise the engine
  };
  for (const Case& lCase : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(lCase.mFromDevice ? "from the connected device" : "from another host");
    Send(lCase.mFromDevice ? FromDevice(4444, 20210, {1, 2, 3})
                           : UdpFrame(kHostMac, GrabNicDeviceRig::AdapterMac(), kHostIp, kAdapterIp, 4444, 20210,
                                      {1, 2, 3}));
    // Both sides are asked after each datagram, so the test sees who took it and also that the
    // other got nothing. Asking also uses the datagram up, which leaves both queues empty for the
    // next case.
    const ULONG lPortStatus = Control(lDevice, IOCTL_RECEIVE_FROM, lAskPort, 64).mStatus;
    const ULONG lEngineStatus = Control(lEngine, IOCTL_ENGINE_PACKET_RECEIVE, Bytes(lEngineReceive), 32).mStatus;
    EXPECT_EQ(lPortStatus == TB_STATUS_SUCCESS, lCase.mToPort);
    EXPECT_EQ(lEngineStatus == TB_STATUS_SUCCESS, !lCase.mToPort);
  }
}

// An engine that connected before the adapter had its lease sends from the address the lease
// gave, not from the none it knew at its connect.
TEST_F(GrabNicControlTest, AnEngineConnectedBeforeTheLeaseSendsFromTheLeasedAddress) {
  mRig.Pnp(IRP_MN_STOP_DEVICE);
  // Set between the stop and the start, so that the restarted adapter finds the setting and begins
  // without an address.
  TestRegistry::Set(GrabNicDeviceRig::AdapterMac(), "DhcpClientEnabled", ULONG{1});
  ASSERT_EQ(mRig.Pnp(IRP_MN_START_DEVICE), STATUS_SUCCESS);
  HANDLE lEngine = mRig.Open();
  IoctlEngineConnectInput lPorts{20200, 20202, 20201, {}};
  ASSERT_EQ(Control(lEngine, IOCTL_ENGINE_CONNECT, Bytes(lPorts), 0).mStatus, TB_STATUS_SUCCESS);

  // A second has to pass before the adapter's request to port 67 is looked for on the wire.
  tbplatform::Clock::Advance(1 * tbplatform::kSecond);
  Settle();
  std::vector<Frame> lRequests = Udp(mPeer.Take(), 67);
  ASSERT_FALSE(lRequests.empty());
  Bootp lRequest(UDP(IP(Ethernet(lRequests[0].data(), static_cast<ULONG>(lRequests[0].size()), true))));
  ASSERT_TRUE(lRequest.IsValid());
  // The buffer is larger than the reply needs. Init writes into it through lAnswer, and the frame
  // is then cut to GetSize; shrinking a vector doesn't move its bytes.
  Frame lReply(400);
  Bootp lAnswer(lReply.data(), static_cast<ULONG>(lReply.size()));
  const IP::IPAddress lGiven{{10, 9, 8, 50}};
  // The reply is built from the adapter's own request, so it answers that request and not some
  // other one.
  lAnswer.Init(kHostMac, IP::IPAddress{{10, 9, 8, 1}}, lGiven, lRequest);
  lReply.resize(lAnswer.GetSize());
  Send(lReply);
  IP::IPAddress lHost;
  ASSERT_TRUE(Device().GetHostAddress(lHost));
  // Confirms that the lease is in force before the engine sends. Without this, a wrong source
  // address below could also mean that the reply was never accepted.
  ASSERT_EQ(lHost, lGiven);

  LowMemory lMemory(1 << 16);
  IoctlEngineSendDataInput lSend{};
  lSend.mImageBuffer = lMemory.Address(1024);
  // 900 bytes fit into one packet of 1024, so there is a single source address to check.
  lSend.mImageSize = 900;
  lSend.mStatusBlock = lMemory.Address(0);
  const UCHAR lGroup[4] = {224, 64, 1, 2};
  std::memcpy(lSend.mDestinationIPAddress, lGroup, 4);
  lSend.mDestinationPort = 7;
  lSend.mPacketSize = 1024;
  OVERLAPPED lOverlapped{};
  DWORD lBytes = 0;
  if (!DeviceIoControl(lEngine, IOCTL_ENGINE_SEND_DATA, &lSend, sizeof(lSend), nullptr, 0, &lBytes, &lOverlapped)) {
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  }
  ASSERT_TRUE(GetOverlappedResult(lEngine, &lOverlapped, &lBytes, TRUE));
  std::vector<Frame> lPackets = Udp(mPeer.Take(), 7);
  ASSERT_EQ(lPackets.size(), 1u);
  UDP lPacket(IP(Ethernet(lPackets[0].data(), static_cast<ULONG>(lPackets[0].size()), true)));
  EXPECT_EQ(lPacket.GetIPSrcAddress(), lGiven);
  EXPECT_EQ(lPacket.GetEthSrcAddress(), GrabNicDeviceRig::AdapterMac());
}

TEST_F(GrabNicControlTest, ReadsIntoProbedCallerMemoryWithAndWithoutAStatusBlock) {
  HANDLE lHandle = ConnectedHandle(true);
  LowMemory lMemory(3 * 4096);
  // Of the three pages the first is for the status block, the second for the image, and the third
  // is made read-only so that a buffer reaching into it fails the probe for writing.
  ASSERT_EQ(mprotect(lMemory.mBytes + 2 * 4096, 4096, PROT_READ), 0);
  struct Case {
    ULONG mStatusBlock;
    ULONG mBuffer;
    ULONG mSize;
  };
  // Not the caller's writable memory: refused before anything pends.
  const Case kRefused[] = {
      {0, 0x1000, 4096},
      {0, lMemory.Address(4096), 8192},    // into the read-only page
      {0x1000, lMemory.Address(0), 4096},  // the status block is not memory
      {0, lMemory.Address(0), 0},
  };
  for (const Case& lCase : kRefused) {
    // The record holds the channel, the status block's address, the buffer's address and its size,
    // in that order. A status block of 0 means none is wanted, so the first two refusals and the
    // last come from the buffer.
    IoctlReadDataInput lRecord{0, lCase.mStatusBlock, lCase.mBuffer, lCase.mSize, 0};
    EXPECT_EQ(Control(lHandle, IOCTL_READ_DATA2, Bytes(lRecord), 0).mStatus, TB_STATUS_INVALID_ARGUMENT);
  }

  ImageStreamGenerator lImage(3000, 1000, 31), lNext(3000, 1000, 32);
  for (bool lWithStatus : {true, false}) {
    SCOPED_TRACE(lWithStatus ? "with status block" : "without");
    // Clears just the first two pages, as writing to the read-only third would fault. The zeros
    // also matter for the run without a status block, which expects an image number of 0 there.
    std::memset(lMemory.mBytes, 0, 2 * 4096);
    IoctlReadDataInput lRecord{0, lWithStatus ? lMemory.Address(0) : 0, lMemory.Address(4096), 4096, 0};
    OVERLAPPED lOverlapped{};
    DWORD lBytes = 0;
    ASSERT_FALSE(DeviceIoControl(lHandle, IOCTL_READ_DATA2, &lRecord, sizeof(lRecord), nullptr, 0, &lBytes, &lOverlapped));
    const ImageStreamGenerator& lStream = lWithStatus ? lImage : lNext;
    for (const auto& lPacket : lStream.mPackets) Send(FromDevice(20202, 7, lPacket));
    ASSERT_TRUE(GetOverlappedResult(lHandle, &lOverlapped, &lBytes, FALSE));
    EXPECT_EQ(lBytes, 3000u);
    EXPECT_TRUE(std::equal(lStream.mImage.begin(), lStream.mImage.end(), lMemory.mBytes + 4096));
    DriverSharedMemory lStatus;
    std::memcpy(&lStatus, lMemory.mBytes, sizeof(lStatus));
    // Without a status block the first page must remain untouched, even though the image itself
    // arrives as before.
    EXPECT_EQ(lStatus.mImageID, lWithStatus ? ImageStreamGenerator::ImageIdOf(31) : 0u);
  }
}

// A careless caller unmaps the memory of a read that still pends: the image arrives into what
// the driver locked, the read completes, and nothing faults.
TEST_F(GrabNicControlTest, ACallerThatUnmapsAPendingReadsMemoryLosesOnlyThatMemory) {
  HANDLE lHandle = ConnectedHandle(true);
  ImageStreamGenerator lFirst(3000, 1000, 41), lSecond(3000, 1000, 42);
  for (bool lWithStatus : {true, false}) {
    SCOPED_TRACE(lWithStatus ? "with status block" : "without");
    const ImageStreamGenerator& lImage = lWithStatus ? lFirst : lSecond;
    // Held by pointer so that the mapping can be removed in the middle of the test, while the read
    // that names it still pends.
    auto lMemory = std::make_unique<LowMemory>(2 * 4096);
    IoctlReadDataInput lRecord{0, lWithStatus ? lMemory->Address(0) : 0, lMemory->Address(4096), 4096, 0};
    OVERLAPPED lOverlapped{};
    DWORD lBytes = 0;
    ASSERT_FALSE(DeviceIoControl(lHandle, IOCTL_READ_DATA2, &lRecord, sizeof(lRecord), nullptr, 0, &lBytes, &lOverlapped));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    // From here on the addresses in the request are no longer mapped in this process, and the
    // packets arrive only afterwards.
    lMemory.reset();
    for (const auto& lPacket : lImage.mPackets) Send(FromDevice(20202, 7, lPacket));
    ASSERT_TRUE(GetOverlappedResult(lHandle, &lOverlapped, &lBytes, FALSE));
    // The byte count is all that can be checked: the image went into memory this process can no
    // longer look at.
    EXPECT_EQ(lBytes, 3000u);
  }
}

// Virtual time that moves only when told: a waiting reader never times out by itself.
class GrabNicResetTest : public GrabNicControlTest {
 protected:
  GrabNicResetTest() : GrabNicControlTest(tbplatform::ClockMode::Virtual) {}
};

TEST_F(GrabNicResetTest, AResetOfTheDriverEndsAWaitingAnswerReadWithDeviceReset) {
  HANDLE lHandle = ConnectedHandle(true);
  ContextPtr lContext = DeviceContext();
  ULONG lStatus = 0;
  // The empty command waits for an answer that never comes and blocks its caller, so it runs on a
  // thread of its own.
  std::thread lReader([&] { lStatus = Control(lHandle, IOCTL_PACKET, {}, 64).mStatus; });
  // The reset must find the reader already waiting. Sent earlier, it could pass before the read
  // began, and the test would check something else.
  EXPECT_TRUE(tbplatform::Clock::PollUntil([&] { return lContext->GetAnswerFifo().GetWaitingReaders() != 0; },
                                           120 * tbplatform::kSecond));
  EXPECT_EQ(Control(lHandle, IOCTL_RESET_DRIVER, {}, 0).mStatus, TB_STATUS_SUCCESS);
  // lStatus is written by the reader's thread, so it may be read only after the join.
  lReader.join();
  EXPECT_EQ(lStatus, TB_STATUS_DEVICE_RESET);
}

class GrabNicHighMemoryTest : public GrabNicControlTest {
 protected:
  // The setting is made before the base class sets up, so that the adapter finds it when it
  // starts.
  void SetUp() override {
    TestRegistry::Set(GrabNicDeviceRig::AdapterMac(), "HighMemoryEnabled", 1);
    GrabNicControlTest::SetUp();
  }
  // The record names channel 0, a buffer size of 4096, and the first and last buffer, both
  // included: Sequence(3, 5) covers three buffers.
  static std::vector<UCHAR> Sequence(ULONG aFirst, ULONG aLast) {
    IoctlReadToHighMemInput lRecord{0, 4096, aFirst, aLast};
    return Bytes(lRecord);
  }
  // Not loaded by SetUp, so a test can choose when the other driver appears, or issue a request
  // before it does.
  KHighMemoryDriver mHighMemory;
};

TEST_F(GrabNicHighMemoryTest, ARequestFillsItsBuffersInTurnAndCompletesOnceAfterTheLast) {
  ASSERT_EQ(mHighMemory.Load(), STATUS_SUCCESS);
  HANDLE lHandle = ConnectedHandle(true);
  // Last below first: refused, and the sequence lock stays free for the next request.
  EXPECT_EQ(Control(lHandle, IOCTL_READ_TO_HIGH_MEM, Sequence(5, 3), 0).mStatus, TB_STATUS_INVALID_ARGUMENT);
  std::vector<UCHAR> lRecord = Sequence(3, 5);
  OVERLAPPED lOverlapped{};
  DWORD lBytes = 0;
  ASSERT_FALSE(DeviceIoControl(lHandle, IOCTL_READ_TO_HIGH_MEM, lRecord.data(), 16, nullptr, 0, &lBytes, &lOverlapped));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  // All three buffers exist as soon as the request pends, before the first image has arrived.
  EXPECT_EQ(mHighMemory.GetBufferCount(), 3u);
  std::vector<ImageStreamGenerator> lImages;
  for (ULONG i = 0; i < 3; ++i) lImages.emplace_back(3000, 1000, 40 + i);
  for (ULONG i = 0; i < 3; ++i) {
    // Checked before each image, so the completion can't come after the first or the second one.
    EXPECT_FALSE(HasOverlappedIoCompleted(&lOverlapped));
    for (const auto& lPacket : lImages[i].mPackets) Send(FromDevice(20202, 7, lPacket));
  }
  ASSERT_TRUE(GetOverlappedResult(lHandle, &lOverlapped, &lBytes, FALSE));
  // The count is that of one image and not the 9000 bytes of all three.
  EXPECT_EQ(lBytes, 3000u);
  // The map is keyed by buffer number, so the sequence 3 to 5 is found under 3 + i.
  std::map<ULONG, KHighMemoryDriver::Unlocked> lUnlocks = mHighMemory.GetUnlocks();
  ASSERT_EQ(lUnlocks.size(), 3u);
  for (ULONG i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lUnlocks[3 + i].mFlags, 1u);
    EXPECT_EQ(lUnlocks[3 + i].mResult, 0u);
    EXPECT_EQ(lUnlocks[3 + i].mBytes, 3000u);
    std::vector<UCHAR> lBuffer = mHighMemory.GetBuffer(3 + i);
    EXPECT_TRUE(std::equal(lImages[i].mImage.begin(), lImages[i].mImage.end(), lBuffer.begin()));
  }
  // The sequence has ended: another can start at once.
  OVERLAPPED lNext{};
  std::vector<UCHAR> lOne = Sequence(1, 1);
  ASSERT_FALSE(DeviceIoControl(lHandle, IOCTL_READ_TO_HIGH_MEM, lOne.data(), 16, nullptr, 0, &lBytes, &lNext));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  // Ends the second sequence before lNext goes out of scope, since a pending request would still
  // refer to it.
  ExpectAborted(lHandle, 0, lNext);
}

TEST_F(GrabNicHighMemoryTest, WithoutTheHighMemoryDriverTheRequestFailsAndTheNextOneConnectsAgain) {
  HANDLE lHandle = ConnectedHandle(true);
  // The request fails with the kernel's own status for a device name that doesn't exist,
  // translated into the Win32 error the caller sees.
  EXPECT_EQ(Control(lHandle, IOCTL_READ_TO_HIGH_MEM, Sequence(0, 1), 0).mStatus,
            tbkernel::StatusToWin32Error(STATUS_OBJECT_NAME_NOT_FOUND));
  EXPECT_FALSE(Device().GetHighMemory().IsConnected());
  // The driver is loaded only after the failed attempt, so the request below has to look for it
  // again and can't rely on the earlier result.
  ASSERT_EQ(mHighMemory.Load(), STATUS_SUCCESS);
  OVERLAPPED lOverlapped{};
  DWORD lBytes = 0;
  std::vector<UCHAR> lRecord = Sequence(0, 1);
  ASSERT_FALSE(DeviceIoControl(lHandle, IOCTL_READ_TO_HIGH_MEM, lRecord.data(), 16, nullptr, 0, &lBytes, &lOverlapped));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  EXPECT_TRUE(Device().GetHighMemory().IsConnected());
  // An abort ends the whole sequence, not only its first buffer.
  ExpectAborted(lHandle, 0, lOverlapped);
  // The sequence had two buffers, and a single unlock shows that the abort did not move on to the
  // second one.
  EXPECT_EQ(mHighMemory.GetUnlocks().size(), 1u);
}

TEST(InterPacketDelayTest, TheDelayFillsEachPacketsShareOfASecondWithoutOverflowing) {
  struct Case {
    ULONG mBandwidth;
    ULONG mSize;
    bool mAccepted;
    ULONG mDelay;
  };
  // Traced for the first row: 100000000 / 1000 gives 100000 packets a second, so each has 10000
  // ns. Its wire time is 8710 ns, which leaves 1290. At 120000 packets the wire time alone passes
  // a second, so the delay is 0. For the fourth row, 10^9 / 694 is 1440922, and taking off 12353
  // leaves 1428569. The last row gives 999 / 1000 = 0 packets and is refused.
  const Case kCases[] = {
      {100000000, 1000, true, 1290},
      {120000000, 1000, true, 0},    // more than a second of wire time asked for
      {1000000000, 32, true, 0},     // packets x wire time passes 2^32
      {1000000, 1440, true, 1428569},  // 694 packets of 12353 ns
      {100000000, 0, false, 0},
      {999, 1000, false, 0},         // not one packet a second
  };
  for (const Case& lCase : kCases) {
    SCOPED_TRACE(testing::Message() << lCase.mBandwidth << " B/s, " << lCase.mSize << " bytes");
    // Starts at a value none of the rows expects, so an accepted call that forgot to store its
    // result would be noticed.
    ULONG lDelay = 0xDEAD;
    EXPECT_EQ(ComputeInterPacketDelay(lCase.mBandwidth, lCase.mSize, &lDelay), lCase.mAccepted);
    // After a refusal the delay is not compared: what is left in lDelay then is no part of what
    // the test requires.
    if (lCase.mAccepted) {
      EXPECT_EQ(lDelay, lCase.mDelay);
    }
  }
}

}  // namespace
