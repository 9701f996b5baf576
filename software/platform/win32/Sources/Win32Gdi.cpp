/*
 * Emulates the small part of GDI needed to draw text into memory bitmaps. Contexts and bitmaps are
 * both TbGdiObject, and a handle is its address, checked against gObjects before use. SelectObject
 * ties a bitmap to a context through mSelected and mHolder, which must agree; TextOutA then draws
 * into the selected bitmap by way of Plot. gLock guards the set and these links.
 */
#include "Win32Gdi.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

struct TbGdiObject {
  bool mContext = false;
  // A context: the selected bitmap. A bitmap: its header, memory and the context holding it.
  TbGdiObject* mSelected = nullptr;
  BITMAPINFOHEADER mHeader{};
  std::vector<RGBQUAD> mColors;
  std::unique_ptr<UCHAR[]> mBits;
  TbGdiObject* mHolder = nullptr;
};

namespace {

std::mutex gLock;
// Holds the objects created and not yet deleted. Looking an address up here does not touch its
// memory, so a stale handle can be turned down.
std::set<TbGdiObject*> gObjects;

// Call with gLock held.
bool Alive(TbGdiObject* aObject) { return aObject != nullptr && gObjects.count(aObject) != 0; }

// Writes one pixel of the colour (blue, green, red) into the bitmap.
void Plot(TbGdiObject& aBitmap, LONG aX, LONG aY, UCHAR aBlue, UCHAR aGreen, UCHAR aRed) {
  const BITMAPINFOHEADER& h = aBitmap.mHeader;
  const LONG lHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (aX < 0 || aY < 0 || aX >= h.biWidth || aY >= lHeight) return;
  // A positive height means bottom-up storage: with height 2, y = 0 is row 1 in memory.
  const LONG lRow = h.biHeight < 0 ? aY : lHeight - 1 - aY;
  UCHAR* p = aBitmap.mBits.get() + static_cast<std::size_t>(lRow) * TbBitmapStride(h.biWidth, h.biBitCount);
  switch (h.biBitCount) {
    case 8: {
      // The palette entry nearest in brightness.
      const int lWanted = (aBlue + aGreen + aRed) / 3;
      // The strict comparison below keeps the lower index when two entries are equally near.
      int lBest = 0;
      for (std::size_t i = 0; i < aBitmap.mColors.size(); ++i) {
        const RGBQUAD& c = aBitmap.mColors[i];
        const int lLevel = (c.rgbBlue + c.rgbGreen + c.rgbRed) / 3;
        const RGBQUAD& b = aBitmap.mColors[static_cast<std::size_t>(lBest)];
        if (std::abs(lLevel - lWanted) < std::abs((b.rgbBlue + b.rgbGreen + b.rgbRed) / 3 - lWanted)) {
          lBest = static_cast<int>(i);
        }
      }
      p[aX] = static_cast<UCHAR>(lBest);
      break;
    }
    case 16: {
      // Five bits per colour with red on top: white gives 31 in each field, 0x7FFF in all.
      const USHORT lValue = static_cast<USHORT>(((aRed >> 3) << 10) | ((aGreen >> 3) << 5) | (aBlue >> 3));
      std::memcpy(p + 2 * aX, &lValue, 2);
      break;
    }
    case 24:
      p[3 * aX] = aBlue;
      p[3 * aX + 1] = aGreen;
      p[3 * aX + 2] = aRed;
      break;
    default:
      p[4 * aX] = aBlue;
      p[4 * aX + 1] = aGreen;
      p[4 * aX + 2] = aRed;
      p[4 * aX + 3] = 0;
      break;
  }
}

}  // namespace

HDC CreateCompatibleDC(HDC aDC) {
  (void)aDC;
  std::lock_guard lGuard(gLock);
  auto* lContext = new TbGdiObject;
  lContext->mContext = true;
  gObjects.insert(lContext);
  return lContext;
}

BOOL DeleteDC(HDC aDC) {
  std::lock_guard lGuard(gLock);
  if (!Alive(aDC) || !aDC->mContext) return 0;
  // Lets the bitmap go, so that it can be deleted or selected elsewhere.
  if (aDC->mSelected != nullptr) aDC->mSelected->mHolder = nullptr;
  gObjects.erase(aDC);
  delete aDC;
  return 1;
}

