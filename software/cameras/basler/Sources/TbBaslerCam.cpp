/*
 * Speaks the camera's serial protocol: each setting is a numbered command carried in a small frame
 * with a check byte. The typed setters and getters go through Write and Read, which build a header
 * and footer and pass them to SendFrame. SendFrame waits for a one-byte acknowledge, and a read
 * then collects the reply through ReceiveFrame and has it verified. The constructor must have
 * configured the port, otherwise sending and receiving return RESULT_PORT_NOT_CONFIGURED. All
 * operations share mSilence, which Receive feeds with each answer and SendFrame consults before
 * sending.
 */
#include "TbBaslerCam.h"

#include <cassert>

#include "TbAnswerReader.h"
#include "TbChecksum.h"
#include "TbDevice.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace {

// Top bit of the length byte. It turns a command into a read request.
constexpr UCHAR READ_FLAG = 0x80;
// The bytes around the data: STX, command ID, length byte, BCC and ETX.
constexpr UCHAR FRAME_OVERHEAD = 5;
constexpr UCHAR STRING_SIZE = 16;
// How long the camera may take for its acknowledge, and again for its reply.
constexpr LONGLONG ANSWER_WAIT = 500 * tbplatform::kMillisecond;

}  // namespace

// The steps run in order and stop at the first failure, so mPortConnected means connected,
// configured and emptied of old answers. It is not set anywhere else here, so a device connected
// later needs a new object.
TbBaslerCam::TbBaslerCam(TbDevice& aDevice, const TbString& aPortSettings)
    : mDevice(aDevice), mPortConnected(false) {
  // A device that is not connected leaves the port unconfigured: every operation then sends
  // nothing.
  if (mDevice.IsConnected() && mDevice.ConfigPort(PORT, aPortSettings) == TB_RESULT_OK && mDevice.ResetAnswerQueue(PORT) == TB_RESULT_OK) {
    mPortConnected = true;
  }
}

// Fills every field of both structures. The check byte comes last because it is computed from the
// header fields set before it.
void TbBaslerCam::InitHeader(Header& aHeader, Footer& aFooter, UCHAR aCommandID, UCHAR aLength, bool aReadFlag,
                             const UCHAR* aData) {
  aHeader.mSTX = STX;
  aHeader.mCommandID = aCommandID;
  aHeader.mDataLength = aLength & MAX_DATA_LENGTH;
  aHeader.mReadFlag = aReadFlag ? 1 : 0;
  aFooter.mETX = ETX;
  ComputeBCC(aHeader, aFooter, aData, aLength);
}

// XORs the command ID with the length byte, then carries the result on over the data of a write.
// STX and ETX are not covered. A one-byte read of ID 0x80 has length byte 0x81, so its BCC is 0x80
// ^ 0x81 = 0x01.
void TbBaslerCam::ComputeBCC(const Header& aHeader, Footer& aFooter, const UCHAR* aData, UCHAR aDataSize) {
  assert(aDataSize != 0);
  const UCHAR lLengthByte = static_cast<UCHAR>(aHeader.mDataLength | (aHeader.mReadFlag ? READ_FLAG : 0));
  const UCHAR lHeaderBCC = static_cast<UCHAR>(aHeader.mCommandID ^ lLengthByte);
  // A read request's check covers its ID and length byte only.
  aFooter.mBCC = !aHeader.mReadFlag && aData != nullptr ? TbXorBcc(aData, aDataSize, lHeaderBCC) : lHeaderBCC;
}

// Serves both directions: SendFrame asserts it on outgoing frames, and ReceiveFrame returns its
// result for a reply.
ULONG TbBaslerCam::VerifyCommand(const Header& aHeader, const Footer& aFooter, const UCHAR* aData, UCHAR aDataSize) {
  // The length is compared before the check byte is computed, so a frame announcing another size
  // than the caller's buffer is refused first.
  if (aHeader.mSTX != STX || aHeader.mDataLength != aDataSize || aFooter.mETX != ETX) return TB_RESULT_INVALID_ARGUMENT;
  Footer lFresh = aFooter;
  ComputeBCC(aHeader, lFresh, aData, aDataSize);
  return lFresh.mBCC == aFooter.mBCC ? TB_RESULT_OK : TB_RESULT_INVALID_ARGUMENT;
}

