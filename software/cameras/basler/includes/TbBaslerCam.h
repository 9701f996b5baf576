// The Basler binary command protocol on the device's camera serial port (port 1).
//
// A frame is STX 0x02, the command ID, a length byte (bits 0-6 the data length n, bit 7 the
// read flag), n data bytes (none in a read request), the BCC (XOR of the ID, the length byte
// and, without the read flag, the data bytes) and ETX 0x03. The camera answers every frame with
// ACK 0x06 or NAK 0x15; a read request is then answered by a frame carrying the n data bytes.
// Values of two and three bytes go low byte first.
//
// TbBaslerCam runs one transaction per operation and returns result codes only; the camera
// classes own the texts. A refused frame gives 19, a bad reply 18, a value read outside its
// command's set 34 (the value is handed out all the same), a device failure or silence the
// device's result (30 when nothing came within 500 ms of the clock seam). The device hands out
// what has arrived after a short look, less than a reply's wire time at 9600 baud, so the
// acknowledge and the reply are asked for again while they are on their way.
#pragma once

#include <cstddef>
#include <vector>

#include "TbCameraSilence.h"
#include "TbObject.h"
#include "TbString.h"
#include "Win32Types.h"

class TbDevice;

class TbBaslerCam : public TbObject {
 public:
  enum VideoDataOutputMode : UCHAR {
    SINGLE_8_BIT = 0,
    DUAL_8_BIT = 1,
    SINGLE_10_BIT = 2,
    DUAL_10_BIT = 3,
    SINGLE_20MHZ_8_BIT_RGB = 8,
    SINGLE_60MHZ_8_BIT = 9,
    DUAL_40MHZ_8_BIT = 10,
    SINGLE_60MHZ_10_BIT = 11,
    DUAL_40MHZ_10_BIT = 12
  };
  enum ExposureTimeControlMode : UCHAR {
    FREE_RUN_PROGRAMMABLE = 0,
    FREE_RUN_EDGE_CONTROLLED = 2,
    EX_SYNC_LEVEL_CONTROLLED = 4,
    EX_SYNC_PROGRAMMABLE = 5,
    EX_SYNC_EDGE_CONTROLLED = 6
  };
  enum DigitalShift : UCHAR { NO_DIGITAL_SHIFT = 0, DIGITAL_SHIFT_1 = 1, DIGITAL_SHIFT_2 = 2, DIGITAL_SHIFT_3 = 3 };
  enum TestImage : UCHAR {
    NO_TEST_IMAGE = 0,
    TEST_IMAGE_1 = 1,
    TEST_IMAGE_2 = 2,
    TEST_IMAGE_3 = 3,
    TEST_IMAGE_4 = 4,
    TEST_IMAGE_5 = 5,
    TEST_IMAGE_6 = 6
  };
  enum StartingLine : UCHAR { RED_LINE = 0, BLUE_LINE = 1 };

  static constexpr UCHAR STX = 0x02;
  static constexpr UCHAR ETX = 0x03;
  static constexpr UCHAR ACK = 0x06;
  static constexpr UCHAR NAK = 0x15;
  static constexpr ULONG PORT = 1;
  static constexpr UCHAR MAX_DATA_LENGTH = 127;
  static constexpr ULONG MAX_TIMER = 0xFFFFFF;
  static constexpr USHORT RESET_CODE = 1999;
  static constexpr USHORT AOI_HEIGHT_EXTRA = 2;
  // The result of an operation on a port whose configuration failed: nothing is sent.
  static constexpr ULONG RESULT_PORT_NOT_CONFIGURED = 23;
  // The result of a read whose value lies outside its command's set.
  static constexpr ULONG RESULT_OUTSIDE_SET = 34;

