/*
 * Runs one frame grabber connection for HALCON: it connects device and camera, turns the record's
 * settings into a pixel type and buffer sizes, grabs into a ring of buffers and hands the data out
 * as HALCON images. Connect must succeed before a grab, since it creates mCamera. Changed settings
 * wait behind mDirty until QueueGrab applies them through ApplySettings. GrabImg uses the pending
 * asynchronous grab or queues a new one, takes its buffer with NextBuffer and passes it to
 * DeliverImage. Deinterlacing and colour conversion share mWorkBuffer, so it holds one delivery at
 * a time.
 */
#include "TbFGInstance.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "MfcUi.h"
#include "MfcWindow.h"
#include "TbCameraInterface.h"
#include "TbCameraParameters.h"
#include "TbCameraRegistry.h"
#include "TbChannel.h"
#include "TbConfig.h"
#include "TbErrorInfo.h"
#include "TbImageBuffer.h"
#include "TbPixelConverter.h"
#include "TbPixelType.h"
#include "TbPixelTypeID.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

// The target of colour conversion: three planes of red, green and blue bytes.
const TbRGB24& TbFGRGB24() {
  // Built on the first call and shared afterwards, so the reference stays valid between
  // ApplySettings calls.
  static const TbRGB24 sRGB24;
  return sRGB24;
}

namespace {

const TbChannel kChannel(0, TbString(""));

LONGLONG NowNanoseconds() { return static_cast<LONGLONG>(tbplatform::Clock::Now()); }

// Rounds up so that a partly filled last column or row still counts: 1001 by 2 gives 501. The
// divisor must not be zero.
ULONG CeilDiv(ULONG aValue, ULONG aDivisor) { return (aValue + aDivisor - 1) / aDivisor; }

}  // namespace

TbFGInstance::TbFGInstance(TbConfig* aConfig, const TbString& aDeviceName, USHORT aBufferCount)
    : mConfig(aConfig), mDeviceName(aDeviceName), mBufferCount(aBufferCount), mGrabber(true, 0) {
  // Each buffer starts as a 1 by 1 image of the default gray type and gets its real size in
  // ApplySettings. The count must be at least 1, as NextBuffer divides by it and ApplySettings
  // reads buffer 0.
  mBuffers = new TbImageBuffer*[mBufferCount];
  for (USHORT i = 0; i < mBufferCount; ++i) mBuffers[i] = new TbImageBuffer(1, 1, 0x10001);
}

TbFGInstance::~TbFGInstance() {
  // Grabbing stops before the buffers are deleted, because QueueGrab has handed them to the
  // grabber as targets.
  if (mCamera != nullptr && mGrabber.IsGrabbing(kChannel)) mGrabber.StopGrabbing(kChannel);
  if (mContinuous) mGrabber.StopContinuous(kChannel);
  for (USHORT i = 0; i < mBufferCount; ++i) delete mBuffers[i];
  delete[] mBuffers;
  std::free(mWorkBuffer);
  delete mCamera;
}

ULONG TbFGInstance::Connect(FGInstance* aRecord) {
  ULONG lResult = mConfig->FindDeviceByName(mDeviceName);
  if (lResult != TB_RESULT_OK) return lResult;
  lResult = mGrabber.Connect(*mConfig, 0);
  if (lResult != TB_RESULT_OK) return lResult;
  TbCameraRegistry lRegistry;
  const TbString lType(aRecord->camera_type);
  lResult = lRegistry.FindCamera(lType);
  if (lResult != TB_RESULT_OK) return lResult;
  // The registry is local to this call, while the camera it creates stays in mCamera until the
  // destructor deletes it.
  return lRegistry.CreateCamera(&mCamera, &mGrabber);
}