// Lays the frame out as STX, ID, length byte, data, BCC, ETX. A write of two bytes takes 7, with
// the BCC at index 5 and ETX at 6. A read request is 5 bytes long whatever it asks for: its length
// byte names the wanted count, but no data follows.
std::vector<UCHAR> TbBaslerCam::BuildFrame(const Header& aHeader, const Footer& aFooter, const UCHAR* aData) {
  const size_t lDataSize = aHeader.mReadFlag ? 0 : aHeader.mDataLength;
  std::vector<UCHAR> lFrame(lDataSize + FRAME_OVERHEAD);
  lFrame[0] = aHeader.mSTX;
  lFrame[1] = aHeader.mCommandID;
  lFrame[2] = static_cast<UCHAR>(aHeader.mDataLength | (aHeader.mReadFlag ? READ_FLAG : 0));
  for (size_t lAt = 0; lAt < lDataSize; ++lAt) lFrame[3 + lAt] = aData[lAt];
  lFrame[3 + lDataSize] = aFooter.mBCC;
  lFrame[4 + lDataSize] = aFooter.mETX;
  return lFrame;
}

// Only takes the bytes apart; whether they make sense is left to VerifyCommand. The size must
// match exactly, and on a mismatch the outputs are not touched. aData needs room for aDataSize
// bytes.
bool TbBaslerCam::ParseFrame(const std::vector<UCHAR>& aBytes, UCHAR aDataSize, Header& aHeader, Footer& aFooter,
                             UCHAR* aData) {
  if (aBytes.size() != size_t{aDataSize} + FRAME_OVERHEAD) return false;
  aHeader.mSTX = aBytes[0];
  aHeader.mCommandID = aBytes[1];
  aHeader.mDataLength = aBytes[2] & MAX_DATA_LENGTH;
  aHeader.mReadFlag = (aBytes[2] & READ_FLAG) != 0 ? 1 : 0;
  for (UCHAR lAt = 0; lAt < aDataSize; ++lAt) aData[lAt] = aBytes[3 + lAt];
  aFooter.mBCC = aBytes[3 + aDataSize];
  aFooter.mETX = aBytes[4 + aDataSize];
  return true;
}

// Gives the bytes of a write command without using the port.
std::vector<UCHAR> TbBaslerCam::WriteFrame(UCHAR aCommandID, const UCHAR* aData, UCHAR aDataSize) {
  Header lHeader{};
  Footer lFooter{};
  InitHeader(lHeader, lFooter, aCommandID, aDataSize, false, aData);
  return BuildFrame(lHeader, lFooter, aData);
}

// The null data pointer is fine here because neither ComputeBCC nor BuildFrame looks at data when
// the read flag is set.
std::vector<UCHAR> TbBaslerCam::ReadRequest(UCHAR aCommandID, UCHAR aDataSize) {
  Header lHeader{};
  Footer lFooter{};
  InitHeader(lHeader, lFooter, aCommandID, aDataSize, true, nullptr);
  return BuildFrame(lHeader, lFooter, nullptr);
}

