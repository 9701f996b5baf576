// The window of interest and the sixteen window masks.
#include <cstdio>
#include <utility>

#include "Mv1024Camera.h"

namespace {

// Sets and reads the window through its inclusive corners in registers 24 to 31, and the window
// masks through four banks of registers 48 to 63. Both window setters pass ClampWindow before any
// write: a negative answer stops them, a positive one is returned after the corners are written.
// pfSetWOI also ties bit 5 of register 13 to whether the window covers the central columns. The
// mask calls switch multiple windows off, choose each bank through register 47 and put register 12
// back after the last one.
constexpr int CORNERS[] = {24, 26, 28, 30};
constexpr int MASKS = 16;
constexpr int MULTIPLE_WINDOWS = 0x08;  // register 12 bit 3

// Corners in range of the sensor, in order, on column groups of four. Negative corners are
// refused rather than masked into range; the clamp runs after the swap, on all four corners,
// so a corner beyond the sensor never survives as the far one.
int ClampWindow(PfHandle aHandle, int& aX0, int& aY0, int& aX1, int& aY1) {
  if (aX0 < 0 || aY0 < 0 || aX1 < 0 || aY1 < 0) return PF_ERR_INVALID_VALUE;
  const int lWidth = MvOf(aHandle).mCommon.mResolution[0];
  const int lHeight = MvOf(aHandle).mCommon.mResolution[1];
  // Copied before the swap, so corners given in reverse count as corrected even if nothing else
  // changes.
  const int lBefore[] = {aX0, aY0, aX1, aY1};
  if (aX1 < aX0) std::swap(aX0, aX1);
  if (aY1 < aY0) std::swap(aY0, aY1);
  if (lWidth > 0) {
    if (aX0 >= lWidth) aX0 = lWidth - 1;
    if (aX1 >= lWidth) aX1 = lWidth - 1;
  }
  if (lHeight > 0) {
    if (aY0 >= lHeight) aY0 = lHeight - 1;
    if (aY1 >= lHeight) aY1 = lHeight - 1;
  }
  // The far column moves up to the end of its group of four, 700 to 703, and the near one down to
  // the start, 401 to 400.
  if ((aX1 + 1) % 4 != 0) aX1 = (aX1 & 0x3FC) + 3;
  if (aX0 % 4 != 0) aX0 &= 0x3FC;
  const int lCentre = lWidth / 2;
  // On 1024 columns the window has to cover 448 to 575. This answer comes before the comparison
  // below, so it also stands for a window that was corrected.
  if (aX0 > lCentre - 64 || aX1 < lCentre + 63) return PF_SIDE_EFFECT;  // misses the central columns
  const int lAfter[] = {aX0, aY0, aX1, aY1};
  for (int lAt = 0; lAt < 4; ++lAt) {
    if (lBefore[lAt] != lAfter[lAt]) return PF_CORRECTED;
  }
  return PF_OK;
}

// Stops at the first failing corner; those already written stay in the camera.
int WriteCorners(PfHandle aHandle, int aX0, int aY0, int aX1, int aY1) {
  const int lValues[] = {aX0, aY0, aX1, aY1};
  for (int lAt = 0; lAt < 4; ++lAt) {
    const int lResult = MvWrite16(aHandle, CORNERS[lAt], lValues[lAt]);
    if (lResult != PF_OK) return lResult;
  }
  return PF_OK;
}

int ReadCorners(PfHandle aHandle, int (&aCorners)[4]) {
  for (int lAt = 0; lAt < 4; ++lAt) {
    const int lValue = MvRead16(aHandle, CORNERS[lAt]);
    // Tested before the mask, which would turn an error code into a plausible coordinate.
    if (lValue < 0) return lValue;
    aCorners[lAt] = lValue & 0x3FF;
  }
  return PF_OK;
}

// Register 12 with the multiple-window bit cleared for the mask access; aHad tells whether it
// was set (and must be written back).
int SuspendMultipleWindows(PfHandle aHandle, int& aFlags, bool& aHad) {
  aFlags = pfReadReg(aHandle, 12);
  if (aFlags < 0) return aFlags;
  // aFlags keeps the value as read, bit included, which is what the callers write back.
  aHad = (aFlags & MULTIPLE_WINDOWS) != 0;
  return aHad ? pfWriteReg(aHandle, 12, aFlags & ~MULTIPLE_WINDOWS) : PF_OK;
}

}  // namespace

int pfSetWOI(PfHandle aHandle, PfWindow* aWindow) {
  if (aWindow == nullptr) return PF_ERR_INVALID_VALUE;
  int lX0 = aWindow->mX, lY0 = aWindow->mY;
  // Sizes become inclusive far corners: x 0 with width 1024 ends at 1023, and x 0 with width 0
  // gives -1, which ClampWindow refuses.
  int lX1 = aWindow->mX + aWindow->mWidth - 1, lY1 = aWindow->mY + aWindow->mHeight - 1;
  const int lClamp = ClampWindow(aHandle, lX0, lY0, lX1, lY1);
  if (lClamp < 0) return lClamp;
  const int lFlags = pfReadReg(aHandle, 13);
  if (lFlags < 0) return lFlags;
  constexpr int PRELOAD = 0x20;
  int lResult = PF_OK;
  // Off-centre, the preload bit goes off before the corners change; centred, it goes on only once
  // they are written. Either way it is not on while an off-centre window is in force.
  if (lClamp == PF_SIDE_EFFECT) {
    if ((lFlags & PRELOAD) != 0) lResult = pfWriteReg(aHandle, 13, lFlags & ~PRELOAD);
    if (lResult == PF_OK) lResult = WriteCorners(aHandle, lX0, lY0, lX1, lY1);
  } else {
    lResult = WriteCorners(aHandle, lX0, lY0, lX1, lY1);
    if (lResult == PF_OK && (lFlags & PRELOAD) == 0) lResult = pfWriteReg(aHandle, 13, lFlags | PRELOAD);
  }
  return lResult != PF_OK ? lResult : lClamp;
}