  // Command IDs.
  enum : UCHAR {
    ID_VENDOR = 0x01,
    ID_MODEL = 0x02,
    ID_PRODUCT_ID = 0x03,
    ID_SERIAL_NUMBER = 0x04,
    ID_RESET = 0x42,
    ID_EXPOSURE_TIME_CONTROL_MODE = 0xA0,
    ID_TEST_IMAGE = 0xA1,
    ID_HORIZONTAL_BINNING = 0xA3,
    ID_VERTICAL_BINNING = 0xA4,
    ID_DIGITAL_SHIFT = 0xA5,
    ID_TIMER_1 = 0xA6,
    ID_TIMER_2 = 0xA7,
    ID_AOI_OFFSET_Y = 0xA8,
    ID_AOI_OFFSET_X = 0xA9,
    ID_AOI_HEIGHT = 0xAA,
    ID_AOI_WIDTH = 0xAB,
    ID_SPATIAL_CORRECTION_DELAY = 0xAD,
    ID_SPATIAL_CORRECTION_STARTING_LINE = 0xAE,
    ID_VIDEO_DATA_OUTPUT_MODE = 0xC0,
    ID_IMAGE_FLIP = 0xC1
  };

  struct Header {
    UCHAR mSTX;
    UCHAR mCommandID;
    UCHAR mDataLength : 7;
    UCHAR mReadFlag : 1;
  };
  struct Footer {
    UCHAR mBCC;
    UCHAR mETX;
  };

  // Stores the device, configures port 1 with aPortSettings and empties its answer queue; the
  // port counts as connected only when both succeeded.
  TbBaslerCam(TbDevice& aDevice, const TbString& aPortSettings);
  ~TbBaslerCam() = default;
  TbBaslerCam(const TbBaslerCam&) = delete;
  TbBaslerCam& operator=(const TbBaslerCam&) = delete;

  bool IsPortConnected() const { return mPortConnected; }
  // Within a sequence of it (a constructor's reading), a camera that answered nothing makes
  // every later operation give 30 at once, sending nothing.
  const tbcamlib::TbCameraSilence& Silence() const { return mSilence; }

  // --- the frame, pure ---
  // Header and footer of a frame whose data (for a write) the caller has placed in aData.
  static void InitHeader(Header& aHeader, Footer& aFooter, UCHAR aCommandID, UCHAR aLength, bool aReadFlag,
                         const UCHAR* aData);
  static void ComputeBCC(const Header& aHeader, Footer& aFooter, const UCHAR* aData, UCHAR aDataSize);
  // 0 for a frame whose STX, ETX, length and BCC hold; 18 otherwise.
  static ULONG VerifyCommand(const Header& aHeader, const Footer& aFooter, const UCHAR* aData, UCHAR aDataSize);
  // The bytes on the wire: 5 + n for a write, 5 for a read request.
  static std::vector<UCHAR> BuildFrame(const Header& aHeader, const Footer& aFooter, const UCHAR* aData);
  // Takes a frame of n data bytes out of aBytes; false when aBytes does not hold 5 + n bytes.
  static bool ParseFrame(const std::vector<UCHAR>& aBytes, UCHAR aDataSize, Header& aHeader, Footer& aFooter,
                         UCHAR* aData);
  // The frames of the typed operations, for a write of aData and for a read of n bytes.
  static std::vector<UCHAR> WriteFrame(UCHAR aCommandID, const UCHAR* aData, UCHAR aDataSize);
  static std::vector<UCHAR> ReadRequest(UCHAR aCommandID, UCHAR aDataSize);

  // --- typed operations ---
  ULONG WriteUChar(UCHAR aCommandID, UCHAR aValue) const;
  ULONG ReadUChar(UCHAR aCommandID, UCHAR& aValue) const;
  ULONG WriteUShort(UCHAR aCommandID, USHORT aValue) const;
  ULONG ReadUShort(UCHAR aCommandID, USHORT& aValue) const;
  ULONG WriteUInt24(UCHAR aCommandID, ULONG aValue) const;
  ULONG ReadUInt24(UCHAR aCommandID, ULONG& aValue) const;
  ULONG ReadString(UCHAR aCommandID, TbString& aValue) const;

