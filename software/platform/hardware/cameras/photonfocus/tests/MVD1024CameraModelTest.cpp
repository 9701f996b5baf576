// The MV-D1024 model through the device double: byte-coded reads and acknowledged writes, the
// link status, the EEPROM behind its registers, banks, DAC words, the table port, the reset,
// its faults, its line and its name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TbResultCodes.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"
#include "VidletMVD1024Camera.h"

namespace {

using tbhardware::VidletBytes;
using tbhardware::VidletMVD1024Camera;
using tbplatform::Clock;

class MVD1024CameraModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    ASSERT_EQ(mDevice.ConfigPort(1, VidletMVD1024Camera::LINE), 0u);
  }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }

  // Sends the bytes one at a time and collects every answer byte.
  VidletBytes Exchange(const VidletBytes& aBytes) {
    VidletBytes lAnswers;
    for (UCHAR lByte : aBytes) {
      EXPECT_EQ(mDevice.SendCommand(1, &lByte, 1, 0), 0u);
      UCHAR lBuffer[8];
      UINT lSize = sizeof lBuffer;
      if (mDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswers.insert(lAnswers.end(), lBuffer, lBuffer + lSize);
    }
    return lAnswers;
  }
  VidletBytes WriteBytes(int aRegister, int aValue) {
    return {static_cast<UCHAR>((aRegister & 0x3F) | 0x40), static_cast<UCHAR>((aValue & 0x0F) | 0x80),
            static_cast<UCHAR>(((aValue & 0xF0) >> 4) | 0xC0)};
  }
  const VidletBytes ACKS = {0x06, 0x06, 0x06};

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  VidletMVD1024Camera mCamera;
  tbhardware::VidletDeviceDouble mDevice{mCamera};
};

TEST_F(MVD1024CameraModelTest, ReadsAndAcknowledgedWrites) {
  EXPECT_EQ(Exchange({0x01}), VidletBytes{VidletMVD1024Camera::PROBE_ANSWER});  // the probe
  EXPECT_EQ(WriteBytes(14, 1), (VidletBytes{0x4E, 0x81, 0xC0}));
  EXPECT_EQ(WriteBytes(6, 0xA5), (VidletBytes{0x46, 0x85, 0xCA}));
  EXPECT_EQ(Exchange(WriteBytes(6, 0xA4)), ACKS);
  EXPECT_EQ(Exchange({0x06}), VidletBytes{0xA4});
  EXPECT_EQ(Exchange({0x0F, 0x10, 0x11}), (VidletBytes{0xE8, 0x03, 0x00}));  // exposure from the saved settings
  EXPECT_EQ(Exchange({0x15, 0x16, 0x17}), (VidletBytes{0x40, 0x9C, 0x00}));  // frame time
  // Nibbles out of order are refused; a register that does not exist asks for the link status.
  EXPECT_EQ(Exchange({0x85}), VidletBytes{0x15});
  EXPECT_EQ(Exchange({0x46, 0xC1}), (VidletBytes{0x06, 0x15}));
  EXPECT_EQ(Exchange({0x62}), VidletBytes{0x18});
  EXPECT_EQ(Exchange({0x05}), VidletBytes{0x02});
  EXPECT_EQ(Exchange(WriteBytes(5, 2)), ACKS);
  EXPECT_EQ(Exchange({0x05}), VidletBytes{0x00});
  // Banks behind registers 48-63, and a DAC command word.
  EXPECT_EQ(Exchange(WriteBytes(47, 3)), ACKS);
  EXPECT_EQ(Exchange(WriteBytes(50, 0x7E)), ACKS);
  EXPECT_EQ(mCamera.GetBankRegister(3, 50), 0x7E);
  EXPECT_EQ(mCamera.GetBankRegister(0, 50), mCamera.GetEeprom(93 + 2));
  const USHORT lWord = 0x2000 | (4 << 10) | (0x5000 >> 6);
  EXPECT_EQ(lWord, 0x3140);
  EXPECT_EQ(Exchange(WriteBytes(8, lWord & 0xFF)), ACKS);
  EXPECT_EQ(Exchange(WriteBytes(9, lWord >> 8)), ACKS);
  EXPECT_EQ(mCamera.GetDacLevel(4), 0x5000 >> 6);
}

