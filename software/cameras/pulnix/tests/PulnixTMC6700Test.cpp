// The TMC-6700CL and TMC-1000-CL against the register-bank camera model: what the registers
// read as, the update through the cache, bank changes, refusals and the XML element.
#include <unistd.h>

#include <functional>

#include "PulnixTestSupport.h"
#include "TbPulnixTMC6700.h"
#include "TbXMLDocument.h"
#include "VidletPulnixRegisterCamera.h"

namespace {

using tbhardware::VidletBytes;
using tbhardware::VidletPulnixRegisterCamera;
using tbhardware::VidletSerialFault;

// Each test presets registers in mPeer first and builds its TbPulnixTMC6700 afterwards, because
// the constructor is what reads the registers into the object. A Preset after that point changes
// the model but not the settings the object already holds.
class PulnixTMC6700Test : public PulnixCameraTest<VidletPulnixRegisterCamera> {
 protected:
  // Every register of a bank as the camera holds it.
  std::vector<UCHAR> Bank(int aBank) const {
    // A snapshot by value, indexed by register number, so element 0x1C is register 0x1C and a
    // state taken before an update can be compared with the one after it.
    std::vector<UCHAR> lRegisters;
    for (UCHAR lRegister = 0; lRegister < VidletPulnixRegisterCamera::REGISTERS; ++lRegister) {
      lRegisters.push_back(mPeer.Register(aBank, lRegister));
    }
    return lRegisters;
  }
  TbCameraLimits mLimits = PulnixTMC6700Limits();
};

// Register 0x07 as the shutter settings it stands for.
TEST_F(PulnixTMC6700Test, ShutterRegister) {
  // Taken together the rows give the layout: the low four bits are the dial, 0x10 selects mode 2
  // or 3, 0x20 is direct and 0x40 is gamma. With 0x10 set, dial code 9 means mode 2 (0x19) and
  // other codes mean mode 3 (0x13). In 0x5F the code is 15, which is not 9, so the mode is 3 and
  // the dial reads as its maximum, 9.
  const struct {
    UCHAR mRegister;
    ULONG mMode;
    UCHAR mDial;
    bool mDirect;
    bool mGamma;
  } lCases[] = {{0x19, 2, 9, false, false}, {0x5F, 3, 9, false, true}, {0x25, 0, 5, true, false},
                {0x13, 3, 3, false, false}};
  for (const auto& lCase : lCases) {
    mPeer.Preset(1, 0x07, lCase.mRegister);
    // Built anew for every row, since the preset value reaches the object only through the
    // constructor's reading.
    TbPulnixTMC6700 lCamera(&mGrabber, mLimits);
    // The starting values are ones no row expects, and the two flags start inverted, so a getter
    // that left its argument untouched would fail the comparison.
    ULONG lMode = 9;
    UCHAR lDial = 99;
    bool lDirect = !lCase.mDirect;
    bool lGamma = !lCase.mGamma;
    lCamera.GetSynchronizationMode(lMode);
    lCamera.GetShutterDial(lDial);
    lCamera.GetShutterMode(lDirect);
    lCamera.GetGammaCorrection(lGamma);
    // The cast makes the register print as a number in a failure message; a UCHAR would be
    // streamed as a character.
    EXPECT_EQ(lMode, lCase.mMode) << int{lCase.mRegister};
    EXPECT_EQ(lDial, lCase.mDial) << int{lCase.mRegister};
    EXPECT_EQ(lDirect, lCase.mDirect) << int{lCase.mRegister};
    EXPECT_EQ(lGamma, lCase.mGamma) << int{lCase.mRegister};
  }
}

// Reversed bytes, signed bytes, the matrix's 1/32 steps and the output format, and the VCA
// gain over its whole register range.
TEST_F(PulnixTMC6700Test, RegistersAsSettings) {
  // 0x13 is 0001 0011; read from the other end it is 1100 1000, which is 200. The next two
  // registers are mirrored the same way, 0x80 giving 1 and 0x01 giving 128.
  mPeer.Preset(1, 0x01, 0x13);  // VCA gain 200, bits reversed
  mPeer.Preset(1, 0x02, 0x80);  // ADC offset 1
  mPeer.Preset(1, 0x03, 0x01);  // ADC reference top 128
  // 0x75 is 0111 0101: the top two bits, 01, are the output format and the next two, 11, are level
  // 3.
  mPeer.Preset(1, 0x06, 0x75);  // YCrCb output, level 3, mode 1, white balance on
  // Matrix bytes are signed counts of 1/32: 0x80 is -128, and -128/32 is -4.0; 0x7F is 127, and
  // 127/32 is 3.96875. These are the two ends of the range.
  mPeer.Preset(1, 0x26, 0x80);  // RR -4.0
  mPeer.Preset(1, 0x1E, 0x7F);  // BB 3.96875
  mPeer.Preset(1, 0x27, 0x85);  // blue offset -123
  mPeer.Preset(1, 0x2C, 0x7F);  // DSP gain 127
  // Presets span two registers with the low byte at the lower address. 1049 is one above the
  // largest accepted value and 1048, used for asynchronous preset 8, is that largest value, so
  // both sides of the limit are read.
  mPeer.Preset(1, 0x1C, 0x19);  // manual preset 1: 0x0419 = 1049, refused
  mPeer.Preset(1, 0x1D, 0x04);
  mPeer.Preset(1, 0x2E, 0x18);  // asynchronous preset 8: 0x0418 = 1048
  mPeer.Preset(1, 0x2F, 0x04);
  TbPulnixTMC6700 lCamera(&mGrabber, mLimits);
  // The refused preset does not count as a failed construction: the object must come out without
  // an error.
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  SHORT lValue = 0;
  lCamera.GetGain(TbPulnixTMC6700::sVCAGainIndex, lValue);
  EXPECT_EQ(lValue, 200);
  lCamera.GetOffset(TbPulnixTMC6700::sADCOffsetIndex, lValue);
  EXPECT_EQ(lValue, 1);
  lCamera.GetOffset(TbPulnixTMC6700::sBlueOffsetIndex, lValue);
  EXPECT_EQ(lValue, -123);
  lCamera.GetGain(TbPulnixTMC6700::sDSPGainIndex, lValue);
  EXPECT_EQ(lValue, 127);
  UCHAR lByte = 0;
  lCamera.GetADCReferenceTop(lByte);
  EXPECT_EQ(lByte, 128);
  lCamera.GetEdgeEnhMode(lByte);
  EXPECT_EQ(lByte, 1);
  lCamera.GetEdgeEnhLevel(lByte);
  EXPECT_EQ(lByte, 3);
  LONGLONG lPixelType = 0;
  lCamera.GetPixelType(lPixelType);
  EXPECT_EQ(lPixelType, 0x40005);
  float lMatrix[9] = {};
  lCamera.GetColorMatrix(lMatrix[0], lMatrix[1], lMatrix[2], lMatrix[3], lMatrix[4], lMatrix[5], lMatrix[6],
                         lMatrix[7], lMatrix[8]);
  // Exact float comparison is sound here because multiples of 1/32 have an exact binary form;
  // 1.3125, for instance, is 42/32.
  EXPECT_EQ(lMatrix[0], -4.0f);
  EXPECT_EQ(lMatrix[8], 3.96875f);
  EXPECT_EQ(lMatrix[4], 1.3125f);
  USHORT lPreset = 0;
  lCamera.GetManualShutterPreset(1, lPreset);
  EXPECT_EQ(lPreset, 256);  // the default kept
  lCamera.GetAsyncShutterPreset(8, lPreset);
  EXPECT_EQ(lPreset, 1048);

  // Written back, only the refused preset changes (to its default, 256); a full update writes
  // every register again and nothing drifts.
  std::vector<UCHAR> lExpected = Bank(1);
  // The default 256 is 0x0100, so its low byte 0x00 belongs in 0x1C and its high byte 0x01 in
  // 0x1D.
  lExpected[0x1C] = 0x00;
  lExpected[0x1D] = 0x01;
  mPeer.ClearReceived();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  // After a lone 0xA8, each write is the register number with 0x40 added, the value and 0xA8,
  // followed by a read of the same register: 0x5C 0x00 0xA8, then 0x1C 0xA8. Registers whose value
  // already matches the cache do not appear.
  EXPECT_EQ(mPeer.GetReceived(), (VidletBytes{0xA8, 0x5C, 0x00, 0xA8, 0x1C, 0xA8, 0x5D, 0x01, 0xA8, 0x1D, 0xA8}));
  EXPECT_EQ(Bank(1), lExpected);
  ASSERT_EQ(lCamera.LocalUpdate(true), 0u) << ErrorText(lCamera);
  // The count runs on over both updates: 2 writes from the partial one and 58 from the full one.
  EXPECT_EQ(mPeer.CountWrites(), 2u + 58u);
  EXPECT_EQ(Bank(1), lExpected);
}

// Setters write their registers: bit orders, the matrix's truncation, level-controlled mode.
TEST_F(PulnixTMC6700Test, UpdateWritesTheRegisters) {
  TbPulnixTMC6700 lCamera(&mGrabber, mLimits);
  // 0x0F mirrored is 0xF0, the value expected in register 0x03 below.
  ASSERT_EQ(lCamera.SetADCReferenceTop(0x0F), 0u);
  // 0.05 * 32 is 1.6 and is cut to 1; -0.05 * 32 is -1.6 and is cut to -1, which is 0xFF. Rounding
  // would give 2 and 0xFE instead. -0.125 is exactly -4, or 0xFC.
  ASSERT_EQ(lCamera.SetColorMatrix(0.05f, -0.05f, 0, 0, 1, 0, 0, 0, -0.125f), 0u);
  ASSERT_EQ(lCamera.SetSynchronizationMode(2), 0u);
  // Mode 2 takes over the dial code: although 3 is set here, the register must end in 9 with 0x10
  // set, hence 0x19 below.
  ASSERT_EQ(lCamera.SetShutterDial(3), 0u);
  ASSERT_EQ(lCamera.SetGain(TbPulnixTMC6700::sVCAGainIndex, 255), 0u);
  // 1048 is 0x0418, split into 0x18 at 0x0C and 0x04 at 0x0D. Preset 9 lies 16 registers below
  // preset 1, which sits at 0x1C and 0x1D.
  ASSERT_EQ(lCamera.SetManualShutterPreset(9, 1048), 0u);
  ASSERT_EQ(lCamera.SetPixelType(0x10001), 0u);
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mPeer.Register(1, 0x03), 0xF0);
  EXPECT_EQ(mPeer.Register(1, 0x26), 0x01);
  EXPECT_EQ(mPeer.Register(1, 0x25), 0xFF);
  EXPECT_EQ(mPeer.Register(1, 0x1E), 0xFC);
  // The mask keeps the dial code and the 0x10 bit and leaves out the direct and gamma bits, which
  // this test does not set.
  EXPECT_EQ(mPeer.Register(1, 0x07) & 0x1F, 0x19);
  EXPECT_EQ(mPeer.Register(1, 0x01), 0xFF);
  EXPECT_EQ(mPeer.Register(1, 0x0C), 0x18);
  EXPECT_EQ(mPeer.Register(1, 0x0D), 0x04);
  // Only the two format bits are compared; the rest of register 0x06 carries the edge enhancement
  // and white balance settings.
  EXPECT_EQ(mPeer.Register(1, 0x06) >> 6, 2);
  EXPECT_EQ(TbPulnixTMC6700::MatrixByte(-4.0f), 0x80);
  EXPECT_EQ(TbPulnixTMC6700::MatrixByte(3.96875f), 0x7F);
}