// Sends one frame and waits for the acknowledge. For a read, success means only that the request
// was accepted; the reply itself is still to be fetched by ReceiveFrame. aDataSize is used by the
// asserts alone, hence the attribute.
ULONG TbBaslerCam::SendFrame(const Header& aHeader, const Footer& aFooter, const UCHAR* aData,
                             [[maybe_unused]] UCHAR aDataSize) const {
  assert(aHeader.mReadFlag || (aData != nullptr && aDataSize > 0));
  assert(VerifyCommand(aHeader, aFooter, aData, aDataSize) == TB_RESULT_OK);
  if (!mPortConnected) return RESULT_PORT_NOT_CONFIGURED;
  // A camera already noted as silent gets the same result as one that fails to answer, but without
  // the wait.
  if (mSilence.IsSilent()) return TB_RESULT_TIMEOUT;
  // Drops what an earlier exchange left behind, which would otherwise be taken for this command's
  // acknowledge.
  mDevice.ResetAnswerQueue(PORT);
  const std::vector<UCHAR> lFrame = BuildFrame(aHeader, aFooter, aData);
  ULONG lResult = mDevice.SendCommand(PORT, lFrame.data(), static_cast<UINT>(lFrame.size()), 0);
  if (lResult != TB_RESULT_OK) return lResult;
  UCHAR lAcknowledge = 0;
  UINT lSize = 0;
  // The deadline is counted from after the send, and just one byte is taken so that a reply
  // following the acknowledge stays for ReceiveFrame.
  lResult = Receive(&lAcknowledge, 1, lSize, tbplatform::Clock::Now() + ANSWER_WAIT);
  if (lResult != TB_RESULT_OK) return lResult;
  return lAcknowledge == ACK ? TB_RESULT_OK : TB_RESULT_NETWORK_ERROR;
}

// Expects the data plus five bytes, so 6 for a one-byte value, under a fresh deadline of its own.
ULONG TbBaslerCam::ReceiveFrame(Header& aHeader, Footer& aFooter, UCHAR* aData, UCHAR aDataSize) const {
  assert(aData != nullptr);
  if (!mPortConnected) return RESULT_PORT_NOT_CONFIGURED;
  const UINT lExpected = UINT{aDataSize} + FRAME_OVERHEAD;
  std::vector<UCHAR> lBytes(lExpected);
  UINT lHave = 0;
  const ULONG lResult = Receive(lBytes.data(), lExpected, lHave, tbplatform::Clock::Now() + ANSWER_WAIT);
  // Some of the reply and then silence is a reply too short.
  if (lResult != TB_RESULT_OK && !(lResult == TB_RESULT_TIMEOUT && lHave > 0)) return lResult;
  // Cut down to what arrived, so that ParseFrame sees the short size and the result is an invalid
  // argument, not a timeout.
  lBytes.resize(lHave);
  if (!ParseFrame(lBytes, aDataSize, aHeader, aFooter, aData)) return TB_RESULT_INVALID_ARGUMENT;
  return VerifyCommand(aHeader, aFooter, aData, aDataSize);
}

// Turns the outcome of ReadAnswer into a result code: the device's own code if the device failed,
// success for a whole answer, otherwise a timeout. aHave is set in all three cases, and
// ReceiveFrame relies on that to tell a partial reply from none.
ULONG TbBaslerCam::Receive(UCHAR* aBuffer, UINT aCount, UINT& aHave, LONGLONG aDeadline) const {
  const tbcamlib::AnswerResult lAnswer =
      tbcamlib::ReadAnswer(mDevice, PORT, aBuffer, aCount, tbcamlib::CountOf(aCount), aDeadline);
  mSilence.Note(lAnswer);
  aHave = lAnswer.mSize;
  if (lAnswer.mEnd == tbcamlib::AnswerEnd::DeviceFailed) return lAnswer.mDeviceCode;
  return lAnswer.IsWhole() ? TB_RESULT_OK : TB_RESULT_TIMEOUT;
}

ULONG TbBaslerCam::Write(UCHAR aCommandID, const UCHAR* aData, UCHAR aDataSize) const {
  assert(aCommandID != 0);
  Header lHeader{};
  Footer lFooter{};
  InitHeader(lHeader, lFooter, aCommandID, aDataSize, false, aData);
  return SendFrame(lHeader, lFooter, aData, aDataSize);
}

// The header and footer first describe the request and are then overwritten with those of the
// reply.
ULONG TbBaslerCam::Read(UCHAR aCommandID, UCHAR* aData, UCHAR aDataSize) const {
  assert(aCommandID != 0);
  Header lHeader{};
  Footer lFooter{};
  InitHeader(lHeader, lFooter, aCommandID, aDataSize, true, nullptr);
  const ULONG lResult = SendFrame(lHeader, lFooter, nullptr, aDataSize);
  if (lResult != TB_RESULT_OK) return lResult;
  return ReceiveFrame(lHeader, lFooter, aData, aDataSize);
}

