/*
 * Chooses once, from the pixel type, how frames are converted for the MIL buffer, then applies
 * that choice to the frames taken from the acquisition thread. Start stores the destination and
 * runs the loop, while ConvertToMIL also serves single grabs on the caller's thread. Both use the
 * same work buffer, so two conversions must not overlap.
 */
#include "MILDriver.h"
#include "MilHost.h"
#include "TbPixelType.h"
#include "TbPixelTypeFactory.h"
#include "TbResultCodes.h"

namespace tbmil {

namespace {

constexpr LONGLONG GREY = 0x10000;
constexpr LONGLONG INTERLACED = 0x200000;
constexpr LONGLONG PACKED = 0x400000;
constexpr LONGLONG RGB24 = 0x820002;
constexpr LONGLONG GREY16 = 0x10005;

}  // namespace

ProcessingThread::ProcessingThread(AcquisitionThread& aAcqThread, USHORT aSizeX, USHORT aSizeY, LONGLONG aPixelType)
    : TbThread(PRIORITY_NORMAL),
      mAcqThread(aAcqThread),
      mPerfMonitor(std::make_unique<TbPerfMonitor>()),
      mSizeX(aSizeX),
      mSizeY(aSizeY) {
  // The cast comes before the multiplication: two USHORTs would multiply as int, which cannot hold
  // 65535 x 65535.
  const std::size_t lPixels = static_cast<std::size_t>(aSizeX) * aSizeY;
  // Colour is tested first, then packed before interlaced, so a grey type with both bits takes the
  // 16-bit route. Where no converter exists, mConverter stays null and frames are passed on
  // unconverted. A 640 by 480 colour frame needs 307200 x 3 = 921600 bytes.
  if ((aPixelType & GREY) == 0) {
    mMonochrome = false;
    if (TbPixelTypeFactory::HasConverter(aPixelType, RGB24)) {
      mConverter = &TbPixelTypeFactory::GetConverter(aPixelType, RGB24);
      mWorkBuffer.resize(lPixels * 3);
    }
  } else if ((aPixelType & PACKED) != 0) {
    if (TbPixelTypeFactory::HasConverter(aPixelType, GREY16)) {
      mConverter = &TbPixelTypeFactory::GetConverter(aPixelType, GREY16);
      mWorkBuffer.resize(lPixels * 2);
    }
  } else if ((aPixelType & INTERLACED) != 0) {
    const LONGLONG lTarget = aPixelType & ~INTERLACED;
    if (TbPixelTypeFactory::HasConverter(aPixelType, lTarget)) {
      mConverter = &TbPixelTypeFactory::GetConverter(aPixelType, lTarget);
      mWorkBuffer.resize(TbPixelTypeFactory::HasPixelType(lTarget)
                             ? TbPixelTypeFactory::GetPixelType(lTarget).GetBufferSizeFor(aSizeX, aSizeY)
                             : lPixels * 4);
    }
  }
}

// The body uses the members: it must have ended before they go (the base waits too late).
ProcessingThread::~ProcessingThread() {
  if (IsRunning()) {
    TbThread::StopThread();
    WaitUntilSignaled();
  }
}

ULONG ProcessingThread::Start(LONG aDestination) {
  mDestination = aDestination;
  return StartThread();
}

ULONG ProcessingThread::ConvertToMIL(TbSimpleBuffer& aBuffer, LONG aDestination) {
  try {
    if (mConverter == nullptr) {
      MilOrdinal133(aDestination, aBuffer.GetData());
      return 0;
    }
    mConverter->Convert(aBuffer.GetData(), mSizeX, mSizeY, mWorkBuffer.data(), mSizeX, mSizeY, mSizeX, mSizeY, 0, 0);
    if (mMonochrome) {
      MilOrdinal133(aDestination, mWorkBuffer.data());
    } else {
      MilOrdinal134(aDestination, 0x40000, -1, mWorkBuffer.data());
    }
  } catch (...) {
    return TB_RESULT_INTERNAL_ERROR;
  }
  return 0;
}

ULONG ProcessingThread::Function() {
  mPerfMonitor->StartContinuous();
  while (!IsStopping()) {
    TbSimpleBuffer* lBuffer = nullptr;
    // The 100 ms limit lets the loop notice a stop request when no frames arrive.
    const ULONG lResult = mAcqThread.GetJob(&lBuffer, 100);
    if (lResult == 0) {
      mPerfMonitor->AddImage(ConvertToMIL(*lBuffer, mDestination) == 0);
    } else if (lResult != TB_RESULT_NOT_FOUND) {
      mPerfMonitor->AddImage(false);
    }
    // A failed frame also comes with its buffer, which must go back or the ring would have one
    // fewer to grab into.
    if (lBuffer != nullptr) mAcqThread.ReturnBuffer(lBuffer);
  }
  mPerfMonitor->StopContinuous();
  return 0;
}

}  // namespace tbmil