TEST_F(MVD1024CameraModelTest, EepromBehindItsRegistersAndTheReset) {
  // Read address 0x7FF: address low, command with the top bits, run.
  mCamera.SetEeprom(0x7FF, 0x5A);
  VidletBytes lBytes = WriteBytes(1, 0xFF);
  for (const VidletBytes& lMore : {WriteBytes(2, 0x17), WriteBytes(3, 0)}) lBytes.insert(lBytes.end(), lMore.begin(), lMore.end());
  EXPECT_EQ(Exchange(lBytes), VidletBytes(9, 0x06));
  EXPECT_EQ(Exchange({0x00}), VidletBytes{0x5A});
  // Register 1 took the address 0xFF, yet the probe still finds the camera.
  EXPECT_EQ(Exchange({0x01}), VidletBytes{VidletMVD1024Camera::PROBE_ANSWER});
  // A write while writes are disabled is refused at the run; enabled, it lands.
  VidletBytes lWrite = WriteBytes(0, 0x33);
  for (const VidletBytes& lMore : {WriteBytes(1, 0x10), WriteBytes(2, 0x08)}) lWrite.insert(lWrite.end(), lMore.begin(), lMore.end());
  EXPECT_EQ(Exchange(lWrite), VidletBytes(9, 0x06));
  EXPECT_EQ(Exchange(WriteBytes(3, 0)), (VidletBytes{0x06, 0x06, 0x15}));
  EXPECT_EQ(Exchange(WriteBytes(2, 6)), ACKS);
  EXPECT_EQ(Exchange(WriteBytes(3, 0)), ACKS);
  EXPECT_TRUE(mCamera.IsEepromWritable());
  EXPECT_EQ(Exchange(lWrite), VidletBytes(9, 0x06));
  EXPECT_EQ(Exchange(WriteBytes(3, 0)), ACKS);
  EXPECT_EQ(mCamera.GetEeprom(0x10), 0x33);
  // The factory copy and the size code.
  EXPECT_EQ(mCamera.GetEeprom(0), 6);
  EXPECT_EQ(mCamera.GetEeprom(512 + 53 + 1), mCamera.GetEeprom(53 + 1));
  // A reset: hold, then register 4 = 0 brings back the saved settings.
  EXPECT_EQ(Exchange(WriteBytes(15, 0x99)), ACKS);
  EXPECT_EQ(Exchange(WriteBytes(14, 1)), ACKS);
  EXPECT_EQ(Exchange(WriteBytes(4, 0)), ACKS);
  EXPECT_EQ(mCamera.CountResets(), 1u);
  EXPECT_EQ(Exchange({0x0F}), VidletBytes{0xE8});
  EXPECT_EQ(Exchange({0x04}), VidletBytes{0x00});
  mCamera.SetEepromStuckBusy(true);
  EXPECT_EQ(Exchange({0x04}), VidletBytes{0x02});
}

TEST_F(MVD1024CameraModelTest, TablePortAndFaults) {
  // Hold on, then the table control: data port on, table 2 (bits 1-2); address 0x0102, byte 0x77.
  for (const VidletBytes& lWrite : {WriteBytes(14, 1), WriteBytes(6, 0x05), WriteBytes(9, 0x02), WriteBytes(10, 0x01),
                                    WriteBytes(8, 0x77)}) {
    EXPECT_EQ(Exchange(lWrite), ACKS);
  }
  EXPECT_EQ(mCamera.GetTable(2)[0x102], 0x77);
  EXPECT_EQ(mCamera.GetActiveTable(), 2u);
  EXPECT_EQ(Exchange({0x08}), VidletBytes{0x77});
  // Register 6 is the table control only while holding: the mode is untouched.
  EXPECT_EQ(Exchange(WriteBytes(14, 0)), ACKS);
  EXPECT_EQ(Exchange({0x06}), VidletBytes{0x00});
  // Endless attention, dropped bytes and refusals.
  mCamera.SetWriteAnswer(0x18);
  EXPECT_EQ(Exchange(WriteBytes(7, 1)), (VidletBytes{0x18, 0x18, 0x18}));
  mCamera.SetWriteAnswer(-1);
  mCamera.AddFault(tbhardware::VidletSerialFault::On(VidletBytes{0x47}).NoAnswer().Times(1));
  EXPECT_EQ(Exchange({0x47}), VidletBytes{});
  mCamera.AddFault(tbhardware::VidletSerialFault::On(VidletBytes{0x47}).Refuse().Times(1));
  EXPECT_EQ(Exchange({0x47}), VidletBytes{0x15});
  EXPECT_EQ(Exchange(WriteBytes(7, 0x80)), ACKS);
  EXPECT_EQ(mCamera.GetRegister(7), 0x80);
}