ULONG TbBaslerCam::WriteUChar(UCHAR aCommandID, UCHAR aValue) const { return Write(aCommandID, &aValue, 1); }

// aValue is assigned only on success, so a caller's variable keeps its old value when the read
// fails. ReadUShort, ReadUInt24, ReadFlag and ReadString do the same.
ULONG TbBaslerCam::ReadUChar(UCHAR aCommandID, UCHAR& aValue) const {
  UCHAR lData = 0;
  const ULONG lResult = Read(aCommandID, &lData, 1);
  if (lResult == TB_RESULT_OK) aValue = lData;
  return lResult;
}

// Low byte first: 1025, which is 0x0401, goes out as 0x01, 0x04.
ULONG TbBaslerCam::WriteUShort(UCHAR aCommandID, USHORT aValue) const {
  const UCHAR lData[2] = {static_cast<UCHAR>(aValue & 0xFF), static_cast<UCHAR>(aValue >> 8)};
  return Write(aCommandID, lData, 2);
}

ULONG TbBaslerCam::ReadUShort(UCHAR aCommandID, USHORT& aValue) const {
  UCHAR lData[2] = {};
  const ULONG lResult = Read(aCommandID, lData, 2);
  if (lResult == TB_RESULT_OK) aValue = static_cast<USHORT>(lData[0] | (lData[1] << 8));
  return lResult;
}

// Low byte first, and bits above the 24th are dropped: 5000 goes out as 0x88, 0x13, 0x00. The
// timer setters assert their range before calling this.
ULONG TbBaslerCam::WriteUInt24(UCHAR aCommandID, ULONG aValue) const {
  const UCHAR lData[3] = {static_cast<UCHAR>(aValue & 0xFF), static_cast<UCHAR>((aValue >> 8) & 0xFF),
                          static_cast<UCHAR>((aValue >> 16) & 0xFF)};
  return Write(aCommandID, lData, 3);
}

ULONG TbBaslerCam::ReadUInt24(UCHAR aCommandID, ULONG& aValue) const {
  UCHAR lData[3] = {};
  const ULONG lResult = Read(aCommandID, lData, 3);
  if (lResult == TB_RESULT_OK) aValue = ULONG{lData[0]} | (ULONG{lData[1]} << 8) | (ULONG{lData[2]} << 16);
  return lResult;
}

// The text may fill all 16 bytes and then has no terminator, so the length is counted up to the
// first zero or the end of the buffer and passed on explicitly.
ULONG TbBaslerCam::ReadString(UCHAR aCommandID, TbString& aValue) const {
  UCHAR lData[STRING_SIZE] = {};
  const ULONG lResult = Read(aCommandID, lData, STRING_SIZE);
  if (lResult != TB_RESULT_OK) return lResult;
  UINT lLength = 0;
  while (lLength < STRING_SIZE && lData[lLength] != 0) ++lLength;
  aValue = TbString(reinterpret_cast<const char*>(lData), lLength);
  return TB_RESULT_OK;
}

// aValue is set as soon as the read succeeds, even if the check then refuses it. The caller sees
// the odd value together with RESULT_OUTSIDE_SET.
ULONG TbBaslerCam::ReadChecked(UCHAR aCommandID, UCHAR& aValue, bool (*aValid)(UCHAR)) const {
  const ULONG lResult = ReadUChar(aCommandID, aValue);
  if (lResult != TB_RESULT_OK) return lResult;
  return aValid(aValue) ? TB_RESULT_OK : RESULT_OUTSIDE_SET;
}

ULONG TbBaslerCam::ReadFlag(UCHAR aCommandID, bool& aOn) const {
  UCHAR lValue = 0;
  const ULONG lResult = ReadUChar(aCommandID, lValue);
  if (lResult == TB_RESULT_OK) aOn = lValue != 0;
  return lResult;
}

