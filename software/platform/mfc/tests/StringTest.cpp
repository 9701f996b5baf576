/*
 * Checks the string class on its own: slices and searches, formatting and editing, direct buffer
 * access, and loading from module string tables. It needs no fixture, as it opens no window.
 */
#include <gtest/gtest.h>

#include "MfcResources.h"
#include "MfcString.h"

TEST(CStringTest, SlicesClampToTheText) {
  CString lText("Adapter 12");
  EXPECT_EQ(lText.Left(7), "Adapter");
  EXPECT_EQ(lText.Right(2), "12");
  EXPECT_EQ(lText.Mid(8), "12");
  // Ten characters less the three skipped leave seven, so a count of 100 is cut to 7.
  EXPECT_EQ(lText.Mid(3, 100), "pter 12");
  EXPECT_EQ(lText.Left(-1), "");
  EXPECT_EQ(lText.Mid(50), "");
  EXPECT_EQ(lText.GetAt(99), '\0');
  EXPECT_EQ(lText.Find('1'), 8);
  EXPECT_EQ(lText.Find("pt", 9), -1);
  EXPECT_EQ(lText.ReverseFind('e'), 5);
}

TEST(CStringTest, FormatsEditsAndTrims) {
  CString lText;
  lText.Format("%u fps, %s", 25u, "ok");
  EXPECT_EQ(lText, "25 fps, ok");
  lText.AppendFormat(" [%02X]", 0xAu);
  EXPECT_EQ(lText, "25 fps, ok [0A]");
  CString lPadded("  x y \r\n");
  EXPECT_EQ(lPadded.Trim(), "x y");
  CString lPath("C:\\a\\b");
  EXPECT_EQ(lPath.Replace("\\", "/"), 2);
  EXPECT_EQ(lPath, "C:/a/b");
  EXPECT_EQ(CString("Abc").CompareNoCase("aBC"), 0);
  EXPECT_EQ(CString("a") + "b" + CString("c") + 'd', "abcd");
}

TEST(CStringTest, BufferEndsAtTheFirstNul) {
  CString lText;
  char* lBuffer = lText.GetBuffer(16);
  // GetBuffer(16) gives room for 16 characters and the terminator, hence 17.
  std::snprintf(lBuffer, 17, "%s", "last_config.xml");
  lText.ReleaseBuffer();
  EXPECT_EQ(lText, "last_config.xml");
  EXPECT_EQ(lText.GetLength(), 15);
}

TEST(CStringTest, LoadsFromTheCurrentModuleThenTheApplication) {
  AFX_MODULE_STATE lPlugin("plugin");
  AfxGetAppModuleState()->AddString(900, "application text");
  lPlugin.AddString(901, "plug-in text");
  CString lText;
  {
    AFX_MANAGE_STATE(&lPlugin);
    EXPECT_TRUE(lText.LoadString(901));
    EXPECT_EQ(lText, "plug-in text");
    EXPECT_TRUE(lText.LoadString(900));
    EXPECT_EQ(lText, "application text");
  }
  // Leaving the block restored the application's module, which has no 901; the failed load also
  // empties the earlier text.
  EXPECT_FALSE(lText.LoadString(901));
  EXPECT_TRUE(lText.IsEmpty());
}
