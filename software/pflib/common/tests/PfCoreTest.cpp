// The shared core over a camera held in memory: the header's size code, check and layouts,
// the property engine's lookups, type rules and iteration, and the result texts.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PfCore.h"

namespace {

// The camera behind the handle: its EEPROM, its registers, and an address that fails to read.
struct MemoryCamera {
  // Handle() passes the address of this record as the handle; the functions below ignore the
  // handle and reach the rest through sCamera.
  PfCommonRecord mCommon{};
  // One byte per element, all zero until WriteHeader or a test fills them.
  std::vector<int> mEeprom = std::vector<int>(2048, 0);
  // A register missing from the map reads as a timeout, so erasing an entry makes that register
  // fail.
  std::map<int, int> mRegisters;
  // -1 matches none of the addresses the tests read, so by default no read fails.
  int mFailingAddress = -1;
  int mFailingReads = 0;  // of the "Flaky" entry
  int mActive = 0;
};
// Set by SetUp and cleared by TearDown: the handlers and library functions below may run only
// inside a PfCoreTest.
MemoryCamera* sCamera = nullptr;
// When false, getPropertyList answers null, as a library without a table would.
bool sHasTable = true;

// Times out while mFailingReads is above 0, counting it down, and then answers 7; with the default
// count of 0 it answers 7 at once.
int ReadFlaky(PfHandle, PfValue* aValue) {
  if (sCamera->mFailingReads > 0) {
    --sCamera->mFailingReads;
    return PF_ERR_TIMEOUT;
  }
  aValue->mValue.mInt = 7;
  return PF_OK;
}
int ReadActive(PfHandle, PfValue* aValue) {
  aValue->mValue.mInt = sCamera->mActive;
  return PF_OK;
}
// Takes 0 to 3. A refused value leaves mActive as it was.
int WriteActive(PfHandle, PfValue* aValue) {
  if (aValue->mValue.mInt < 0 || aValue->mValue.mInt > 3) return PF_ERR_INVALID_VALUE;
  sCamera->mActive = aValue->mValue.mInt;
  return PF_OK;
}
// Stores the low byte only, so a written 300 is kept as 44. Reads of "LinePause" do not come
// through a handler: the entry has none, and its register kind leads to pfReadReg.
int WriteLinePause(PfHandle, PfValue* aValue) {
  sCamera->mRegisters[32] = aValue->mValue.mInt & 0xFF;
  return PF_OK;
}

// The entries after the common ones each serve a case: a register with a write handler, a hidden
// EEPROM value of three bytes, a kind (9) the engine does not know, and a handler entry without
// handlers. The null name ends the table.
const PfProperty kTable[] = {
    PF_COMMON_PROPERTIES,
    {"LinePause", PF_KIND_REGISTER, PF_TYPE_INT, 32, nullptr, WriteLinePause},
    {"Flaky", PF_KIND_HANDLER, PF_TYPE_INT, 0, ReadFlaky, nullptr},
    {"Secret", PF_KIND_EEPROM | PF_KIND_HIDDEN, PF_TYPE_INT24, 100, nullptr, nullptr},
    {"ActiveLUT", PF_KIND_HANDLER, PF_TYPE_INT, 0, ReadActive, WriteActive},
    {"Odd", 9, PF_TYPE_INT, 0, nullptr, nullptr},
    {"NoHandler", PF_KIND_HANDLER, PF_TYPE_INT, 0, nullptr, nullptr},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

}  // namespace

// What the core calls of its library.
const PfProperty* getPropertyList(PfHandle) { return sHasTable ? kTable : nullptr; }
// Defined outside the unnamed namespace, like its neighbours, because the core links to these
// functions by name. The byte and the error code share one return value, and the failing address
// is checked before the range.
int pfReadEeprom(PfHandle, unsigned aAddress) {
  if (static_cast<int>(aAddress) == sCamera->mFailingAddress) return PF_ERR_TIMEOUT;
  return aAddress < sCamera->mEeprom.size() ? sCamera->mEeprom[aAddress] : PF_ERR_OUT_OF_RANGE;
}
// Asks count first: operator[] alone would insert a 0 and turn a missing register into a readable
// one.
int pfReadReg(PfHandle, int aRegister) { return sCamera->mRegisters.count(aRegister) ? sCamera->mRegisters[aRegister] : PF_ERR_TIMEOUT; }
int pfReadWOI(PfHandle, PfWindow*) { return PF_ERR_UNSUPPORTED; }
int pfSetWOI(PfHandle, PfWindow*) { return PF_ERR_UNSUPPORTED; }
int PfReadMaxExposure(PfHandle, PfValue* aValue) {
  aValue->mValue.mFloat = 1.0f;
  return PF_OK;
}
int PfReadMinExposure(PfHandle, PfValue* aValue) {
  aValue->mValue.mFloat = 1e-5f;
  return PF_OK;
}

namespace {

// gtest builds a new fixture for each test, so each starts with an empty camera; only the two
// file-level variables outlive it and need resetting.
class PfCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sCamera = &mCamera;
    // LooksUpNamesAndChecksTypes leaves this false, which would otherwise carry over into the next
    // test.
    sHasTable = true;
    // FeedbackFallsBackToTheBuiltInOne expects this as the first previous callback.
    mCamera.mCommon.mFeedback = PfBuiltInFeedback;
  }
  void TearDown() override { sCamera = nullptr; }
  PfHandle Handle() { return &mCamera.mCommon; }