// The valid modes form two separate ranges; the values between them are refused.
bool TbBaslerCam::IsVideoDataOutputMode(UCHAR aValue) {
  return aValue <= DUAL_10_BIT || (aValue >= SINGLE_20MHZ_8_BIT_RGB && aValue <= DUAL_40MHZ_10_BIT);
}

// Compares with each mode by name, so the check does not depend on the values being consecutive.
bool TbBaslerCam::IsExposureTimeControlMode(UCHAR aValue) {
  return aValue == FREE_RUN_PROGRAMMABLE || aValue == FREE_RUN_EDGE_CONTROLLED || aValue == EX_SYNC_LEVEL_CONTROLLED ||
         aValue == EX_SYNC_PROGRAMMABLE || aValue == EX_SYNC_EDGE_CONTROLLED;
}

namespace {

// UCHAR has no negative values, so an upper bound is enough for these four checks.
bool IsTestImage(UCHAR aValue) { return aValue <= TbBaslerCam::TEST_IMAGE_6; }
bool IsDigitalShift(UCHAR aValue) { return aValue <= TbBaslerCam::DIGITAL_SHIFT_3; }
bool IsSpatialCorrectionDelay(UCHAR aValue) { return aValue <= 16; }
bool IsStartingLine(UCHAR aValue) { return aValue <= TbBaslerCam::BLUE_LINE; }

}  // namespace

ULONG TbBaslerCam::ResetCamera() const { return WriteUShort(ID_RESET, RESET_CODE); }