// Takes corners instead of sizes and leaves register 13 alone.
int pfSetROI(PfHandle aHandle, int aX0, int aY0, int aX1, int aY1) {
  const int lClamp = ClampWindow(aHandle, aX0, aY0, aX1, aY1);
  if (lClamp < 0) return lClamp;
  const int lResult = WriteCorners(aHandle, aX0, aY0, aX1, aY1);
  return lResult != PF_OK ? lResult : lClamp;
}

// The corners are inclusive, hence the + 1: columns 0 and 1023 make a width of 1024.
int pfReadWOI(PfHandle aHandle, PfWindow* aWindow) {
  if (aWindow == nullptr) return PF_ERR_INVALID_VALUE;
  int lCorners[4] = {};
  const int lResult = ReadCorners(aHandle, lCorners);
  if (lResult != PF_OK) return lResult;
  *aWindow = PfWindow{lCorners[0], lCorners[1], lCorners[2] - lCorners[0] + 1, lCorners[3] - lCorners[1] + 1};
  return PF_OK;
}

// The outputs are written only after all four corners were read, so a failure leaves them
// untouched.
int pfReadROI(PfHandle aHandle, int* aX0, int* aY0, int* aX1, int* aY1) {
  if (aX0 == nullptr || aY0 == nullptr || aX1 == nullptr || aY1 == nullptr) return PF_ERR_INVALID_VALUE;
  int lCorners[4] = {};
  const int lResult = ReadCorners(aHandle, lCorners);
  if (lResult != PF_OK) return lResult;
  *aX0 = lCorners[0];
  *aY0 = lCorners[1];
  *aX1 = lCorners[2];
  *aY1 = lCorners[3];
  return PF_OK;
}

int pfSetWindowMask(PfHandle aHandle, int aMask, int aStart, int aEnd) {
  // The mask number is checked before anything changes.
  if (aMask < 0 || aMask >= MASKS) return PF_ERR_INVALID_VALUE;
  int lFlags = 0;
  bool lHad = false;
  int lResult = SuspendMultipleWindows(aHandle, lFlags, lHad);
  if (lResult != PF_OK) return lResult;
  // Both zero is a special case: the bytes sent become 0xFF, 0x03, 0x00 and 0x00, because 0xFFFF +
  // 1 has nothing left in its low ten bits.
  if (aStart == 0 && aEnd == 0) aStart = aEnd = 0xFFFF;
  // The end is stored one past the last: 260 to 700 is sent as 0x04, 0x01 for 260 and 0xBD, 0x02
  // for 701.
  const int lValues[] = {aStart & 0xFF, (aStart >> 8) & 3, (aEnd + 1) & 0xFF, ((aEnd + 1) >> 8) & 3};
  const int lRegister = 48 + aMask;
  // One byte of the mask lives in each bank, so register 47 has to be written before each access.
  for (int lBank = 1; lBank <= 4; ++lBank) {
    if ((lResult = pfWriteReg(aHandle, 47, lBank)) != PF_OK) return lResult;
    std::printf("MASK: select %04x\n", lRegister);
    if ((lResult = pfWriteReg(aHandle, lRegister, lValues[lBank - 1])) != PF_OK) return lResult;
    const int lBack = pfReadReg(aHandle, lRegister);
    if (lBack != lValues[lBank - 1]) std::printf("AAAARGH: %x\n", static_cast<unsigned>(lBack));
  }
  if (lHad && (lResult = pfWriteReg(aHandle, 12, lFlags)) != PF_OK) return lResult;
  return PF_OK;
}

// Takes the stored end back by one, so 701 reads as 700. A mask set with 0 and 0 comes back as
// 1023 and -1.
int pfReadWindowMask(PfHandle aHandle, int aMask, int* aStart, int* aEnd) {
  if (aMask < 0 || aMask >= MASKS || aStart == nullptr || aEnd == nullptr) return PF_ERR_INVALID_VALUE;
  int lFlags = 0;
  bool lHad = false;
  int lResult = SuspendMultipleWindows(aHandle, lFlags, lHad);
  if (lResult != PF_OK) return lResult;
  int lBytes[4] = {};
  for (int lBank = 1; lBank <= 4; ++lBank) {
    if ((lResult = pfWriteReg(aHandle, 47, lBank)) != PF_OK) return lResult;
    lBytes[lBank - 1] = pfReadReg(aHandle, 48 + aMask);
    if (lBytes[lBank - 1] < 0) return lBytes[lBank - 1];
  }
  std::printf("value: %02x%02x\n", static_cast<unsigned>(lBytes[1]), static_cast<unsigned>(lBytes[0]));
  std::printf("value: %02x%02x\n", static_cast<unsigned>(lBytes[3]), static_cast<unsigned>(lBytes[2]));
  *aStart = ((lBytes[1] & 3) << 8) | lBytes[0];
  *aEnd = (((lBytes[3] & 3) << 8) | lBytes[2]) - 1;
  if (lHad && (lResult = pfWriteReg(aHandle, 12, lFlags)) != PF_OK) return lResult;
  return PF_OK;
}