  // A 2048-byte EEPROM whose header (the last 32 bytes) holds aBytes, with the check word over
  // bytes 0-29 at 30 when aChecked.
  void WriteHeader(std::vector<uint8_t> aBytes, bool aChecked) {
    // Pads with zeros up to the check word's place, so callers pass 30 bytes.
    aBytes.resize(32, 0);
    if (aChecked) {
      // The check word is bits 5 to 20 of the seeded CRC, stored low byte first: 0xD9E5 becomes
      // 0xE5 at 30 and 0xD9 at 31.
      const uint32_t lCheck = (PfCrc32(0x0A260872, aBytes.data(), 30) >> 5) & 0xFFFF;
      aBytes[30] = static_cast<uint8_t>(lCheck);
      aBytes[31] = static_cast<uint8_t>(lCheck >> 8);
    }
    // Size code 6 makes the reader look at 2048 - 32 = 2016. A test that wants another code must
    // set it after this call.
    mCamera.mEeprom[0] = 6;
    for (int lAt = 0; lAt < 32; ++lAt) mCamera.mEeprom[2048 - 32 + lAt] = aBytes[lAt];
  }
  int Get(const char* aName, PfValue& aValue) { return pfGetProperty(Handle(), aName, &aValue); }

  MemoryCamera mCamera;
};

// Exactly 30 bytes, the length the check word covers, so the CRC test can pass data() with 30 and
// stay inside the vector.
const std::vector<uint8_t> kHeader = {0x10, 0x00, 0x00, 0x04, 0x00, 0x04, 0x40, 0x1f, 0x10, 0x18, 0x00, 0x00, 0x4a,
                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 27, 0, 0x39, 0x30, 0, 0};

