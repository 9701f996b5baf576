/*
 * Builds and runs one digitizer. Init must succeed first, since it connects the grabber, makes the
 * camera, sizes the frame ring and creates the two threads that the grab methods use. A single
 * grab borrows the first ring buffer on the caller's thread, while a continuous one leaves the
 * ring to the threads until Halt. Both raise their hooks through SignalHook, whose end hook also
 * wakes GrabWait.
 */
#include "MILDriver.h"

#include <cstdio>
#include <algorithm>
#include <new>

#include "MfcPrompts.h"
#include "TbCameraParameters.h"
#include "TbCameraRegistry.h"
#include "TbMilReporter.h"
#include "TbPixelType.h"
#include "TbResultCodes.h"

namespace tbmil {

namespace {

// A quotient rounded up; a divisor of 0 leaves the value.
USHORT DivideUp(USHORT aValue, USHORT aDivisor) {
  if (aDivisor == 0) return aValue;
  return static_cast<USHORT>(aValue / aDivisor + (aValue % aDivisor != 0 ? 1 : 0));
}

}  // namespace

MILDriver::MILDriver(LONG aSystemID, LONG aDigitizerID, LONG aInitFlag)
    : mSystemID(aSystemID), mDigitizerID(aDigitizerID), mInitFlag(aInitFlag) {
  mHookThread = new HookThread(*this);
  mHookThread->StartThread();
}

// The order matters: processing goes first because it takes jobs from the acquisition thread, and
// that thread goes before the camera, connection and buffers it uses. The buffers are deleted
// after the disconnection, as a queued grab may still refer to one.
MILDriver::~MILDriver() {
  delete mProcThread;
  delete mAcqThread;
  if (mCamera != nullptr) {
    mGrabber.StopGrabbing(mChannel);
    delete mCamera;
  }
  if (mGrabber.IsConnected()) mGrabber.Disconnect();
  delete mHookThread;
  for (TbSimpleBuffer* lBuffer : mBuffers) delete lBuffer;
}

ULONG MILDriver::Init(TbConfig& aConfig, TbXMLDocument& aDocument, ULONG aBufferCount) {
  if (!aConfig.IsDeviceSelected()) return TB_RESULT_STATE_ERROR;
  ULONG lResult = mGrabber.Connect(aConfig, static_cast<ULONG>(mInitFlag));
  if (lResult != 0) return lResult;

  char lModel[4096] = {};
  aConfig.GetDeviceType(lModel, sizeof lModel);
  TbCameraRegistry lRegistry;
  lResult = lRegistry.CreateCamera(TbString(lModel), &mCamera, &mGrabber);
  if (lResult != 0) return lResult;
  lResult = mCamera->LoadFromXML(aDocument);
  if (lResult == 0) lResult = mCamera->UpdateToCamera(false);
  // A camera that could not be set up is not kept; the null pointer stops the destructor from
  // deleting it again.
  if (lResult != 0) {
    mGrabber.Disconnect();
    delete mCamera;
    mCamera = nullptr;
    return lResult;
  }

  USHORT lSizeX = 0, lSizeY = 0, lDecimationX = 0, lDecimationY = 0, lBinningX = 0, lBinningY = 0;
  mCamera->GetParameter(TB_CAMERA_SIZE_X, lSizeX);
  mCamera->GetParameter(TB_CAMERA_SIZE_Y, lSizeY);
  mCamera->GetParameter(TB_CAMERA_DECIMATION_X, lDecimationX);
  mCamera->GetParameter(TB_CAMERA_DECIMATION_Y, lDecimationY);
  mCamera->GetParameter(TB_CAMERA_BINNING_X, lBinningX);
  mCamera->GetParameter(TB_CAMERA_BINNING_Y, lBinningY);
  // Binning is applied before decimation, each rounded up: a width of 1025 with binning 2 and
  // decimation 2 gives 513, then 257. If one of the four factors is 0, as when GetParameter writes
  // nothing, both sizes stay as read.
  if (lDecimationX != 0 && lDecimationY != 0 && lBinningX != 0 && lBinningY != 0) {
    lSizeX = DivideUp(DivideUp(lSizeX, lBinningX), lDecimationX);
    lSizeY = DivideUp(DivideUp(lSizeY, lBinningY), lDecimationY);
  }
  LONGLONG lPixelType = 0;
  mCamera->GetEffectivePixelType(lPixelType);
  mImageBuffer.SetCapacity(lSizeX, lSizeY, lPixelType);

  const ULONG lSize = mImageBuffer.GetBufferSize();
  for (ULONG lIndex = 0; lIndex < aBufferCount; ++lIndex) {
    // mBlocks owns the memory. Growing the vector moves only the owning pointers, so the address
    // given to the buffer stays valid.
    mBlocks.push_back(std::make_unique<UCHAR[]>(lSize));
    mBuffers.push_back(new TbSimpleBuffer(mBlocks.back().get(), lSize, lIndex));
  }

  try {
    mAcqThread = new AcquisitionThread(*this, mCamera, mChannel, &mBuffers, true);
    mProcThread = new ProcessingThread(*mAcqThread, static_cast<USHORT>(mImageBuffer.GetSizeX()),
                                       static_cast<USHORT>(mImageBuffer.GetSizeY()),
                                       mImageBuffer.GetFormat().GetTypeID());
  } catch (const std::bad_alloc&) {
    mProcThread = nullptr;
  }
  if (mAcqThread == nullptr || mProcThread == nullptr) {
    delete mAcqThread;
    mAcqThread = nullptr;
    delete mCamera;
    mCamera = nullptr;
    mGrabber.Disconnect();
    return TB_RESULT_NOT_ENOUGH_MEMORY;
  }
  return 0;
}

void MILDriver::SetChannel(ULONG aChannel) {
  if (!mGrabber.IsConnected()) return;
  if (aChannel < GetDevice().GetChannelCount()) mChannel = TbChannel(aChannel);
}

// Takes one frame on the caller's thread into the first ring buffer, which a running acquisition
// could be using, hence the refusal. After HOOK_START each return path raises HOOK_END, so the two
// stay paired.
ULONG MILDriver::Grab(LONG aDestination) {
  if (IsAcquiring()) return TB_RESULT_STATE_ERROR;
  SignalHook(HOOK_START, false);
  TbSimpleBuffer& lBuffer = *mBuffers[0];
  ++mPendingGrabs;
  ULONG lResult = mGrabber.Grab(mChannel, lBuffer, TbGrabber::FLAG_NO_WAIT);
  --mPendingGrabs;
  if (lResult != 0) {
    SignalHook(HOOK_END, false);
    return lResult;
  }
  SignalHook(HOOK_QUEUED, false);
  lBuffer.GetResultEvent().WaitUntilSignaled();
  // A frame that timed out or failed is no image: the program's buffer keeps what it held.
  lResult = lBuffer.GetResultEvent().GetResult();
  if (lResult != 0) {
    SignalHook(HOOK_END, false);
    return lResult;
  }
  SignalHook(HOOK_FRAME, false);
  lResult = mProcThread->ConvertToMIL(lBuffer, aDestination);
  SignalHook(HOOK_END, false);
  return lResult;
}

ULONG MILDriver::GrabContinuous(LONG aDestination) {
  // A second start would wait for a processing thread that nothing stops.
  if (IsAcquiring()) return TB_RESULT_STATE_ERROR;
  // The processing thread of the previous run ends within one of its polls after Halt.
  if (mProcThread->IsRunning()) mProcThread->WaitUntilSignaled();
  mAcqThread->StartThread();
  mProcThread->Start(aDestination);
  return 0;
}

void MILDriver::GrabWait() {
  // The acquisition body raises HOOK_END after leaving its loop, so this blocks until another
  // thread halts it or its wait fails.
  if (IsAcquiring()) mGrabEndEvent.WaitUntilSignaled();
}

ULONG MILDriver::Halt() {
  if (!IsAcquiring()) return TB_RESULT_STATE_ERROR;
  mProcThread->StopThread();
  mAcqThread->StopThread();
  if (HostShowsMessages()) {
    const TbPerfMonitor& lProcessing = mProcThread->GetPerformanceMonitor();
    const TbPerfMonitor& lGrabbing = mGrabber.GetPerformanceMonitor(mChannel);
    char lText[512];
    std::snprintf(lText, sizeof lText,
                  "Processing: %3.3f fps, average %3.3f fps, %u images, %u bad\n"
                  "Grabbing: %3.3f fps, average %3.3f fps, %u images, %u bad\n",
                  lProcessing.GetFrameRate(), lProcessing.GetAverageFrameRate(), lProcessing.GetImageCount(),
                  lProcessing.GetBadImageCount(), lGrabbing.GetFrameRate(), lGrabbing.GetAverageFrameRate(),
                  lGrabbing.GetImageCount(), lGrabbing.GetBadImageCount());
    MessageBoxA(nullptr, lText, "Info", MB_OK);
  }
  return 0;
}

// Swaps handler and user data together under the gate, so a dispatch never pairs a new handler
// with old data. The result is null when the type had no handler; a null aHandler switches the
// hook off.
HookHandler MILDriver::SetHook(LONG aType, HookHandler aHandler, void* aUserData) {
  TbGateLock lHold(mHookGate);
  Hook& lHook = mHooks[aType];
  HookHandler lPrevious = lHook.mHandler;
  lHook = Hook{aHandler, aUserData};
  return lPrevious;
}

HookHandler MILDriver::RemoveHook(LONG aType) { return SetHook(aType, nullptr, nullptr); }

void MILDriver::SignalHook(LONG aType, bool aQueued) {
  // Signalled before the handler runs, so GrabWait may return while the HOOK_END handler is still
  // busy.
  if (aType == HOOK_END) mGrabEndEvent.Signal();
  if (aQueued) {
    mHookThread->Queue(aType);
  } else {
    DispatchHook(aType);
  }
}

// Calls a copy of the entry with the gate released, so a handler may itself set or remove hooks,
// and a slow one does not hold up SetHook on other threads.
void MILDriver::DispatchHook(LONG aType) {
  Hook lHook;
  {
    TbGateLock lHold(mHookGate);
    lHook = mHooks[aType];
  }
  if (lHook.mHandler == nullptr) return;
  try {
    lHook.mHandler(aType, 0, lHook.mUserData);
  } catch (...) {
    // The program's own failure is not the digitizer's.
  }
}

void MILDriver::WriteChar(char aCharacter) { GetDevice().SendCommand(1, &aCharacter, 1, 0); }

void MILDriver::ReadChar(char* aBuffer, std::size_t aCapacity) {
  if (aBuffer == nullptr || aCapacity == 0) return;
  UINT lSize = 1;
  GetDevice().ReceiveAnswer(1, aBuffer, &lSize, 0, 0);
}

// A length of 0 sends nothing. MIL_DEFAULT_LENGTH sends byte by byte up to the delimiter, which is
// not sent itself. Other lengths send one block cut to aCapacity: length 10 with capacity 6 sends
// 6 bytes.
void MILDriver::WriteString(const char* aData, std::size_t aCapacity) {
  if (aData == nullptr || mWriteLength == 0) return;
  if (mWriteLength == MIL_DEFAULT_LENGTH) {
    for (std::size_t lAt = 0; lAt < aCapacity && aData[lAt] != mDelimiter; ++lAt) {
      if (GetDevice().SendCommand(1, &aData[lAt], 1, 0) != 0) break;
    }
    return;
  }
  const std::size_t lSize = std::min<std::size_t>(mWriteLength, aCapacity);
  if (lSize > 0) GetDevice().SendCommand(1, aData, static_cast<UINT>(lSize), 0);
}

// Unlike in WriteString, the delimiter is kept: it is stored before the test that ends the loop.
// No terminating zero is added. mReadMaxLength bounds both forms and starts at 0, so nothing is
// read until it is set; length 10, maximum 8 and capacity 64 ask for 8 bytes.
void MILDriver::ReadString(char* aBuffer, std::size_t aCapacity) {
  if (aBuffer == nullptr || mReadLength == 0) return;
  const std::size_t lMost = std::min<std::size_t>(mReadMaxLength, aCapacity);
  if (mReadLength == MIL_DEFAULT_LENGTH) {
    for (std::size_t lRead = 0; lRead < lMost; ++lRead) {
      UINT lSize = 1;
      if (GetDevice().ReceiveAnswer(1, &aBuffer[lRead], &lSize, 0, 0) != 0 || lSize == 0) break;
      if (aBuffer[lRead] == mDelimiter) break;
    }
    return;
  }
  UINT lSize = static_cast<UINT>(std::min<std::size_t>(mReadLength, lMost));
  if (lSize > 0) GetDevice().ReceiveAnswer(1, aBuffer, &lSize, 0, 0);
}

}  // namespace tbmil