// The typed setters assert their argument, so a value outside the set stops a build with asserts
// before anything is sent.
ULONG TbBaslerCam::SetExposureTimeControlMode(ExposureTimeControlMode aMode) const {
  assert(IsExposureTimeControlMode(aMode));
  return WriteUChar(ID_EXPOSURE_TIME_CONTROL_MODE, aMode);
}
ULONG TbBaslerCam::GetExposureTimeControlMode(ExposureTimeControlMode& aMode) const {
  return ReadEnum(ID_EXPOSURE_TIME_CONTROL_MODE, aMode, IsExposureTimeControlMode);
}
ULONG TbBaslerCam::SetTestImage(TestImage aImage) const {
  assert(IsTestImage(aImage));
  return WriteUChar(ID_TEST_IMAGE, aImage);
}
ULONG TbBaslerCam::GetTestImage(TestImage& aImage) const {
  return ReadEnum(ID_TEST_IMAGE, aImage, IsTestImage);
}
ULONG TbBaslerCam::SetHorizontalBinning(bool aOn) const { return WriteUChar(ID_HORIZONTAL_BINNING, aOn ? 1 : 0); }
ULONG TbBaslerCam::GetHorizontalBinning(bool& aOn) const {
  return ReadFlag(ID_HORIZONTAL_BINNING, aOn);
}
ULONG TbBaslerCam::SetVerticalBinning(bool aOn) const { return WriteUChar(ID_VERTICAL_BINNING, aOn ? 1 : 0); }
ULONG TbBaslerCam::GetVerticalBinning(bool& aOn) const {
  return ReadFlag(ID_VERTICAL_BINNING, aOn);
}
ULONG TbBaslerCam::SetDigitalShift(DigitalShift aShift) const {
  assert(IsDigitalShift(aShift));
  return WriteUChar(ID_DIGITAL_SHIFT, aShift);
}
ULONG TbBaslerCam::GetDigitalShift(DigitalShift& aShift) const {
  return ReadEnum(ID_DIGITAL_SHIFT, aShift, IsDigitalShift);
}
// The assert matters because WriteUInt24 would otherwise cut a larger value down to its low 24
// bits without notice.
ULONG TbBaslerCam::SetTimer1(ULONG aValue) const {
  assert(aValue <= MAX_TIMER);
  return WriteUInt24(ID_TIMER_1, aValue);
}
ULONG TbBaslerCam::GetTimer1(ULONG& aValue) const { return ReadUInt24(ID_TIMER_1, aValue); }
ULONG TbBaslerCam::SetTimer2(ULONG aValue) const {
  assert(aValue <= MAX_TIMER);
  return WriteUInt24(ID_TIMER_2, aValue);
}
ULONG TbBaslerCam::GetTimer2(ULONG& aValue) const { return ReadUInt24(ID_TIMER_2, aValue); }
ULONG TbBaslerCam::SetAOIOffsetX(USHORT aValue) const { return WriteUShort(ID_AOI_OFFSET_X, aValue); }
ULONG TbBaslerCam::GetAOIOffsetX(USHORT& aValue) const { return ReadUShort(ID_AOI_OFFSET_X, aValue); }
ULONG TbBaslerCam::SetAOIOffsetY(USHORT aValue) const { return WriteUShort(ID_AOI_OFFSET_Y, aValue); }
ULONG TbBaslerCam::GetAOIOffsetY(USHORT& aValue) const { return ReadUShort(ID_AOI_OFFSET_Y, aValue); }
// The register holds the height plus AOI_HEIGHT_EXTRA. It is added here and taken off in
// GetAOIHeight, so callers deal in plain image lines and must not correct for it themselves.
ULONG TbBaslerCam::SetAOIHeight(USHORT aValue) const {
  return WriteUShort(ID_AOI_HEIGHT, static_cast<USHORT>(aValue + AOI_HEIGHT_EXTRA));
}
ULONG TbBaslerCam::GetAOIHeight(USHORT& aValue) const {
  USHORT lValue = 0;
  const ULONG lResult = ReadUShort(ID_AOI_HEIGHT, lValue);
  if (lResult == TB_RESULT_OK) aValue = static_cast<USHORT>(lValue - AOI_HEIGHT_EXTRA);
  return lResult;
}
ULONG TbBaslerCam::SetAOIWidth(USHORT aValue) const { return WriteUShort(ID_AOI_WIDTH, aValue); }
ULONG TbBaslerCam::GetAOIWidth(USHORT& aValue) const { return ReadUShort(ID_AOI_WIDTH, aValue); }
// Takes 0 to 16 inclusive, the same range the getter checks.
ULONG TbBaslerCam::SetSpatialCorrectionDelay(UCHAR aValue) const {
  assert(IsSpatialCorrectionDelay(aValue));
  return WriteUChar(ID_SPATIAL_CORRECTION_DELAY, aValue);
}
ULONG TbBaslerCam::GetSpatialCorrectionDelay(UCHAR& aValue) const {
  return ReadChecked(ID_SPATIAL_CORRECTION_DELAY, aValue, IsSpatialCorrectionDelay);
}
ULONG TbBaslerCam::SetSpatialCorrectionStartingLine(StartingLine aLine) const {
  assert(IsStartingLine(aLine));
  return WriteUChar(ID_SPATIAL_CORRECTION_STARTING_LINE, aLine);
}
ULONG TbBaslerCam::GetSpatialCorrectionStartingLine(StartingLine& aLine) const {
  return ReadEnum(ID_SPATIAL_CORRECTION_STARTING_LINE, aLine, IsStartingLine);
}
ULONG TbBaslerCam::SetVideoDataOutputMode(VideoDataOutputMode aMode) const {
  assert(IsVideoDataOutputMode(aMode));
  return WriteUChar(ID_VIDEO_DATA_OUTPUT_MODE, aMode);
}
ULONG TbBaslerCam::GetVideoDataOutputMode(VideoDataOutputMode& aMode) const {
  return ReadEnum(ID_VIDEO_DATA_OUTPUT_MODE, aMode, IsVideoDataOutputMode);
}
// Sent as 1 or 0, while on reading any non-zero byte counts as on.
ULONG TbBaslerCam::SetImageFlip(bool aOn) const { return WriteUChar(ID_IMAGE_FLIP, aOn ? 1 : 0); }
ULONG TbBaslerCam::GetImageFlip(bool& aOn) const {
  return ReadFlag(ID_IMAGE_FLIP, aOn);
}