LONGLONG TbFGInstance::ComputePixelType(FGInstance* aRecord) {
  USHORT lDepth = 0;
  mGrabber.GetParameter(TB_GRABBER_PIXEL_DEPTH, lDepth);
  bool lNormalized = false;
  bool lInterlaced = false;
  mGrabber.GetParameter(TB_GRABBER_NORMALIZED, lNormalized);
  mGrabber.GetParameter(TB_GRABBER_INTERLACED, lInterlaced);
  const std::string lSpace = aRecord->color_space;
  LONGLONG lType = 0;
  if (lSpace == "gray") {
    aRecord->num_channels = 1;
    switch (lDepth) {
      case 10: lType = 0x10002; break;
      case 12: lType = 0x10003; break;
      case 14: lType = 0x10004; break;
      case 16: lType = 0x10005; break;
      // Depths without a case of their own, 8 among them, fall back to the byte format.
      default: lType = 0x10001; break;
    }
    mImageType = lType == 0x10001 ? tbhalcon::IMAGE_BYTE : tbhalcon::IMAGE_UINT2;
  } else if (lSpace == "yuv") {
    aRecord->num_channels = 3;
    lType = lDepth == 10 ? 0x40002 : 0x40001;
    mImageType = lDepth == 10 ? tbhalcon::IMAGE_SHORT : tbhalcon::IMAGE_UINT2;
  } else if (lSpace == "rgb") {
    aRecord->num_channels = 3;
    lType = lDepth == 10 ? 0x20011 : lDepth == 12 ? 0x20012 : 0x20010;
    mImageType = lDepth == 10 || lDepth == 12 ? tbhalcon::IMAGE_SHORT : tbhalcon::IMAGE_BYTE;
  } else {
    // Zero marks an unknown colour space; ApplySettings turns it into an invalid argument.
    return 0;
  }
  if (lNormalized) lType += TbPixelTypeID::FLAG_NORMALIZED;
  if (lInterlaced) lType += TbPixelTypeID::FLAG_INTERLACED;
  return lType;
}

ULONG TbFGInstance::GrowWorkBuffer(ULONG aSize) {
  if (aSize <= mWorkBufferSize) return TB_RESULT_OK;
  // The block grows but is not shrunk. When realloc fails the old block remains valid, so pointer
  // and size are updated after the check and still agree when bad_alloc is thrown.
  void* lMemory = std::realloc(mWorkBuffer, aSize);
  if (lMemory == nullptr) throw std::bad_alloc();
  mWorkBuffer = static_cast<UCHAR*>(lMemory);
  mWorkBufferSize = aSize;
  return TB_RESULT_OK;
}

ULONG TbFGInstance::ApplySettings(FGInstance* aRecord) {
  if (!mDirty) return TB_RESULT_OK;
  try {
    const LONGLONG lPixelType = ComputePixelType(aRecord);
    if (lPixelType == 0) return TB_RESULT_INVALID_ARGUMENT;
    ULONG lResult = mCamera->SetParameter(TB_CAMERA_PIXEL_TYPE, lPixelType, false);
    if (lResult != TB_RESULT_OK) return lResult;
    lResult = mCamera->UpdateToCamera(false);
    if (lResult != TB_RESULT_OK) return lResult;
    USHORT lSizeX = 0, lSizeY = 0, lDecimationX = 0, lDecimationY = 0, lBinningX = 0, lBinningY = 0;
    mCamera->GetParameter(TB_CAMERA_SIZE_X, lSizeX);
    mCamera->GetParameter(TB_CAMERA_SIZE_Y, lSizeY);
    mCamera->GetParameter(TB_CAMERA_DECIMATION_X, lDecimationX);
    mCamera->GetParameter(TB_CAMERA_DECIMATION_Y, lDecimationY);
    mCamera->GetParameter(TB_CAMERA_BINNING_X, lBinningX);
    mCamera->GetParameter(TB_CAMERA_BINNING_Y, lBinningY);
    // A zero decimation leaves the buffers at their earlier size. Otherwise a width of 1001 with
    // binning 2 becomes 501, and decimation 2 makes that 251.
    if (lDecimationX != 0 && lDecimationY != 0) {
      // Binning shrinks the camera's image before the device decimates it.
      ULONG lX = lSizeX;
      ULONG lY = lSizeY;
      if (lBinningX != 0 && lBinningY != 0) {
        lX = CeilDiv(lX, lBinningX);
        lY = CeilDiv(lY, lBinningY);
      }
      for (USHORT i = 0; i < mBufferCount; ++i) {
        lResult = mBuffers[i]->SetCapacity(CeilDiv(lX, lDecimationX), CeilDiv(lY, lDecimationY), lPixelType);
        if (lResult != TB_RESULT_OK) return lResult;
      }
    }
    // All buffers get the same size and format, so the first one stands for the rest. The work
    // buffer must hold either a deinterlaced image in the buffer's own format or a converted RGB
    // image, hence the larger of the two.
    const TbImageBuffer& lBuffer = *mBuffers[0];
    const TbPixelType& lFormat = lBuffer.GetFormat();
    const ULONG lOwn = lFormat.GetBufferSizeFor(lBuffer.GetSizeX(), lBuffer.GetSizeY());
    const ULONG lRGB = TbFGRGB24().GetBufferSizeFor(lBuffer.GetSizeX(), lBuffer.GetSizeY());
    GrowWorkBuffer(lOwn > lRGB ? lOwn : lRGB);
    const TbPixelConverter& lConverter = lFormat.GetConverterTo(TbFGRGB24());
    mConverter = lConverter.IsSupported() ? &lConverter : nullptr;
    // Cleared last, so an early return or an exception leaves the settings pending and the next
    // grab tries them again.
    mDirty = false;
    return TB_RESULT_OK;
  } catch (const TbErrorInfo& aError) {
    MessageBoxA(GetFocus(), aError.mMessage, "Internal parameter value", MB_OK | MB_ICONERROR);
    return aError.mCode;
  } catch (...) {
    // A bad_alloc from GrowWorkBuffer ends here as a result code.
    return TB_RESULT_UNEXPECTED_EXCEPTION;
  }
}

