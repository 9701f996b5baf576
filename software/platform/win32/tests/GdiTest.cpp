// The memory GDI: DIB sections in memory contexts, and text drawn into them.
#include <gtest/gtest.h>

#include <vector>

#include "Win32Gdi.h"

namespace {

// BITMAPINFO declares room for a single colour, so mMore must follow it directly to give bmiColors
// the 256 entries an 8-bit section can use.
struct Info {
  BITMAPINFO mInfo;
  RGBQUAD mMore[255];
};

// Builds an uncompressed header with a grey ramp: entry i has all three channels at i, so index 0
// is black and 255 is white. The tests vary only size and depth.
Info Header(LONG aWidth, LONG aHeight, USHORT aBits) {
  Info l{};
  l.mInfo.bmiHeader.biSize = 40;
  l.mInfo.bmiHeader.biWidth = aWidth;
  l.mInfo.bmiHeader.biHeight = aHeight;
  l.mInfo.bmiHeader.biPlanes = 1;
  l.mInfo.bmiHeader.biBitCount = aBits;
  l.mInfo.bmiHeader.biCompression = BI_RGB;
  l.mInfo.bmiHeader.biClrUsed = 256;
  RGBQUAD* lColors = l.mInfo.bmiColors;
  for (int i = 0; i < 256; ++i) lColors[i] = RGBQUAD{UCHAR(i), UCHAR(i), UCHAR(i), 0};
  return l;
}

TEST(GdiTest, SectionsHoldZeroedPaddedRowsAndRefuseOtherHeaders) {
  HDC lDC = CreateCompatibleDC(nullptr);
  ASSERT_NE(lDC, nullptr);
  void* lBits = nullptr;
  Info lInfo = Header(5, 3, 24);
  HBITMAP lBitmap = CreateDIBSection(lDC, &lInfo.mInfo, DIB_RGB_COLORS, &lBits, nullptr, 0);
  ASSERT_NE(lBitmap, nullptr);
  ASSERT_NE(lBits, nullptr);
  // Five pixels of 3 bytes take 15 bytes, padded to a multiple of four: 16. Three such rows make
  // the 48 bytes compared below.
  EXPECT_EQ(TbBitmapStride(5, 24), 16u);
  const auto* lBytes = static_cast<const UCHAR*>(lBits);
  EXPECT_EQ(std::vector<UCHAR>(lBytes, lBytes + 48), std::vector<UCHAR>(48, 0));
  // Each tuple spoils one thing: zero width, zero height, a depth of 12, a negative width.
  for (const auto& [lWidth, lHeight, lDepth] : {std::tuple{0, 3, 24}, {5, 0, 24}, {5, 3, 12}, {-5, 3, 32}}) {
    Info lBad = Header(lWidth, lHeight, static_cast<USHORT>(lDepth));
    // Starts out non-null, so the check below proves that a refused call clears the caller's
    // pointer.
    void* lNone = &lInfo;
    EXPECT_EQ(CreateDIBSection(lDC, &lBad.mInfo, DIB_RGB_COLORS, &lNone, nullptr, 0), nullptr);
    EXPECT_EQ(lNone, nullptr);
  }
  ASSERT_NE(SelectObject(lDC, lBitmap), nullptr);
  EXPECT_FALSE(DeleteObject(lBitmap));  // still selected
  // Deleting the context ends the selection, which is why the same DeleteObject now succeeds, and
  // succeeds once.
  EXPECT_TRUE(DeleteDC(lDC));
  EXPECT_TRUE(DeleteObject(lBitmap));
  EXPECT_FALSE(DeleteObject(lBitmap));
  EXPECT_FALSE(DeleteDC(lDC));
}

// Bottom-up rows: the picture's top row is the last row in memory.
TEST(GdiTest, TextIsDrawnAsBlocksFromThePicturesTop) {
  HDC lDC = CreateCompatibleDC(nullptr);
  void* lBits = nullptr;
  Info lInfo = Header(20, 16, 8);
  HBITMAP lBitmap = CreateDIBSection(lDC, &lInfo.mInfo, DIB_RGB_COLORS, &lBits, nullptr, 0);
  ASSERT_NE(lBitmap, nullptr);
  SelectObject(lDC, lBitmap);
  ASSERT_TRUE(TextOutA(lDC, 2, 1, "A ", 2));
  const auto* lPixels = static_cast<const UCHAR*>(lBits);
  // Takes y from the picture's top. A row is exactly 20 bytes, with no padding, so (4, 5) is byte
  // 10 * 20 + 4 = 204.
  auto lAt = [&](int x, int y) { return lPixels[(15 - y) * 20 + x]; };
  EXPECT_EQ(lAt(0, 0), 0);    // untouched
  EXPECT_EQ(lAt(2, 1), 255);  // the cell's background margin
  EXPECT_EQ(lAt(4, 5), 0);    // the block of 'A'
  EXPECT_EQ(lAt(12, 5), 255); // the space's cell
  EXPECT_EQ(lAt(19, 15), 0);
  DeleteDC(lDC);
  DeleteObject(lBitmap);
}

}  // namespace
