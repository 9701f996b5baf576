// The grab engine: its INI settings, its output size, the row copies, and frames grabbed from
// the device stand-in into samples of 32 and 24 bits, in order and reversed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DShowTestSupport.h"
#include "GrabEngine.h"
#include "DibImage.h"
#include "TbCameraCreator.h"
#include "TbCameraInterface.h"
#include "TbCameraLimits.h"
#include "TbCameraParameters.h"
#include "TbCameraRegistry.h"
#include "TbChannel.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbErrorInfo.h"
#include "TbXMLDocument.h"
#include "VidletImageGenerator.h"
#include "VidletUnit.h"
#include "Win32Clock.h"
#include "Win32Profile.h"

namespace {

using namespace dshowtest;
using tbhardware::VidletImageGenerator;
using GrabEngineDeviceTest = DeviceFolder;

using GrabEngineSettingsTest = SystemFolder;

// Tests the engine in layers: the settings against an INI file, the output size with a camera but
// no connection, the row copies on plain buffers, and at last the whole way from the configuration
// file through Connect to GrabFrame. The device tests compare pixels with the pattern byte at the
// same image offset. Samples are filled with a marker value beforehand, so a write into padding or
// into a sample that is too small shows up. Settings have to be in the INI file before an engine
// is constructed, because the constructor reads them.
TEST_F(GrabEngineSettingsTest, TheIniFileKeepsThePathAndTheRowOrder) {
  struct Case {
    const char* mTopBottom;  // null: no key
    int mRead;
    const char* mWritten;
  };
  // A 5 is read as 1, while -1 and 0 stay as they are and a missing key counts as 0. The file
  // afterwards holds the value as read, so the 5 has become a 1.
  const Case kCases[] = {{"5", 1, "1"}, {"1", 1, "1"}, {"-1", -1, "-1"}, {"0", 0, "0"}, {nullptr, 0, "0"}};
  for (const Case& lCase : kCases) {
    // Without this the case with no key would find the 0 that the case before it left in the file.
    std::filesystem::remove(mRoot / "windows" / "ZADO_VexlorSource.ini");
    if (lCase.mTopBottom != nullptr) WritePrivateProfileStringA("GENERAL", "TOP_BOTTOM", lCase.mTopBottom, kIni);
    {
      GrabEngine lEngine;
      // The capital C shows that the constructor has replaced the member's initial path, which
      // begins with a small c.
      EXPECT_STREQ(lEngine.mIniFile, "C:\\windows\\ZADO_VexlorSource.ini");
      EXPECT_EQ(lEngine.mTopBottom, lCase.mRead) << (lCase.mTopBottom ? lCase.mTopBottom : "none");
      EXPECT_STREQ(lEngine.mConfigFile, "c:\\config.xml");
    }
    // Read after the engine's scope has closed, so whatever the destructor writes is included.
    EXPECT_EQ(Ini("GENERAL", "TOP_BOTTOM"), lCase.mWritten);
    EXPECT_EQ(Ini("GENERAL", "CONFIG_FILE"), "c:\\config.xml");
    EXPECT_EQ(Ini("CLASS", "VERSION"), GrabEngine::GetVersionLine());
    EXPECT_FALSE(Ini("DRIVER", "VERSION").empty());
  }
  // A path in the file takes precedence over the built-in default.
  WritePrivateProfileStringA("GENERAL", "CONFIG_FILE", "c:\\cameras\\left.xml", kIni);
  GrabEngine lEngine;
  EXPECT_STREQ(lEngine.mConfigFile, "c:\\cameras\\left.xml");
  EXPECT_EQ(std::string(GrabEngine::GetVersionLine()).rfind("ZADO_VexlorSource", 0), 0u);
  // The last eight characters are the space and the seven of the version; together with the check
  // of the start, this leaves the tag between them open.
  EXPECT_EQ(std::string(GrabEngine::GetVersionLine()).substr(std::strlen(GrabEngine::GetVersionLine()) - 8), " 1.1.0.0");
}

TEST_F(GrabEngineSettingsTest, TheOutputSizeFollowsBinningAndDecimation) {
  struct Case {
    USHORT mBinX, mBinY, mDecX, mDecY;
    USHORT mX, mY;
  };
  // Binning counts only when both directions have a factor: with 2 and 0 the size stays 1024 x
  // 768. Horizontal binning by 3 and decimation by 2 give 1024 / 6 = 170.67, expected as 171, so
  // plain truncation to 170 would fail.
  const Case kCases[] = {{2, 2, 1, 1, 512, 384}, {2, 0, 1, 1, 1024, 768}, {3, 1, 2, 1, 171, 768}, {1, 1, 1, 1, 1024, 768}};
  for (const Case& lCase : kCases) {
    GrabEngine lEngine;
    // A camera set by hand takes the place of the one Connect would create, so this test needs no
    // device.
    lEngine.mCamera = new TestCamera(&lEngine.mGrabber);
    ASSERT_EQ(lEngine.mCamera->SetParameter(ULONG{TB_CAMERA_SIZE_X}, ULONG{1024}, false), 0u);
    ASSERT_EQ(lEngine.mCamera->SetParameter(ULONG{TB_CAMERA_SIZE_Y}, ULONG{768}, false), 0u);
    ASSERT_EQ(lEngine.mCamera->SetParameter(ULONG{TB_CAMERA_BINNING_X}, lCase.mBinX, false), 0u);
    ASSERT_EQ(lEngine.mCamera->SetParameter(ULONG{TB_CAMERA_BINNING_Y}, lCase.mBinY, false), 0u);
    ASSERT_EQ(lEngine.mCamera->SetParameter(ULONG{TB_CAMERA_DECIMATION_X}, lCase.mDecX, false), 0u);
    ASSERT_EQ(lEngine.mCamera->SetParameter(ULONG{TB_CAMERA_DECIMATION_Y}, lCase.mDecY, false), 0u);
    // Has to follow the parameters, since the sizes of the buffer and the work image are derived
    // from them.
    ASSERT_TRUE(lEngine.SetupImage());
    EXPECT_EQ(lEngine.mSizeX, lCase.mX);
    EXPECT_EQ(lEngine.mSizeY, lCase.mY);
    EXPECT_EQ(lEngine.mImageBuffer.GetSizeX(), lCase.mX);
    ASSERT_NE(lEngine.mDib, nullptr);
    const BITMAPINFOHEADER& h = lEngine.mDib->GetHeader();
    EXPECT_EQ(h.biWidth, lCase.mX);
    EXPECT_EQ(h.biHeight, lCase.mY);
    EXPECT_EQ(h.biBitCount, 32);
    EXPECT_EQ(h.biClrUsed, 256u);
    // Rows of 32-bit pixels need no padding, so the size is the plain product: 4 x 171 x 768 =
    // 525312 for the third case.
    EXPECT_EQ(h.biSizeImage, 4u * lCase.mX * lCase.mY);
    EXPECT_EQ(lEngine.mDib->GetColor(200).rgbRed, 200);
  }
}

TEST(RowCopyTest, CopyRowMovesExactlyItsBytesAtEveryLength) {
  // The lengths lie around the limits of the 64-byte blocks: 63 has no full block, 65 has one and
  // a byte over, and 1000 is 15 blocks and a rest of 40.
  for (ULONG lSize : {0u, 1u, 3u, 4u, 63u, 64u, 65u, 127u, 128u, 1000u}) {
    // Shifts of 1 and 8 move the destination off a 16-byte boundary, which non-temporal vector
    // stores require, so the copy has to cope with an unaligned start.
    for (ULONG lShift : {0u, 1u, 8u}) {
      // The target is 32 bytes longer than the copy, so even at a shift of 8 there are 24 marker
      // bytes behind it to reveal an overrun.
      std::vector<UCHAR> lSource(lSize + 16), lTarget(lSize + 32, 0xEE);
      // As 13 is odd, the values repeat only after 256 bytes; a block copied to a place 64 bytes
      // off would not match.
      for (ULONG i = 0; i < lSource.size(); ++i) lSource[i] = static_cast<UCHAR>(i * 13 + 1);
      CopyRow(lTarget.data() + lShift, lSource.data(), lSize);
      for (ULONG i = 0; i < lTarget.size(); ++i) {
        const UCHAR lWanted = i >= lShift && i < lShift + lSize ? lSource[i - lShift] : 0xEE;
        ASSERT_EQ(lTarget[i], lWanted) << lSize << "+" << lShift << " at " << i;
      }
    }
  }
}

TEST(RowCopyTest, FlipCopyPutsTheFirstRowLastWithBothStrides) {
  // 640 x 480 at 24 bits: a stride of 1920, the first row 1920 x 479 bytes in.
  const ULONG lStride = TbBitmapStride(640, 24);
  ASSERT_EQ(lStride, 1920u);
  std::vector<UCHAR> lSource(lStride * 480), lTarget(lStride * 480);
  for (ULONG r = 0; r < 480; ++r) std::memset(lSource.data() + r * lStride, static_cast<int>(r & 0xFF), lStride);
  FlipCopy(lTarget.data(), lSource.data(), 640, 480, lStride, lStride, 24);
  // The first byte of the last target row comes from source row 0, and the byte just before it
  // ends the row filled from source row 1.
  EXPECT_EQ(lTarget[1920u * 479u], 0);
  EXPECT_EQ(lTarget[1920u * 479u - 1], 1);
  // Source row 479 was filled with its low byte, 479 - 256 = 223.
  EXPECT_EQ(lTarget[0], static_cast<UCHAR>(479));
  // Packed 5-pixel rows of 15 bytes into padded rows of 16: the pad byte stays.
  std::vector<UCHAR> lPacked(15 * 2, 7), lPadded(16 * 2, 0);
  // Each row moves the smaller stride, 15 bytes, which leaves target bytes 15 and 31 alone.
  FlipCopy(lPadded.data(), lPacked.data(), 5, 2, 15, 16, 24);
  EXPECT_EQ(lPadded[14], 7);
  EXPECT_EQ(lPadded[15], 0);
  EXPECT_EQ(lPadded[31], 0);
}

TEST_F(GrabEngineDeviceTest, AConnectedEngineGrabsPaddedRowsInBothOrdersAndDepths) {
  // A width of 30 makes padding visible: a 24-bit row has 90 bytes of pixels in a stride of 92,
  // while a 32-bit row fills its 120 bytes exactly.
  WriteConfig(kTestCamera, 30, 8);
  GrabEngine lEngine;
  // The lambda after the assertion runs only when the connection failed, to put the grabber's
  // error, the camera type and the connection state into the message.
  ASSERT_TRUE(lEngine.Connect(lEngine.mConfigFile)) << [&] {
    TbErrorInfo lInfo;
    lEngine.mGrabber.GetErrorInfo(&lInfo);
    return std::string(lInfo.mMessage) + " / " + lEngine.mCameraType + " connected " +
           std::to_string(lEngine.mGrabber.IsConnected());
  }();
  EXPECT_STREQ(lEngine.mCameraType, kTestCamera);
  ASSERT_EQ(lEngine.mSizeX, 30);
  ASSERT_EQ(lEngine.mSizeY, 8);
  const TbChannel lChannel(0, TbString(""));
  for (INT lDepth : {24, 32}) {
    for (INT lOrder : {0, 1}) {
      // The GrabFrame overload without a depth takes it from this member, so it is set before the
      // grab.
      lEngine.mBitCount = lDepth;
      lEngine.mTopBottom = lOrder;
      const ULONG lStride = TbBitmapStride(30, static_cast<USHORT>(lDepth));
      const ULONG lBytes = static_cast<ULONG>(lDepth / 8);
      std::vector<UCHAR> lSample(lStride * 8, 0xAB);
      ASSERT_TRUE(lEngine.GrabFrame(lSample.data(), static_cast<ULONG>(lSample.size()), lChannel));
      for (ULONG r = 0; r < 8; ++r) {
        // When reversed, image row 0 is found in the sample's last row, 7; otherwise image and
        // sample rows agree.
        const ULONG lRow = lOrder == 1 ? 7 - r : r;
        for (ULONG x = 0; x < 30; ++x) {
          // The camera delivers one byte per pixel, so the pixel's index is also its offset in the
          // pattern: row 2, column 5 is byte 65.
          const ULONG lOffset = r * 30 + x;
          if (lOffset < 4) continue;  // the block ID
          const UCHAR lGrey = VidletImageGenerator::PatternByte(lOffset);
          const UCHAR* p = lSample.data() + lRow * lStride + x * lBytes;
          ASSERT_EQ(p[0], lGrey) << lDepth << "/" << lOrder << " " << r << "," << x;
          ASSERT_EQ(p[1], lGrey);
          ASSERT_EQ(p[2], lGrey);
        }
        if (lDepth == 24) {
          EXPECT_EQ(lSample[lRow * lStride + 90], 0xAB);  // the pad bytes stay
        }
      }
    }
  }
  // A sample too small for the rows stays as it is; the grab itself went well.
  std::vector<UCHAR> lShort(TbBitmapStride(30, 24) * 8 - 1, 0xCD);
  lEngine.mBitCount = 24;
  // The sample has 735 bytes where 8 rows of 92 need 736. One missing byte is enough for nothing
  // to be written, and the true result does not tell the caller so.
  ASSERT_TRUE(lEngine.GrabFrame(lShort.data(), static_cast<ULONG>(lShort.size()), lChannel));
  EXPECT_EQ(lShort, std::vector<UCHAR>(lShort.size(), 0xCD));
  // A failed grab drops the camera: false from then on, the sample untouched.
  lEngine.mGrabber.Disconnect();
  std::vector<UCHAR> lSample(TbBitmapStride(30, 24) * 8, 0xCD);
  // This call fails in the grab and drops the camera; the second one below fails because there is
  // no camera any more.
  EXPECT_FALSE(lEngine.GrabFrame(lSample.data(), static_cast<ULONG>(lSample.size()), lChannel));
  EXPECT_EQ(lEngine.mCamera, nullptr);
  EXPECT_FALSE(lEngine.GrabFrame(lSample.data(), static_cast<ULONG>(lSample.size()), lChannel));
  EXPECT_EQ(lSample, std::vector<UCHAR>(lSample.size(), 0xCD));
}

// Two pins grab at once through the one engine, each at its own depth: every sample holds a
// whole frame of the pattern at its pin's depth, none a part of the other's. (The device
// stand-in streams on its first channel only, so both pins grab that one.)
TEST_F(GrabEngineDeviceTest, TwoPinsGrabbingAtOnceGetWholeFramesOfTheirOwnDepth) {
  WriteConfig(kTestCamera, 30, 8);
  GrabEngine lEngine;
  ASSERT_TRUE(lEngine.Connect(lEngine.mConfigFile));
  const TbChannel lChannel(0, TbString(""));
  // Each thread reports into a string of its own, read after both are joined; an empty string
  // means no fault, and the first fault ends that thread's loops.
  auto lPin = [&](INT aDepth, std::string& aFault) {
    const ULONG lStride = TbBitmapStride(30, static_cast<USHORT>(aDepth));
    const ULONG lBytes = static_cast<ULONG>(aDepth / 8);
    for (int lFrame = 0; lFrame < 32 && aFault.empty(); ++lFrame) {
      // A new sample for each frame keeps pixels of an earlier frame from passing as this one's.
      std::vector<UCHAR> lSample(lStride * 8, 0xAB);
      // The depth is passed with the call because mBitCount is shared by both threads.
      if (!lEngine.GrabFrame(lSample.data(), static_cast<ULONG>(lSample.size()), lChannel, aDepth)) {
        aFault = "grab failed";
        return;
      }
      for (ULONG lOffset = 4; lOffset < 30 * 8 && aFault.empty(); ++lOffset) {
        // Byte 65 is row 2, pixel 5, so at 24 bits it starts at 2 x 92 + 5 x 3 = 199 in the
        // sample.
        const UCHAR* p = lSample.data() + (lOffset / 30) * lStride + (lOffset % 30) * lBytes;
        const UCHAR lGrey = VidletImageGenerator::PatternByte(lOffset);
        if (p[0] != lGrey || p[1] != lGrey || p[2] != lGrey) aFault = "pixel " + std::to_string(lOffset);
      }
      if (aDepth == 24 && lSample[90] != 0xAB) aFault = "pad byte written";
    }
  };
  std::string lFault24, lFault32;
  // std::thread copies its arguments; std::ref lets the lambda write to the string out here.
  std::thread lFirst(lPin, 24, std::ref(lFault24));
  std::thread lSecond(lPin, 32, std::ref(lFault32));
  lFirst.join();
  lSecond.join();
  EXPECT_EQ(lFault24, "");
  EXPECT_EQ(lFault32, "");
}

TEST_F(GrabEngineDeviceTest, ConnectionFailuresLeaveTheDeviceDisconnected) {
  GrabEngine lMissing;
  EXPECT_FALSE(lMissing.Connect(lMissing.mConfigFile));  // no file yet
  EXPECT_FALSE(lMissing.mGrabber.IsConnected());
  // mCameraType has room for 128 characters and the closing zero, so the first name is one too
  // long; the second fits but no camera is registered under it.
  for (const std::string& lType : {std::string(129, 'x'), std::string("No Such Camera")}) {
    WriteConfig(lType, 30, 8);
    GrabEngine lEngine;
    EXPECT_FALSE(lEngine.Connect(lEngine.mConfigFile)) << lType.size();
    EXPECT_FALSE(lEngine.mGrabber.IsConnected());
    EXPECT_EQ(lEngine.mCamera, nullptr);
  }
}

}  // namespace
