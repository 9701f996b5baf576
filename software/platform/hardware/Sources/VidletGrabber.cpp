#include "VidletGrabber.h"

#include "TbEngine.h"
#include "TbEngineProtocol.h"
#include "TbResultEvent.h"

namespace tbhardware {

ULONG VidletGrabber::SetImageSize(ULONG aSizeX, ULONG aSizeY, ULONG aBytesPerPixel) {
  const ULONGLONG lSize = static_cast<ULONGLONG>(aSizeX) * aSizeY * aBytesPerPixel;
  if (lSize > MAXIMUM_IMAGE_SIZE) {
    return SetErrorInfo("Invalid image size", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  const ULONG lResult = TbEngineGrabber::SetImageSize(aSizeX, aSizeY, aBytesPerPixel);
  if (lResult == TB_RESULT_OK) TakeImageSize();
  return lResult;
}

void VidletGrabber::TakeImageSize() {
  TbEngine* lEngine = GetEngine();
  ULONG lSize = 0;
  if (lEngine == nullptr || lEngine->ReadRegister(REGISTER_IMAGE_SIZE, &lSize) != TB_RESULT_OK) {
    return;
  }
  if (IsValidImageSize(lSize)) {
    mImageSize.store(lSize);
  } else {
    lEngine->WriteRegister(REGISTER_IMAGE_SIZE, mImageSize.load());
  }
}

void VidletGrabber::OnRegisterWrite(ULONG aAddress) {
  // A 16-bit write may land on either half of the register.
  if (aAddress >= REGISTER_IMAGE_SIZE && aAddress < REGISTER_IMAGE_SIZE + 4) TakeImageSize();
}

void VidletGrabber::OnUnknownAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr,
                                    USHORT aSrcPort) {
  ULONG lWord = 0;
  if (!ReadTriggerWord(aData, aSize, lWord)) return;
  const bool lAsks = (lWord & (TRIGGER_CONTINUOUS | TRIGGER_COUNT_MASK)) != 0;
  const bool lRecording = (mMode.load() & TRIGGER_RECORD) != 0;
  if (lAsks) {
    if ((lWord & TRIGGER_RECORD) != 0) {
      mRecorder.Clear();
      if (GetEngine() != nullptr) GetEngine()->WriteRegister(REGISTER_RECORDED, ULONG{0});
    }
    // Before the images are let through: an image under way when a stop comes still goes
    // where its trigger sent it.
    mMode.store(lWord & (TRIGGER_RECORD | TRIGGER_PLAYBACK));
  }
  TbEngineGrabber::OnUnknownAction(aData, aSize, aSrcAddr, aSrcPort);
  // The images still pending for a recording would reach the PC instead.
  if (!lAsks && lRecording) ClearTrigger();
}

ULONG VidletGrabber::SendBlock(const void* aBuffer, ULONG aSize, TbResultEvent* aEvent,
                               TbEngineSharedMemory* aShared, bool aConcurrent) {
  const ULONG lWord = mMode.load();
  if ((lWord & TRIGGER_RECORD) != 0) {
    // The image goes to the recording memory; a full memory ends the recording.
    if (mRecorder.Add(static_cast<const UCHAR*>(aBuffer), aSize)) {
      if (GetEngine() != nullptr) GetEngine()->WriteRegister(REGISTER_RECORDED, mRecorder.GetCount());
    } else {
      ClearTrigger();
    }
    if (aEvent != nullptr) aEvent->SignalResult(TB_RESULT_OK);
    return TB_RESULT_OK;
  }
  if ((lWord & TRIGGER_PLAYBACK) != 0) {
    if (!mRecorder.Next(mPlayback)) {
      if (aEvent != nullptr) aEvent->SignalResult(TB_RESULT_NO_AVAILABLE_DATA);
      return SetErrorInfo("Nothing is recorded", TB_RESULT_NO_AVAILABLE_DATA, __FILE__, __LINE__, 0);
    }
    return TbEngineGrabber::SendBlock(mPlayback.data(), static_cast<ULONG>(mPlayback.size()),
                                      aEvent, aShared, aConcurrent);
  }
  return TbEngineGrabber::SendBlock(aBuffer, aSize, aEvent, aShared, aConcurrent);
}

}  // namespace tbhardware
