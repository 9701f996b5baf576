// A memory GDI: device contexts compatible with the screen, DIB sections selected into them,
// and text drawn into the selected bitmap.
//
// Choices of this layer:
// - CreateDIBSection takes BI_RGB headers of 8, 16, 24 and 32 bits, any width and a non-zero
//   height (negative: top-down); the pixel memory (stride x |height| bytes) is zeroed and lives
//   until DeleteObject. Other headers give null.
// - A context starts with black text on an opaque white background. The layer has no fonts:
//   TextOutA draws each character as a cell of 8 x 13 pixels, a solid block in the text colour
//   for a visible character and the background for a space, clipped to the bitmap; without a
//   selected bitmap it draws nothing and answers TRUE.
// - DeleteObject refuses a bitmap that is selected into a context; DeleteDC deselects it.
#pragma once

#include "Win32Bitmap.h"
#include "Win32Types.h"

struct TbGdiObject;
using HGDIOBJ = TbGdiObject*;
using HDC = TbGdiObject*;
using HBITMAP = TbGdiObject*;

inline constexpr UINT DIB_RGB_COLORS = 0;

HDC CreateCompatibleDC(HDC aDC);
BOOL DeleteDC(HDC aDC);
HBITMAP CreateDIBSection(HDC aDC, const BITMAPINFO* aInfo, UINT aUsage, void** aBits, HANDLE aSection, DWORD aOffset);
// The object selected before, or null when aObject is not a bitmap or aDC no context.
HGDIOBJ SelectObject(HDC aDC, HGDIOBJ aObject);
BOOL DeleteObject(HGDIOBJ aObject);
BOOL TextOutA(HDC aDC, int aX, int aY, LPCSTR aText, int aLength);
