/*
 * Checks that error information belongs to the thread that set it and is given out once:
 * GetErrorInfo passes the object to the caller and leaves the thread with none. A later
 * SetThreadError replaces what was pending, and SetErrorInfo with NULL drops it.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "ComErrorInfo.h"
#include "ComGuid.h"
#include "TbString.h"

namespace {

const IID kSomeInterface = {0x73B50F4D, 0x4BB1, 0x4E04, {0x90, 0xD3, 0x84, 0x42, 0xDE, 0x63, 0xAE, 0xDC}};

std::string Text(BSTR aText) {
  std::string lText = tbcom::StringFromBstr(aText).c_str_ascii();
  // Takes the string over, so the callers can reuse their BSTR variable without freeing it.
  SysFreeString(aText);
  return lText;
}

TEST(ErrorInformation, IsHandedOverOnceAndBelongsToItsThread) {
  ASSERT_TRUE(tbcom::SetThreadError(kSomeInterface, "TbImgComp.TbPixelType.1", "Object is not initialized"));
  // Runs while this thread's error is still pending; the other thread must not see it.
  std::thread([] {
    IErrorInfo* lOther = reinterpret_cast<IErrorInfo*>(1);
    EXPECT_EQ(GetErrorInfo(0, &lOther), S_FALSE);
    EXPECT_EQ(lOther, nullptr);
    // Left pending on purpose: it must not replace the error checked below.
    tbcom::SetThreadError(kSomeInterface, "other", "left at thread end");
  }).join();

  IErrorInfo* lInfo = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &lInfo), S_OK);
  ASSERT_NE(lInfo, nullptr);
  GUID lGuid{};
  lInfo->GetGUID(&lGuid);
  EXPECT_EQ(lGuid, kSomeInterface);
  BSTR lText = nullptr;
  lInfo->GetSource(&lText);
  EXPECT_EQ(Text(lText), "TbImgComp.TbPixelType.1");
  lInfo->GetDescription(&lText);
  EXPECT_EQ(Text(lText), "Object is not initialized");
  lInfo->Release();

  IErrorInfo* lAgain = nullptr;
  EXPECT_EQ(GetErrorInfo(0, &lAgain), S_FALSE);
  EXPECT_EQ(lAgain, nullptr);
  EXPECT_EQ(GetErrorInfo(0, nullptr), E_POINTER);
}

TEST(ErrorInformation, SettingReplacesAndNullClears) {
  tbcom::SetThreadError(kSomeInterface, "first", "first");
  tbcom::SetThreadError(kSomeInterface, "second", "\x80uro");
  IErrorInfo* lInfo = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &lInfo), S_OK);
  BSTR lText = nullptr;
  lInfo->GetDescription(&lText);
  // Byte 0x80 of the ANSI text arrives as the euro sign.
  EXPECT_EQ(std::u16string(lText), u"\u20ACuro");
  SysFreeString(lText);
  lInfo->Release();

  tbcom::SetThreadError(kSomeInterface, "x", "y");
  EXPECT_EQ(SetErrorInfo(0, nullptr), S_OK);
  EXPECT_EQ(GetErrorInfo(0, &lInfo), S_FALSE);
}

}  // namespace
