// What a Photonfocus camera holds as far as its camera object knows: the values of its last
// reading or sending. A setting whose value is unknown (a read that failed, a reset camera)
// has its bit clear in mKnown, so the next update sends it whatever it compares to.
#pragma once

#include <array>

#include "Win32Types.h"

struct TbPhotonFocusState {
  enum Field : ULONG {
    PIXEL_TYPE = 1u << 0,
    SYNC_MODE = 1u << 1,
    EXPOSURE = 1u << 2,
    FRAME_RATE = 1u << 3,
    WINDOW = 1u << 4,
    GAIN = 1u << 5,
    OFFSET = 1u << 6,
    IMAGE_FLIP = 1u << 7,
    LINE_PAUSE = 1u << 8,
    HIGH_GAIN = 1u << 9,
    LUT_ENABLED = 1u << 10,
    CLOCK_SOURCE = 1u << 11,
    CLOCK_INVERT = 1u << 12,
    SKIM = 1u << 13,
    CONSTANT_FRAME_RATE = 1u << 14,
    LINLOG = 1u << 15,
    LINLOG2 = 1u << 16,
    ACTIVE_LUT = 1u << 17,
    TABLES = 1u << 18,  // the active table as the camera holds it
    ALL = (1u << 19) - 1,
  };

  bool Knows(ULONG aField) const { return (mKnown & aField) == aField; }
  void Learn(ULONG aField) { mKnown |= aField; }
  void Forget(ULONG aField) { mKnown &= ~aField; }

  LONGLONG mPixelType = 0;
  ULONG mSyncMode = 0;
  ULONG mExposureTime = 0;
  double mFrameRate = 0.0;
  USHORT mOffsetX = 0;
  USHORT mOffsetY = 0;
  USHORT mSizeX = 640;
  USHORT mSizeY = 480;
  SHORT mGain = 0;
  SHORT mOffset = 0;
  bool mImageFlip = false;
  USHORT mLinePause = 0;
  bool mHighGainActive = false;
  bool mLUTEnabled = false;
  bool mClockSource = false;
  bool mClockInvert = false;
  bool mSkim = false;
  bool mConstantFrameRate = false;
  USHORT mLinLog = 0;
  USHORT mLinLog2L = 0;
  USHORT mLinLog2H = 0;
  float mLinLog2F = 0.0f;
  std::array<std::array<UCHAR, 1024>, 4> mLUTData{};
  ULONG mActiveLUT = 0;
  ULONG mKnown = ALL;
};