// The settings go to the selected bank, also where another bank holds the same values.
TEST_F(PulnixTMC6700Test, BankChangeWritesTheNewBank) {
  // Bank 2 is made to differ from bank 1 in the lowest bit of every register from 0x01 up, so any
  // register that was not written shows up in the comparison at the end.
  for (UCHAR lRegister = 0x01; lRegister < 0x40; ++lRegister) {
    mPeer.Preset(2, lRegister, static_cast<UCHAR>(mPeer.Register(1, lRegister) ^ 0x01));
  }
  TbPulnixTMC6700 lCamera(&mGrabber, mLimits);
  // The constructor has read bank 1, so no setting differs from what was read. An update that
  // compared values alone would find nothing to write and leave bank 2 as it was; the changed bank
  // has to invalidate the cache.
  ASSERT_EQ(lCamera.SetRAMBank(2), 0u);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mPeer.GetActiveBank(), 2);
  for (UCHAR lRegister : {0x01, 0x02, 0x03, 0x06, 0x07, 0x0A, 0x1E, 0x26, 0x2C, 0x3F}) {
    EXPECT_EQ(mPeer.Register(2, lRegister), mPeer.Register(1, lRegister)) << int{lRegister};
  }
}

// A register the camera does not take ends the update with its code and the register named.
TEST_F(PulnixTMC6700Test, UpdateReportsTheFirstFailure) {
  TbPulnixTMC6700 lCamera(&mGrabber, mLimits);
  // The fault is added after construction, so the constructor still reads register 0x03. It
  // matches the read of that register, not the write: the written value arrives, but the read that
  // confirms it gets no answer.
  mPeer.AddFault(VidletSerialFault::On(VidletBytes{0x03, 0xA8}).NoAnswer());
  // The value has to differ from the one read before, or a partial update would skip register 0x03
  // and never meet the fault.
  ASSERT_EQ(lCamera.SetADCReferenceTop(7), 0u);
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_TIMEOUT);
  EXPECT_EQ(ErrorText(lCamera), "Camera register 0x03 was not written");
  mPeer.ClearReceived();
  // UpdateToCamera passes the code on unchanged but replaces the register's text with its own
  // general one.
  EXPECT_EQ(lCamera.UpdateToCamera(true), TB_RESULT_TIMEOUT);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
  // ClearReceived empties the received bytes but not this count, which is why the first update's
  // single write is still in it.
  EXPECT_EQ(mPeer.CountWrites(), 4u);  // 0x01, 0x02 and 0x03 of this update, 0x03 of the first
  // Here the serial port itself fails instead of the camera staying silent; only some error is
  // required, not a particular code.
  mDevice.SetSerialFailure(true);
  EXPECT_NE(lCamera.LocalUpdate(false), 0u);
}