TEST(MVD1024CameraModelRegistryTest, HearsItsLineOnlyAndIsRegistered) {
  tbplatform::VirtualClockScope lClock{tbplatform::ClockMode::VirtualAuto};
  EXPECT_TRUE(tbhardware::VidletCameraRegistry::Has("Photonfocus MV-D1024"));
  EXPECT_NE(tbhardware::VidletCameraRegistry::Create("Photonfocus MV-D1024"), nullptr);
  VidletMVD1024Camera lCamera(4096);
  EXPECT_EQ(lCamera.GetEeprom(0), 134);
  tbhardware::VidletDeviceDouble lDevice(lCamera);
  ASSERT_EQ(lDevice.ConfigPort(1, "8E1-9600"), 0u);
  const UCHAR lProbe = 0x01;
  EXPECT_EQ(lDevice.SendCommand(1, &lProbe, 1, 0), 0u);
  UCHAR lBuffer[4];
  UINT lSize = sizeof lBuffer;
  EXPECT_EQ(lDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0), TB_RESULT_TIMEOUT);
}

// The cameras built on the MV-D1024 by their plug-ins' names: the even ones answer at 8E1
// only, the others at 8N1 only; the -28 and the QX41 have one tap, the rest two.
TEST(MVD1024CameraModelRegistryTest, TwelveNamesWithTheirParityAndTaps) {
  tbplatform::VirtualClockScope lClock{tbplatform::ClockMode::VirtualAuto};
  const struct {
    const char* mName;
    bool mEven;
    UCHAR mTaps;
  } lNames[] = {
      {"Photon Focus MV-D1024-28", false, 1},  {"Photon Focus MV-D1024-28 (Even Parity)", true, 1},
      {"Photon Focus MV-D1024-80", false, 2},  {"Photon Focus MV-D1024-80 (Even Parity)", true, 2},
      {"Photon Focus MV-D1024-160", false, 2}, {"Photon Focus MV-D1024-160 (Even Parity)", true, 2},
      {"Volmo QX41", false, 1},                {"Volmo QX41 - Even Parity", true, 1},
      {"Volmo QX47", false, 2},                {"Volmo QX47 - Even Parity", true, 2},
      {"Volmo QX49", false, 2},                {"Volmo QX49 - Even Parity", true, 2},
  };
  for (const auto& lName : lNames) {
    SCOPED_TRACE(lName.mName);
    auto lPeer = tbhardware::VidletCameraRegistry::Create(lName.mName);
    ASSERT_NE(lPeer, nullptr);
    auto* lCamera = dynamic_cast<VidletMVD1024Camera*>(lPeer.get());
    ASSERT_NE(lCamera, nullptr);
    // Header byte 9 (the last 32 EEPROM bytes) holds the camera's taps in its high nibble.
    EXPECT_EQ(lCamera->GetEeprom(lCamera->GetEepromSize() - VidletMVD1024Camera::HEADER_SIZE + 9) >> 4, lName.mTaps);
    for (bool lEvenLine : {false, true}) {
      tbhardware::VidletDeviceDouble lDevice(*lCamera);
      ASSERT_EQ(lDevice.ConfigPort(1, lEvenLine ? "8E1-9600" : "8N1-9600"), 0u);
      const UCHAR lProbe = 0x01;
      EXPECT_EQ(lDevice.SendCommand(1, &lProbe, 1, 0), 0u);
      UCHAR lBuffer[4];
      UINT lSize = sizeof lBuffer;
      const ULONG lResult = lDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0);
      EXPECT_EQ(lResult, lEvenLine == lName.mEven ? TB_RESULT_OK : TB_RESULT_TIMEOUT) << lEvenLine;
    }
  }
}

}  // namespace