ULONG TbFGInstance::QueueGrab(FGInstance* aRecord, ULONG aFlags) {
  // Applying here lets several parameter changes share one update of camera and buffers.
  if (mDirty) ApplySettings(aRecord);
  return mCamera->GetGrabber().Grab(kChannel, *mBuffers[mCurrentBuffer], aFlags);
}

USHORT TbFGInstance::NextBuffer() {
  const USHORT lBuffer = mCurrentBuffer;
  // Wraps at the end of the ring: with three buffers, index 2 is followed by 0.
  mCurrentBuffer = static_cast<USHORT>((mCurrentBuffer + 1) % mBufferCount);
  return lBuffer;
}

// Rounds to whole milliseconds by adding a half before truncation: 2.6 becomes 3.
void TbFGInstance::SetMaxDelay(double aMaxDelay) { mMaxDelay = static_cast<LONG>(aMaxDelay + 0.5); }

void TbFGInstance::StartAsync(FGInstance* aRecord, double aMaxDelay) {
  SetMaxDelay(aMaxDelay);
  mAsyncPending = false;
  // The buffer index is not advanced here, so the NextBuffer call in GrabImg returns the buffer
  // this grab fills.
  QueueGrab(aRecord, TbGrabber::FLAG_NO_WAIT);
  mStartTime = NowNanoseconds();
  mAsyncPending = true;
}

Herror TbFGInstance::GrabImg(Hproc_handle aProc, FGInstance* aRecord, Himage* aImage, INT* aCount) {
  bool lGrabNow = true;
  const bool lAsync = aRecord->async_grab != 0;
  if (mAsyncPending) {
    mAsyncPending = false;
    if (lAsync) {
      const LONGLONG lAge = (NowNanoseconds() - mStartTime) / 1000000;
      // The age is in whole milliseconds, so 40.9 counts as 40 and passes a limit of 40. A grab
      // that is too old, or pending when asynchronous mode is off, is replaced by a new one into
      // the same buffer.
      if (lAge <= mMaxDelay) lGrabNow = false;
    }
  }
  if (lGrabNow && QueueGrab(aRecord, TbGrabber::FLAG_NO_FLUSH) != TB_RESULT_OK) return tbhalcon::ERROR_GRAB_FAILED;
  const USHORT lBuffer = NextBuffer();
  if (lAsync) {
    // NextBuffer has already moved on, so with two or more buffers the next image fills a
    // different one from that being delivered below.
    QueueGrab(aRecord, TbGrabber::FLAG_NO_WAIT | TbGrabber::FLAG_NO_FLUSH);
    mStartTime = NowNanoseconds();
    mAsyncPending = true;
  }
  if (DeliverImage(aProc, aRecord, aImage, aCount, lBuffer) != TB_RESULT_OK) return tbhalcon::ERROR_GRAB_FAILED;
  return tbhalcon::HOST_OK;
}