// A camera that answers nothing leaves every default; a register that does not answer leaves
// its own.
TEST_F(PulnixTMC6700Test, UnreadRegistersKeepTheirDefaults) {
  // 0x10 mirrored is 0x08, so offset 8 below proves that the registers around the silent one were
  // still read.
  mPeer.Preset(1, 0x02, 0x10);
  mPeer.AddFault(VidletSerialFault::On(VidletBytes{0x03, 0xA8}).NoAnswer());
  TbPulnixTMC6700 lCamera(&mGrabber, mLimits);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  UCHAR lTop = 0;
  lCamera.GetADCReferenceTop(lTop);
  EXPECT_EQ(lTop, 255);
  SHORT lOffset = 0;
  lCamera.GetOffset(TbPulnixTMC6700::sADCOffsetIndex, lOffset);
  EXPECT_EQ(lOffset, 8);

  // Both cameras share mPeer, so the fault meant for the first is removed before the second is
  // built.
  mPeer.ClearFaults();
  mPeer.AddFault(VidletSerialFault::On("").NoAnswer());
  TbPulnixTMC6700 lSilent(&mGrabber, mLimits);
  float lMatrix[9] = {};
  lSilent.GetColorMatrix(lMatrix[0], lMatrix[1], lMatrix[2], lMatrix[3], lMatrix[4], lMatrix[5], lMatrix[6],
                         lMatrix[7], lMatrix[8]);
  // The arrays are copied into vectors so that the elements are compared; plain arrays would
  // compare by address.
  EXPECT_EQ(std::vector<float>(lMatrix, lMatrix + 9),
            std::vector<float>(TbPulnixTMC6700::sDefaultColorMatrix, TbPulnixTMC6700::sDefaultColorMatrix + 9));
  // Comparing with the literal as well pins the default itself, so that a changed default table
  // does not pass unnoticed.
  EXPECT_EQ(lMatrix[8], 1.625f);
  USHORT lPreset = 0;
  lSilent.GetManualShutterPreset(1, lPreset);
  EXPECT_EQ(lPreset, 256);
  bool lGamma = false;
  lSilent.GetGammaCorrection(lGamma);
  EXPECT_TRUE(lGamma);
}