HBITMAP CreateDIBSection(HDC aDC, const BITMAPINFO* aInfo, UINT aUsage, void** aBits, HANDLE aSection, DWORD aOffset) {
  (void)aDC;
  (void)aUsage;
  (void)aOffset;
  if (aBits != nullptr) *aBits = nullptr;
  if (aInfo == nullptr || aSection != nullptr) return nullptr;
  const BITMAPINFOHEADER& h = aInfo->bmiHeader;
  const USHORT lBits = h.biBitCount;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 ||
      (lBits != 8 && lBits != 16 && lBits != 24 && lBits != 32) || h.biWidth > 65536) {
    return nullptr;
  }
  // Widened before negating, because the lowest LONG has no positive counterpart.
  const LONGLONG lHeight = h.biHeight < 0 ? -static_cast<LONGLONG>(h.biHeight) : h.biHeight;
  const std::size_t lSize = static_cast<std::size_t>(TbBitmapStride(h.biWidth, lBits)) * static_cast<std::size_t>(lHeight);
  auto lBitmap = std::make_unique<TbGdiObject>();
  lBitmap->mHeader = h;
  if (lBits == 8) {
    // A count of 0 or above 256 means a full palette, so the caller's bmiColors must then hold 256
    // entries.
    const DWORD lUsed = h.biClrUsed == 0 || h.biClrUsed > 256 ? 256 : h.biClrUsed;
    lBitmap->mColors.assign(aInfo->bmiColors, aInfo->bmiColors + lUsed);
  }
  // The trailing parentheses zero the memory; a failed allocation gives null instead of throwing.
  lBitmap->mBits.reset(new (std::nothrow) UCHAR[lSize]());
  if (lBitmap->mBits == nullptr) return nullptr;
  // The caller draws straight into this memory, which lives until DeleteObject.
  if (aBits != nullptr) *aBits = lBitmap->mBits.get();
  std::lock_guard lGuard(gLock);
  gObjects.insert(lBitmap.get());
  return lBitmap.release();
}

HGDIOBJ SelectObject(HDC aDC, HGDIOBJ aObject) {
  std::lock_guard lGuard(gLock);
  if (!Alive(aDC) || !aDC->mContext || !Alive(aObject) || aObject->mContext) return nullptr;
  // A bitmap can be in one context at a time.
  if (aObject->mHolder != nullptr && aObject->mHolder != aDC) return nullptr;
  TbGdiObject* lBefore = aDC->mSelected;
  // Cleared before the new link is set, so that selecting the same bitmap again leaves it held.
  if (lBefore != nullptr) lBefore->mHolder = nullptr;
  aDC->mSelected = aObject;
  aObject->mHolder = aDC;
  // A context's first bitmap stands for the one-pixel bitmap a new context holds.
  return lBefore != nullptr ? lBefore : aObject;
}

BOOL DeleteObject(HGDIOBJ aObject) {
  std::lock_guard lGuard(gLock);
  // A selected bitmap is not deleted, as its context would keep a dangling pointer; select another
  // or delete the context first.
  if (!Alive(aObject) || aObject->mContext || aObject->mHolder != nullptr) return 0;
  gObjects.erase(aObject);
  delete aObject;
  return 1;
}

BOOL TextOutA(HDC aDC, int aX, int aY, LPCSTR aText, int aLength) {
  std::lock_guard lGuard(gLock);
  if (!Alive(aDC) || !aDC->mContext || (aText == nullptr && aLength > 0)) return 0;
  // Without a bitmap there is nothing to draw on, yet the call succeeds.
  if (aDC->mSelected == nullptr) return 1;
  constexpr int kCellWidth = 8;
  constexpr int kCellHeight = 13;
  // Each character fills an 8 x 13 cell with white and, unless it is a space, a black block at x 1
  // to 6 and y 2 to 10. The third character starts at aX + 16. Plot drops pixels outside the
  // bitmap.
  for (int i = 0; i < aLength; ++i) {
    const bool lInk = aText[i] != ' ';
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        // A margin of background around each block keeps the characters apart.
        const bool lBlock = lInk && x >= 1 && x < kCellWidth - 1 && y >= 2 && y < kCellHeight - 2;
        const UCHAR lLevel = lBlock ? 0 : 255;
        Plot(*aDC->mSelected, aX + i * kCellWidth + x, aY + y, lLevel, lLevel, lLevel);
      }
    }
  }
  return 1;
}