  // --- named operations ---
  ULONG ResetCamera() const;
  ULONG SetExposureTimeControlMode(ExposureTimeControlMode aMode) const;
  ULONG GetExposureTimeControlMode(ExposureTimeControlMode& aMode) const;
  ULONG SetTestImage(TestImage aImage) const;
  ULONG GetTestImage(TestImage& aImage) const;
  ULONG SetHorizontalBinning(bool aOn) const;
  ULONG GetHorizontalBinning(bool& aOn) const;
  ULONG SetVerticalBinning(bool aOn) const;
  ULONG GetVerticalBinning(bool& aOn) const;
  ULONG SetDigitalShift(DigitalShift aShift) const;
  ULONG GetDigitalShift(DigitalShift& aShift) const;
  ULONG SetTimer1(ULONG aValue) const;
  ULONG GetTimer1(ULONG& aValue) const;
  ULONG SetTimer2(ULONG aValue) const;
  ULONG GetTimer2(ULONG& aValue) const;
  ULONG SetAOIOffsetX(USHORT aValue) const;
  ULONG GetAOIOffsetX(USHORT& aValue) const;
  ULONG SetAOIOffsetY(USHORT aValue) const;
  ULONG GetAOIOffsetY(USHORT& aValue) const;
  ULONG SetAOIHeight(USHORT aValue) const;
  ULONG GetAOIHeight(USHORT& aValue) const;
  ULONG SetAOIWidth(USHORT aValue) const;
  ULONG GetAOIWidth(USHORT& aValue) const;
  ULONG SetSpatialCorrectionDelay(UCHAR aValue) const;
  ULONG GetSpatialCorrectionDelay(UCHAR& aValue) const;
  ULONG SetSpatialCorrectionStartingLine(StartingLine aLine) const;
  ULONG GetSpatialCorrectionStartingLine(StartingLine& aLine) const;
  ULONG SetVideoDataOutputMode(VideoDataOutputMode aMode) const;
  ULONG GetVideoDataOutputMode(VideoDataOutputMode& aMode) const;
  ULONG SetImageFlip(bool aOn) const;
  ULONG GetImageFlip(bool& aOn) const;

  // The read checks of the enumerated commands.
  static bool IsVideoDataOutputMode(UCHAR aValue);
  static bool IsExposureTimeControlMode(UCHAR aValue);

 private:
  // One frame out and its acknowledge in.
  ULONG SendFrame(const Header& aHeader, const Footer& aFooter, const UCHAR* aData, UCHAR aDataSize) const;
  // One reply frame of aDataSize bytes, checked.
  ULONG ReceiveFrame(Header& aHeader, Footer& aFooter, UCHAR* aData, UCHAR aDataSize) const;
  // Up to aCount bytes into aBuffer, asking the device until they are all there: 0, 30 at
  // aDeadline (aHave tells what came), or the device's code.
  ULONG Receive(UCHAR* aBuffer, UINT aCount, UINT& aHave, LONGLONG aDeadline) const;
  ULONG Write(UCHAR aCommandID, const UCHAR* aData, UCHAR aDataSize) const;
  ULONG Read(UCHAR aCommandID, UCHAR* aData, UCHAR aDataSize) const;
  // A one-byte read with its check: 34 when aValid refuses the byte (still handed out).
  ULONG ReadChecked(UCHAR aCommandID, UCHAR& aValue, bool (*aValid)(UCHAR)) const;
  // An enumeration's byte, handed out also when its check refuses it.
  template <class TEnum>
  ULONG ReadEnum(UCHAR aCommandID, TEnum& aValue, bool (*aValid)(UCHAR)) const {
    UCHAR lValue = static_cast<UCHAR>(aValue);
    const ULONG lResult = ReadChecked(aCommandID, lValue, aValid);
    if (lResult == 0 || lResult == RESULT_OUTSIDE_SET) aValue = static_cast<TEnum>(lValue);
    return lResult;
  }
  // A bool byte: any byte but 0 is true.
  ULONG ReadFlag(UCHAR aCommandID, bool& aOn) const;

  TbDevice& mDevice;
  bool mPortConnected;
  tbcamlib::TbCameraSilence mSilence;
};

static_assert(sizeof(TbBaslerCam::Header) == 3);
static_assert(sizeof(TbBaslerCam::Footer) == 2);
static_assert(offsetof(TbBaslerCam::Header, mCommandID) == 1);
static_assert(offsetof(TbBaslerCam::Footer, mETX) == 1);