TEST_F(PulnixTMC6700Test, SettersRefuseValuesOutOfRange) {
  // This has to come before the constructor, which otherwise reads the camera. As a multicast
  // slave the object sends nothing and starts from its defaults, which the checks after the table
  // rely on.
  mDevice.SetMulticastSlave(true);
  TbPulnixTMC6700 lCamera(&mGrabber, mLimits);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  // The calls are stored and run only in the loop, one at a time, each against its own expected
  // text. Most values lie just past a limit, such as 1049 or 3.97. Where index and value are both
  // wrong, as with preset 10 and 1049, the index is reported, so it must be checked first.
  const struct {
    std::function<ULONG()> mCall;
    const char* mText;
  } lCases[] = {
      {[&] { return lCamera.SetRAMBank(0); }, "Invalid RAM Bank index, value should be from 1 to 4."},
      {[&] { return lCamera.SetRAMBank(5); }, "Invalid RAM Bank index, value should be from 1 to 4."},
      {[&] { return lCamera.SetShutterDial(10); }, "Invalid shutter dial value, must be between 0 and 9."},
      {[&] { return lCamera.SetManualShutterPreset(0, 5); }, "Invalid manual shutter preset index, must be between 1 and 9."},
      {[&] { return lCamera.SetManualShutterPreset(3, 1049); },
       "Invalid manual shutter preset value, must be between 0 and 1048."},
      {[&] { return lCamera.SetManualShutterPreset(10, 1049); },
       "Invalid manual shutter preset index, must be between 1 and 9."},
      {[&] { return lCamera.SetAsyncShutterPreset(9, 1); }, "Invalid async shutter preset index, must be between 1 and 8."},
      {[&] { return lCamera.SetAsyncShutterPreset(8, 2000); },
       "Invalid async shutter preset value, must be between 0 and 1048."},
      {[&] { return lCamera.SetManualDirectShutter(1049); }, "Invalid manual direct value, must be between 0 and 1048."},
      {[&] { return lCamera.SetAsyncDirectShutter(1049); }, "Invalid async direct value, must be between 0 and 1048."},
      {[&] { return lCamera.SetEdgeEnhMode(4); }, "Invalid edge enhancement mode, must be from 0 to 3."},
      {[&] { return lCamera.SetEdgeEnhLevel(4); }, "Invalid edge enhancement level, must be from 0 to 3."},
      {[&] { return lCamera.SetColorMatrix(1, 0, 0, 0, 3.97f, 0, 0, 0, 1); },
       "Invalid color matrix parameter, must be between -4.0 and +3.96875"},
      {[&] { return lCamera.SetParameter(TbString("color_matrix_GG"), 4.0f); },
       "Invalid color matrix parameter, must be between -4.0 and +3.96875"},
      {[&] { return lCamera.SetParameter(TbString("color_matrix_BB"), -4.01f); },
       "Invalid color matrix parameter, must be between -4.0 and +3.96875"},
      {[&] {
         // Getters check their index as well; the local only serves as the output argument.
         USHORT lValue = 0;
         return lCamera.GetAsyncShutterPreset(0, lValue);
       },
       "Invalid async shutter preset index, must be between 1 and 8."},
  };
  for (const auto& lCase : lCases) {
    // Without this a call that set no text could pass on the text left by the row before.
    lCamera.ClearErrorInfo();
    EXPECT_EQ(lCase.mCall(), TB_RESULT_INVALID_ARGUMENT) << lCase.mText;
    EXPECT_EQ(ErrorText(lCamera), lCase.mText);
  }
  UCHAR lByte = 0;
  lCamera.GetRAMBank(lByte);
  // The refused banks 0 and 5 must not have been stored, and the same goes for the refused GG
  // values below, where the default 1.3125 is still in place.
  EXPECT_EQ(lByte, 1);
  float lGG = 0;
  EXPECT_EQ(lCamera.GetParameter(TbString("color_matrix_GG"), lGG), 0u);
  EXPECT_EQ(lGG, 1.3125f);
  USHORT lPreset = 0;
  // The braces give the argument the preset's own type, USHORT; a bare 77 would be an int.
  EXPECT_EQ(lCamera.SetParameter(TbString("async_preset_3"), USHORT{77}), 0u);
  EXPECT_EQ(lCamera.GetParameter(TbString("async_preset_3"), lPreset), 0u);
  EXPECT_EQ(lPreset, 77);
  // The upper limit itself is accepted, while 3.97 was refused above.
  EXPECT_EQ(lCamera.SetParameter(TbString("color_matrix_RB"), 3.96875f), 0u);
  // The two settings just changed are pending and a full update is asked for, yet a slave reports
  // success and sends nothing.
  EXPECT_EQ(lCamera.LocalUpdate(true), 0u);
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

// Adds one XML document per test. Its cursor is shared state: saving, loading and Replace start at
// the root element, so each walk into the document has to climb back out by as many levels as it
// went down.
class PulnixTMC6700XmlTest : public PulnixTMC6700Test {
 protected:
  void SetUp() override {
    // The base class shortens the clock's grace here, so leaving out this call would make the
    // protocol waits slow.
    PulnixTMC6700Test::SetUp();
    ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  }
  // Writes aText as the value of the model element's child aKey (inside aGroup when given).
  void Replace(const char* aKey, const char* aText, const char* aGroup = nullptr, const char* aAttribute = nullptr,
               const char* aCount = nullptr) {
    // A failed ASSERT returns from this helper only; the calling test goes on with the failure
    // recorded.
    ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
    ASSERT_EQ(mDocument.GotoElement("pulnix_tmc67000cl"), 0u);
    if (aGroup != nullptr) {
      // The group's name alone is not enough, since two groups are called manual_preset; the
      // attribute and its count select the right one.
      ASSERT_EQ(mDocument.GotoElement(aGroup, aAttribute, aCount), 0u);
    }
    ASSERT_EQ(mDocument.GotoElement(aKey), 0u);
    // After the deletion the cursor is on the parent, and creating the new element leaves it
    // there. The climb is therefore from the group, if one was given, to the model, to camera, to
    // the root.
    ASSERT_EQ(mDocument.DeleteElement(), 0u);
    ASSERT_EQ(mDocument.CreateElement(aKey, aText), 0u);
    if (aGroup != nullptr) mDocument.GotoParentElement();
    mDocument.GotoParentElement();
    mDocument.GotoParentElement();
  }
  // The process id in the name keeps test processes running side by side from using the same file.
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "pulnix-" + std::to_string(getpid()) + ".xml").c_str())};
};