// The seed gives even thirty zero bytes a check word other than 0, so a header of 32 zeros does
// not pass the check.
TEST(PfHeaderCheckTest, CheckWordOfKnownHeaders) {
  const uint8_t lZeros[30] = {};
  EXPECT_EQ((PfCrc32(0x0A260872, lZeros, 30) >> 5) & 0xFFFF, 0xAE15u);
  EXPECT_EQ((PfCrc32(0x0A260872, kHeader.data(), 30) >> 5) & 0xFFFF, 0xD9E5u);
  EXPECT_EQ(PfCrc32(0, reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u);  // the standard check value
}

// Each case gets a fresh camera, and its flags are compared as a whole, so a leftover bit shows up
// as well as a missing one.
TEST_F(PfCoreTest, ReadsTheHeaderOfEitherLayout) {
  struct Case {
    const char* mWhat;
    int mSizeCode;
    std::vector<uint8_t> mBytes;
    bool mChecked;
    int mResult;
    int mWidth, mHeight;
    int mLayout;
  };
  // The old layout keeps each dimension less one, low byte first: 0xFF, 0x03 is 1023 and is
  // expected back as 1024.
  std::vector<uint8_t> lOld = {0xFF, 0x03, 0xFF, 0x03, 0x10, 0x27};
  lOld.resize(30, 0);
  // The largest value accepted at 29 when no check word matches; lRefused takes the next one.
  lOld[29] = 99;
  std::vector<uint8_t> lRefused = lOld;
  lRefused[29] = 100;
  std::vector<uint8_t> lCheckedHigh = kHeader;
  lCheckedHigh[29] = 200;  // a matching check word wins over the word at 29
  // The sizes and the layout of refused cases are placeholders: the loop moves on before comparing
  // them.
  const Case lCases[] = {
      {"current", 6, kHeader, true, PF_OK, 1024, 1024, PF_LAYOUT_CURRENT},
      {"current, 200 at 29", 6, lCheckedHigh, true, PF_OK, 1024, 1024, PF_LAYOUT_CURRENT},
      {"old at 99", 6, lOld, false, PF_OK, 1024, 1024, PF_LAYOUT_OLD},
      {"old refused at 100", 6, lRefused, false, PF_BAD_HEADER, 0, 0, -1},
      {"size code 7", 7, kHeader, true, PF_BAD_HEADER, 0, 0, -1},
      {"4096 bytes beyond the library's reach", 134, kHeader, true, PF_BAD_HEADER, 0, 0, -1},
  };
  for (const Case& lCase : lCases) {
    // Assignment replaces the contents but not the address, so sCamera and Handle() stay valid.
    mCamera = MemoryCamera();
    WriteHeader(lCase.mBytes, lCase.mChecked);
    // Must follow WriteHeader, which puts 6 here.
    mCamera.mEeprom[0] = lCase.mSizeCode;
    mCamera.mCommon.mFlags = 0xFFFF;  // cleared by the reader
    EXPECT_EQ(PfReadHeader(Handle(), 2048), lCase.mResult) << lCase.mWhat;
    const bool lValid = lCase.mResult == PF_OK;
    EXPECT_EQ(mCamera.mCommon.mFlags, lValid ? PF_FLAG_HEADER_VALID : 0u) << lCase.mWhat;
    if (!lValid) continue;
    EXPECT_EQ(mCamera.mCommon.mHeaderLayout, lCase.mLayout) << lCase.mWhat;
    EXPECT_EQ(mCamera.mCommon.mResolution[0], lCase.mWidth) << lCase.mWhat;
    EXPECT_EQ(mCamera.mCommon.mResolution[1], lCase.mHeight) << lCase.mWhat;
  }
  // A 256-byte EEPROM keeps its header at 224.
  mCamera = MemoryCamera();
  WriteHeader(kHeader, true);
  // WriteHeader knows only the place at 2016, so its 32 bytes are copied to 256 - 32 = 224.
  for (int lAt = 0; lAt < 32; ++lAt) mCamera.mEeprom[224 + lAt] = mCamera.mEeprom[2016 + lAt];
  mCamera.mEeprom[0] = 130;
  EXPECT_EQ(PfReadHeader(Handle(), 2048), PF_OK);
  // Read errors end the reader with the error.
  mCamera.mFailingAddress = 0;
  // Address 0 holds the size code, so the reader fails before it has a place to look for the
  // header.
  EXPECT_EQ(PfReadHeader(Handle(), 2048), PF_ERR_TIMEOUT);
  mCamera.mEeprom[0] = 6;
  // Lies between 2016 and 2047: the size code reads well and the error comes from within the
  // header.
  mCamera.mFailingAddress = 2040;
  EXPECT_EQ(PfReadHeader(Handle(), 2048), PF_ERR_TIMEOUT);
  // The good read above had set this flag, so a failing reader has to take it away.
  EXPECT_EQ(mCamera.mCommon.mFlags & PF_FLAG_HEADER_VALID, 0u);
}

TEST_F(PfCoreTest, HeaderPropertiesComeThroughTheLayout) {
  std::vector<uint8_t> lBytes = kHeader;
  // Changed before WriteHeader because the check word covers this byte. At 128 it is also beyond
  // the old layout's limit of 99, so only a matching check word makes this header valid.
  lBytes[29] = 0x80;  // serial 0x80003039
  WriteHeader(lBytes, true);
  ASSERT_EQ(PfReadHeader(Handle(), 2048), PF_OK);
  PfValue lValue{};
  const std::pair<const char*, int32_t> lExpected[] = {
      {"FirmwareVersion", 0x10}, {"SensorTapsBits", 0x10},    {"CameraTapsBits", 0x18}, {"LUTFlags", 0x4a},
      {"ROIFlags", 0x00},        {"CharacteristicsFlags", 0}, {"TypeCode", 27},        {"MaxBitdepth", 8},
  };
  for (const auto& lEntry : lExpected) {
    EXPECT_EQ(Get(lEntry.first, lValue), PF_OK) << lEntry.first;
    EXPECT_EQ(lValue.mValue.mInt, lEntry.second) << lEntry.first;
  }
  // A serial number with its top bit set is a value, not an error code.
  EXPECT_EQ(Get("Serial", lValue), PF_OK);
  // Compared as unsigned, since 0x80003039 is negative as an int32_t.
  EXPECT_EQ(static_cast<uint32_t>(lValue.mValue.mInt), 0x80003039u);
  EXPECT_EQ(lValue.mType, PF_TYPE_INT32);
  EXPECT_EQ(Get("PixelClock", lValue), PF_OK);
  // 0x1f40 is 8000, and 8000 * 0.005 gives 40.
  EXPECT_FLOAT_EQ(lValue.mValue.mFloat, 0x1f40 * 0.005f);
  EXPECT_EQ(Get("Resolution", lValue), PF_OK);
  ASSERT_EQ(lValue.mCount, 2);
  EXPECT_EQ(lValue.mValue.mArray[0], 1024);
  EXPECT_EQ(lValue.mValue.mArray[1], 1024);
  // Without a valid header every header property and the pixel clock answer -892.
  mCamera.mCommon.mFlags = 0;
  EXPECT_EQ(Get("FirmwareVersion", lValue), PF_ERR_HEADER);
  EXPECT_EQ(Get("PixelClock", lValue), PF_ERR_HEADER);
  EXPECT_EQ(Get("MaxBitdepth", lValue), PF_ERR_HEADER);
  // The header is not read again here, so 5 is just a byte for "EepromCode" to return.
  mCamera.mEeprom[0] = 5;
  EXPECT_EQ(Get("EepromCode", lValue), PF_OK);  // EEPROM entries need no header
  EXPECT_EQ(lValue.mValue.mInt, 5);
  mCamera.mEeprom[100] = 0x01;
  mCamera.mEeprom[101] = 0x02;
  mCamera.mEeprom[102] = 0x03;
  EXPECT_EQ(Get("Secret", lValue), PF_OK);
  // Three bytes from address 100, low byte first. The entry is hidden from iteration only, so
  // asking by name works.
  EXPECT_EQ(lValue.mValue.mInt, 0x030201);
}

TEST_F(PfCoreTest, LooksUpNamesAndChecksTypes) {
  PfValue lValue{};
  mCamera.mRegisters[32] = 12;
  EXPECT_EQ(Get("linepause", lValue), PF_OK);  // case-blind
  EXPECT_EQ(lValue.mValue.mInt, 12);
  EXPECT_EQ(lValue.mType, PF_TYPE_INT);
  struct Case {
    const char* mName;
    int32_t mType;
    int mResult;
  };
  // "Resolution" is refused even with its own type, so the cause is the entry and not the type;
  // PF_TYPE_ANY gets past the type check of a writable entry but does not make one writable.
  const Case lCases[] = {
      {"Resolution", PF_TYPE_ARRAY, PF_ERR_READ_ONLY},  {"RESOLUTION", PF_TYPE_ANY, PF_ERR_READ_ONLY},
      {"LinePause", PF_TYPE_FLOAT, PF_ERR_TYPE_MISMATCH}, {"LinePause", PF_TYPE_ANY, PF_OK},
      {"LinePause", PF_TYPE_INT, PF_OK},                {"NoSuchThing", PF_TYPE_ANY, PF_ERR_UNKNOWN_PROPERTY},
  };
  for (const Case& lCase : lCases) {
    lValue = PfValue{};
    lValue.mType = lCase.mType;
    lValue.mValue.mInt = 300;
    EXPECT_EQ(pfSetProperty(Handle(), lCase.mName, &lValue), lCase.mResult) << lCase.mName << " " << lCase.mType;
  }
  // Only the two accepted writes reach the register, and both replace 12 by 44.
  EXPECT_EQ(mCamera.mRegisters[32], 300 & 0xFF);
  EXPECT_EQ(Get("nosuchthing", lValue), PF_ERR_UNKNOWN_PROPERTY);
  EXPECT_EQ(Get("Odd", lValue), PF_ERR_UNKNOWN_CASE);
  EXPECT_EQ(Get("NoHandler", lValue), PF_ERR_NO_HANDLER);
  // With the register gone pfReadReg times out, and that code comes back unchanged.
  mCamera.mRegisters.erase(32);
  EXPECT_EQ(Get("LinePause", lValue), PF_ERR_TIMEOUT);
  // The table choice: 0 when the camera takes it, 32 when it refuses.
  EXPECT_EQ(pfSelectLUT(Handle(), 2), PF_OK);
  EXPECT_EQ(mCamera.mActive, 2);
  // WriteActive refuses 9 with PF_ERR_INVALID_VALUE, but pfSelectLUT reports its own code instead.
  EXPECT_EQ(pfSelectLUT(Handle(), 9), PF_NOT_SUPPORTED);
  // Without a table the property calls name the missing symbol, while pfSelectLUT folds this
  // failure too into PF_NOT_SUPPORTED.
  sHasTable = false;
  EXPECT_EQ(Get("LinePause", lValue), PF_ERR_NO_SYMBOL);
  EXPECT_EQ(pfSetProperty(Handle(), "LinePause", &lValue), PF_ERR_NO_SYMBOL);
  const char* lName = nullptr;
  EXPECT_EQ(pfGetFirstProperty(Handle(), &lName, &lValue), PF_ERR_NO_SYMBOL);
  EXPECT_EQ(pfSelectLUT(Handle(), 1), PF_NOT_SUPPORTED);
}

TEST_F(PfCoreTest, IterationSkipsHiddenEntriesAndFailedReads) {
  WriteHeader(kHeader, true);
  ASSERT_EQ(PfReadHeader(Handle(), 2048), PF_OK);
  mCamera.mRegisters[32] = 8;
  PfValue lValue{};
  const char* lName = nullptr;
  std::vector<std::string> lNames;
  // Zero means the end of the list and nothing else. A failed read gives a nonzero code with the
  // name set, so the loop records that entry and goes on.
  for (int lResult = pfGetFirstProperty(Handle(), &lName, &lValue); lResult != 0;
       lResult = pfGetNextProperty(Handle(), &lName, &lValue)) {
    lNames.push_back(lName);
    // Stops an iteration that would not end, well above the 19 names expected.
    if (lNames.size() > 40) break;
  }
  EXPECT_EQ(lName, nullptr);
  const std::set<std::string> lListed(lNames.begin(), lNames.end());
  for (const char* lHidden : {"EepromCode", "TypeCode", "Serial", "Secret"}) EXPECT_EQ(lListed.count(lHidden), 0u) << lHidden;
  EXPECT_EQ(lNames.front(), "FirmwareVersion");
  // The five are LinePause, Flaky, ActiveLUT, Odd and NoHandler; "Secret" is hidden, and the last
  // two of the five fail to read.
  EXPECT_EQ(lNames.size(), 14u + 5u);  // failed reads are listed too
  EXPECT_EQ(Get("TypeCode", lValue), PF_OK);  // hidden entries still read by name

  // A failed first read: the next call shows that entry again. A failed later read is passed.
  mCamera.mCommon.mFlags = 0;  // every header entry fails
  EXPECT_EQ(pfGetFirstProperty(Handle(), &lName, &lValue), PF_ERR_HEADER);
  EXPECT_STREQ(lName, "FirmwareVersion");
  EXPECT_EQ(pfGetNextProperty(Handle(), &lName, &lValue), PF_ERR_HEADER);
  EXPECT_STREQ(lName, "FirmwareVersion");
  EXPECT_EQ(pfGetNextProperty(Handle(), &lName, &lValue), PF_ERR_HEADER);
  EXPECT_STREQ(lName, "SensorTapsBits");
}

TEST(PfLibraryInfoTest, TextsAndVersion) {
  EXPECT_STREQ(pfGetErrorString(0), "No Error.");
  // Unknown codes are printed as 32-bit two's complement: 2^32 - 924 is 0xfffffc64.
  EXPECT_STREQ(pfGetErrorString(-924), "Unknown Error 0xfffffc64");
  EXPECT_STREQ(pfGetErrorString(-1018), "Communication timeout!");
  EXPECT_STREQ(pfGetErrorString(PF_ERR_ARGUMENT), "Unknown Error 0x80000000");
  // Compares the 15 characters up to the build text, which is left open.
  EXPECT_EQ(std::strncmp(pfGetVersion(), "0.57beta build ", 15), 0);
  // Start at -1 because 0 is a right answer for the major number and an untouched variable would
  // pass for it.
  int lMajor = -1, lMinor = -1;
  pfGetVersionMajorMinor(&lMajor, &lMinor);
  EXPECT_EQ(lMajor, 0);
  EXPECT_EQ(lMinor, 57);
  EXPECT_NE(pfPortList(), nullptr);
}

TEST_F(PfCoreTest, FeedbackFallsBackToTheBuiltInOne) {
  // A lambda without captures converts to a plain function pointer, which can be compared below.
  const PfFeedback lMine = [](int) { return 1; };
  EXPECT_EQ(pfSetFeedback(Handle(), lMine), PfBuiltInFeedback);
  // Each call answers the callback it replaces. Null puts the built-in one back, so the record
  // does not end up holding null.
  EXPECT_EQ(pfSetFeedback(Handle(), nullptr), lMine);
  EXPECT_EQ(mCamera.mCommon.mFeedback, PfBuiltInFeedback);
  EXPECT_EQ(pfSetFeedback(Handle(), nullptr), PfBuiltInFeedback);
}

}  // namespace