ULONG TbFGInstance::DeliverImage(Hproc_handle aProc, FGInstance* aRecord, Himage* aImage, INT* aCount,
                                 USHORT aBuffer) {
  (void)aRecord;
  TbImageBuffer& lBuffer = *mBuffers[aBuffer];
  const UCHAR* lData = nullptr;
  ULONG lSize = 0;
  // From here on failures are kept in lResult instead of returned, so that every path reaches
  // SignalReadEnd.
  ULONG lResult = lBuffer.LockForRead(&lData, &lSize, TbImageBuffer::FLAG_NO_WAIT);
  if (lResult != TB_RESULT_OK) return lResult;
  const TbPixelType& lFormat = lBuffer.GetFormat();
  const LONGLONG lType = lFormat.GetTypeID();
  // The buffer's own size: the camera may hold another size than the open asked for.
  const ULONG lWidth = lBuffer.GetSizeX();
  const ULONG lHeight = lBuffer.GetSizeY();
  if (TbPixelTypeID::IsGrayscale(lType)) {
    const UCHAR* lImage = lData;
    if (TbPixelTypeID::IsInterlaced(lType)) {
      // Two fields one after the other: the first to the even rows, the second to the odd.
      const ULONG lLine = lFormat.GetBufferSizeFor(lWidth, 1);
      const ULONG lFirst = (lHeight + 1) / 2;
      const ULONG lNeeded = lLine * lHeight;
      // Both the target and the locked data must hold the whole image before any row is copied.
      if (lNeeded > mWorkBufferSize || lNeeded > lSize) {
        lResult = TB_RESULT_INTERNAL_ERROR;
      } else {
        for (ULONG lRow = 0; lRow < lHeight; ++lRow) {
          const ULONG lSource = (lRow % 2 == 0) ? lRow / 2 : lFirst + lRow / 2;
          std::memcpy(mWorkBuffer + lRow * lLine, lData + lSource * lLine, lLine);
        }
        lImage = mWorkBuffer;
      }
    }
    if (lResult == TB_RESULT_OK) {
      if (HNewImagePtr(aProc, &aImage[0], mImageType, static_cast<INT>(lWidth), static_cast<INT>(lHeight),
                       const_cast<UCHAR*>(lImage), 0) != tbhalcon::HOST_OK) {
        lResult = TB_RESULT_INTERNAL_ERROR;
      } else {
        *aCount = 1;
      }
    }
  } else if (mConverter == nullptr) {
    // Nothing to deliver is no success.
    lResult = TB_RESULT_NOT_SUPPORTED;
  } else {
    // The planes lie one after the other: at 640 by 480 they start at 0, 307200 and 614400.
    const ULONG lPlane = lWidth * lHeight;
    if (mConverter->Convert(nullptr, lData, lSize, mWorkBuffer, mWorkBufferSize, lWidth, lHeight, 0, 0) != TB_RESULT_OK) {
      lResult = TB_RESULT_INTERNAL_ERROR;
    } else {
      for (int i = 0; i < 3 && lResult == TB_RESULT_OK; ++i) {
        if (HNewImagePtr(aProc, &aImage[i], tbhalcon::IMAGE_BYTE, static_cast<INT>(lWidth), static_cast<INT>(lHeight),
                         mWorkBuffer + i * lPlane, 0) != tbhalcon::HOST_OK) {
          lResult = TB_RESULT_INTERNAL_ERROR;
        }
      }
      // The count is reported after all three planes have become images; a failure leaves it
      // untouched.
      if (lResult == TB_RESULT_OK) *aCount = 3;
    }
  }
  lBuffer.SignalReadEnd();
  return lResult;
}