// Saving keeps every setting, in two groups named alike and told apart by their attributes;
// loading restores them all and sends nothing.
TEST_F(PulnixTMC6700XmlTest, RoundTrip) {
  mDevice.SetMulticastSlave(true);
  TbPulnixTMC6700 lFirst(&mGrabber, mLimits);
  lFirst.SetRAMBank(3);
  lFirst.SetShutterMode(true);
  lFirst.SetShutterDial(7);
  lFirst.SetManualDirectShutter(1000);
  lFirst.SetAsyncDirectShutter(3);
  lFirst.SetGammaCorrection(false);
  lFirst.SetEdgeEnhMode(2);
  lFirst.SetEdgeEnhLevel(1);
  lFirst.SetExternalWhiteBalance(false);
  lFirst.SetADCReferenceTop(12);
  // Every preset gets its own value, 101 to 109 and 201 to 208, so neither swapped indices nor a
  // mix-up of the two groups can go unnoticed.
  for (UCHAR lPreset = 1; lPreset <= 9; ++lPreset) lFirst.SetManualShutterPreset(lPreset, 100 + lPreset);
  for (UCHAR lPreset = 1; lPreset <= 8; ++lPreset) lFirst.SetAsyncShutterPreset(lPreset, 200 + lPreset);
  // All nine values are multiples of 1/32, for example 1.28125 = 41/32, so the exact comparison
  // after loading holds.
  lFirst.SetColorMatrix(1.28125f, -0.09375f, -0.1875f, -0.09375f, 1.15625f, -0.0625f, -0.03125f, -0.125f, 3.96875f);
  ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
  // The second save has to replace the model's element, not add another; the count below checks
  // this.
  ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);

  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("pulnix_tmc67000cl"), 0u);
  EXPECT_EQ(mDocument.GotoElement("manual_preset", "quantity", "9"), 0u);
  mDocument.GotoParentElement();
  EXPECT_EQ(mDocument.GotoElement("manual_preset", "async_preset", "8"), 0u);
  USHORT lStored = 0;
  EXPECT_EQ(mDocument.GetValue("async_preset_8", lStored), 0u);
  EXPECT_EQ(lStored, 208);
  mDocument.GotoParentElement();
  mDocument.GotoParentElement();
  // The two climbs above lead from the group through the model to camera, so the loop counts
  // camera's direct children.
  int lElements = 0;
  ASSERT_EQ(mDocument.GotoFirstChild(), 0u);
  do {
    TbString lChild;
    mDocument.GetName(lChild);
    lElements += lChild == "pulnix_tmc67000cl" ? 1 : 0;
  } while (mDocument.GotoNextElement() == 0);
  mDocument.GotoParentElement();
  EXPECT_EQ(lElements, 1);
  // Back to the root, where LoadFromXML expects the cursor.
  mDocument.GotoParentElement();

  // A new object starts from the defaults, and the saved values differ from those known here: bank
  // 3 instead of 1, dial 7 instead of 0, gamma off instead of on, ADC top 12 instead of 255.
  // Saving and loading once more shows that a second pass changes nothing.
  TbPulnixTMC6700 lSecond(&mGrabber, mLimits);
  ASSERT_EQ(lSecond.LoadFromXML(mDocument), 0u) << ErrorText(lSecond);
  ASSERT_EQ(lSecond.SaveToXML(mDocument), 0u);
  ASSERT_EQ(lSecond.LoadFromXML(mDocument), 0u);
  UCHAR lByte = 0;
  bool lFlag = true;
  USHORT lWord = 0;
  lSecond.GetRAMBank(lByte);
  EXPECT_EQ(lByte, 3);
  lSecond.GetShutterMode(lFlag);
  EXPECT_TRUE(lFlag);
  lSecond.GetShutterDial(lByte);
  EXPECT_EQ(lByte, 7);
  lSecond.GetManualDirectShutter(lWord);
  EXPECT_EQ(lWord, 1000);
  lSecond.GetAsyncDirectShutter(lWord);
  EXPECT_EQ(lWord, 3);
  lSecond.GetGammaCorrection(lFlag);
  EXPECT_FALSE(lFlag);
  lSecond.GetEdgeEnhMode(lByte);
  EXPECT_EQ(lByte, 2);
  lSecond.GetEdgeEnhLevel(lByte);
  EXPECT_EQ(lByte, 1);
  lSecond.GetExternalWhiteBalance(lFlag);
  EXPECT_FALSE(lFlag);
  lSecond.GetADCReferenceTop(lByte);
  EXPECT_EQ(lByte, 12);
  for (UCHAR lPreset = 1; lPreset <= 9; ++lPreset) {
    lSecond.GetManualShutterPreset(lPreset, lWord);
    EXPECT_EQ(lWord, 100 + lPreset);
  }
  for (UCHAR lPreset = 1; lPreset <= 8; ++lPreset) {
    lSecond.GetAsyncShutterPreset(lPreset, lWord);
    EXPECT_EQ(lWord, 200 + lPreset);
  }
  float lMatrix[9] = {};
  lSecond.GetColorMatrix(lMatrix[0], lMatrix[1], lMatrix[2], lMatrix[3], lMatrix[4], lMatrix[5], lMatrix[6],
                         lMatrix[7], lMatrix[8]);
  EXPECT_EQ(std::vector<float>(lMatrix, lMatrix + 9),
            (std::vector<float>{1.28125f, -0.09375f, -0.1875f, -0.09375f, 1.15625f, -0.0625f, -0.03125f, -0.125f,
                                3.96875f}));
  TbString lName;
  mDocument.GetName(lName);
  // Saving and loading must leave the cursor on the root, as callers continue from there.
  EXPECT_STREQ(lName.c_str_ascii(), "Capture_Bench");
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

// Values the registers cannot hold are refused on load with the setter's text; what came
// before is applied. A missing element is 9.
TEST_F(PulnixTMC6700XmlTest, LoadChecksEveryValue) {
  mDevice.SetMulticastSlave(true);
  TbPulnixTMC6700 lCamera(&mGrabber, mLimits);
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u);
  // A null group means the key is a direct child of the model element; otherwise group, attribute
  // and count name the element that holds it.
  const struct {
    const char* mKey;
    const char* mText;
    const char* mGroup;
    const char* mAttribute;
    const char* mCount;
    const char* mMessage;
  } lCases[] = {
      {"shutter_dial", "12", nullptr, nullptr, nullptr, "Invalid shutter dial value, must be between 0 and 9."},
      {"ram_bank", "0", nullptr, nullptr, nullptr, "Invalid RAM Bank index, value should be from 1 to 4."},
      {"ram_bank", "5", nullptr, nullptr, nullptr, "Invalid RAM Bank index, value should be from 1 to 4."},
      {"async_preset_2", "1049", "manual_preset", "async_preset", "8",
       "Invalid async shutter preset value, must be between 0 and 1048."},
      {"color_matrix_RG", "5", "color_matrix", "quantity", "9",
       "Invalid color matrix parameter, must be between -4.0 and +3.96875"},
  };
  for (const auto& lCase : lCases) {
    // Writes a valid element again, undoing the previous row's Replace; otherwise the bad shutter
    // dial of the first row would also be reported for the rows after it.
    ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u);
    Replace(lCase.mKey, lCase.mText, lCase.mGroup, lCase.mAttribute, lCase.mCount);
    TbPulnixTMC6700 lOther(&mGrabber, mLimits);
    lOther.SetADCReferenceTop(1);
    EXPECT_EQ(lOther.LoadFromXML(mDocument), TB_RESULT_INVALID_ARGUMENT) << lCase.mKey;
    EXPECT_EQ(ErrorText(lOther), lCase.mMessage);
    UCHAR lByte = 0;
    // The refused value must not be stored: dial and bank still have their defaults, 0 and 1,
    // whichever row failed.
    lOther.GetShutterDial(lByte);
    EXPECT_EQ(lByte, 0) << lCase.mKey;
    lOther.GetRAMBank(lByte);
    EXPECT_EQ(lByte, 1) << lCase.mKey;
  }
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("pulnix_tmc67000cl"), 0u);
  // Removes the whole model element but keeps camera, so loading finds the parent without any
  // settings for this model.
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  mDocument.GotoParentElement();
  EXPECT_EQ(lCamera.LoadFromXML(mDocument), TB_RESULT_CORRUPTED_FILE);
  EXPECT_EQ(ErrorText(lCamera), "No settings for Pulnix TMC-6700CL in XML");
}

// A camera that answers no register: the constructor's reading stops after the first read
// that brought nothing, and the next update tries the camera again.
TEST_F(PulnixTMC6700Test, SilentCameraIsReadOnce) {
  mPeer.AddFault(tbhardware::VidletSerialFault::On("").NoAnswer());
  TbPulnixTMC6700 lCamera(&mGrabber, mLimits);
  // Giving up after one unanswered read spares the constructor a timeout for each remaining
  // register.
  EXPECT_EQ(mPeer.GetFrames().size(), 2u);  // the bank, one read
  mPeer.ClearFaults();
  mPeer.ClearReceived();
  lCamera.UpdateToCamera(true);
  // More than the constructor's two frames shows that the earlier silence is not remembered: once
  // the camera answers, the update goes on through the registers.
  EXPECT_GT(mPeer.GetFrames().size(), 2u);
}

}  // namespace
