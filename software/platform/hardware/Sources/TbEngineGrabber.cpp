/*
 * Sends images when the PC asks for them. A trigger packet handled by OnUnknownAction sets the
 * destination and the trigger word and signals a semaphore; SendData takes one signal per image,
 * then records the image, replaces it with a recorded one or passes it to the engine. In
 * continuous mode SendData signals the semaphore again after a successful image, so one request
 * keeps the stream going. SetImageSize must have written the size register, since SendData reads
 * the image length from there.
 */
#include "TbEngineGrabber.h"

#include "TbEngine.h"
#include "TbEngineProtocol.h"
#include "TbResultEvent.h"
#include "TbSemaphore.h"

namespace {
constexpr LONG kMaximumPendingImages = 255;
// The trigger word takes bytes 10 to 13, so a shorter packet would be read past its end.
constexpr ULONG kTriggerMinimumSize = 14;
constexpr ULONG kTriggerWordOffset = 10;
}  // namespace

TbEngineGrabber::TbEngineGrabber() : mTrigger(new TbSemaphore(0, kMaximumPendingImages)) {}

TbEngineGrabber::~TbEngineGrabber() {
  // Disconnecting comes before the delete because OnUnknownAction signals the semaphore.
  if (GetEngine() != nullptr) Disconnect();
  delete mTrigger;
}

bool TbEngineGrabber::IsValid() const { return mTrigger != nullptr; }

ULONG TbEngineGrabber::Connect(TbEngine* aEngine) {
  if (aEngine == nullptr) {
    return SetErrorInfo("aEngine parameter is not valid!", TB_RESULT_INVALID_ARGUMENT, __FILE__,
                        __LINE__, 0);
  }
  return Connect(*aEngine);
}

ULONG TbEngineGrabber::Connect(TbEngine& aEngine) {
  const ULONG lResult = TbEngineExtension::Connect(&aEngine);
  // SetImageSize needs the attached engine, so the default size is written after the connection
  // has succeeded.
  if (lResult == TB_RESULT_OK) OnModuleReset();
  return lResult;
}

void TbEngineGrabber::OnModuleReset() { SetImageSize(640, 480, 1); }

// Checks the arguments before it looks for an engine, then writes the registers one by one. The
// first failing write returns the engine's error, with the earlier registers already changed. The
// total must be a multiple of 32 bytes: 640 x 480 x 1 is 307200, which is 9600 x 32.
ULONG TbEngineGrabber::SetImageSize(ULONG aSizeX, ULONG aSizeY, ULONG aBytesPerPixel) {
  // Widened before multiplying, so that 65536 x 65536 x 1 gives 4294967296 and is refused instead
  // of wrapping to 0.
  const ULONGLONG lSize = static_cast<ULONGLONG>(aSizeX) * aSizeY * aBytesPerPixel;
  if (aSizeX == 0 || aSizeY == 0 || aBytesPerPixel == 0 || aBytesPerPixel > 4 ||
      lSize % 32 != 0 || lSize > 0xFFFFFFFFull) {
    return SetErrorInfo("Invalid image size", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  TbEngine* lEngine = GetEngine();
  if (lEngine == nullptr) {
    return SetErrorInfo("The grabber is not connected", TB_RESULT_NOT_CONNECTED, __FILE__,
                        __LINE__, 0);
  }
  // Indexed by bytes per pixel; entry 0 is a filler, as a depth of 0 was refused above.
  static constexpr ULONG kDepthCodes[5] = {0, 0, 0x400000, 0x600000, 0x800000};
  const struct {
    ULONG mAddress, mValue;
  } kWrites[] = {{REGISTER_IMAGE_SIZE, static_cast<ULONG>(lSize)},
                 {REGISTER_WIDTH, aSizeX & 0xFFFF},
                 {REGISTER_HEIGHT, aSizeY & 0xFFFF},
                 {REGISTER_DEPTH, kDepthCodes[aBytesPerPixel]}};
  for (const auto& lWrite : kWrites) {
    if (lEngine->WriteRegister(lWrite.mAddress, lWrite.mValue) != TB_RESULT_OK) {
      return SetErrorInfo(*lEngine);
    }
  }
  return TB_RESULT_OK;
}

// Takes pending signals until a wait fails, then drops the continuous flag so that SendData does
// not signal again. The other bits of the trigger word stay.
void TbEngineGrabber::ClearTrigger() {
  while (mTrigger->WaitUntilSignaled(1) == TB_RESULT_OK) {
  }
  mTriggerWord.fetch_and(~TRIGGER_CONTINUOUS);
}

void TbEngineGrabber::OnUnknownAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr,
                                      USHORT aSrcPort) {
  Hdr_Command lHeader;
  if (aSize < kTriggerMinimumSize || !TbReadCommandHeader(aData, aSize, lHeader) ||
      lHeader.GetAction() != TB_ACTION_TRIGGER) {
    return;
  }
  // Stored before the signals below, so that a SendData they wake finds the new destination.
  mDestinationAddress.store(aSrcAddr);
  mDestinationPort.store(aSrcPort);
  const ULONG lWord = TbLoad32(aData + kTriggerWordOffset);
  const bool lAsks = (lWord & (TRIGGER_CONTINUOUS | TRIGGER_COUNT_MASK)) != 0;
  if (!lAsks) {
    // A stop: an image still pending would reach the PC after it stopped, or the recording.
    mTriggerWord.store(lWord);
    ClearTrigger();
    return;
  }
  if ((lWord & TRIGGER_RECORD) != 0) {
    // A new recording starts empty, and the count register goes back to 0 with it, before the new
    // trigger word is stored.
    mRecorder.Clear();
    if (GetEngine() != nullptr) GetEngine()->WriteRegister(REGISTER_RECORDED, ULONG{0});
  }
  mTriggerWord.store(lWord);
  // Beyond 255 pending images the semaphore refuses: those images are not sent.
  if ((lWord & TRIGGER_CONTINUOUS) != 0) {
    // One signal is enough, as SendData adds the next after an image it delivers. A counted
    // request for 3 images signals three times instead.
    mTrigger->Signal(1);
  } else {
    for (ULONG i = 0; i < (lWord & TRIGGER_COUNT_MASK); ++i) mTrigger->Signal(1);
  }
}

// The early returns signal aEvent here, if there is one; on the normal path it is handed to the
// engine's SendData instead.
ULONG TbEngineGrabber::SendData(const void* aBuffer, ULONG aTimeout, TbResultEvent* aEvent,
                                TbEngineSharedMemory* aShared, bool aConcurrent, ULONG aCapacity) {
  ULONG lResult = mTrigger->WaitUntilSignaled(aTimeout);
  if (lResult != TB_RESULT_OK) {
    if (aEvent != nullptr) aEvent->SignalResult(lResult);
    SetErrorInfo(*mTrigger);
    return lResult;
  }
  TbEngine* lEngine = GetEngine();
  ULONG lSize = 0;
  lResult = lEngine != nullptr ? lEngine->ReadRegister(REGISTER_IMAGE_SIZE, &lSize)
                               : TB_RESULT_NOT_CONNECTED;
  if (lResult != TB_RESULT_OK) {
    if (aEvent != nullptr) aEvent->SignalResult(lResult);
    if (lEngine != nullptr) SetErrorInfo(*lEngine);
    return lResult;
  }
  if (lSize > aCapacity) {
    // The signal is given back, so a retry with a larger buffer still answers the same request.
    mTrigger->Signal(1);
    if (aEvent != nullptr) aEvent->SignalResult(TB_RESULT_BUFFER_TOO_SMALL);
    return TB_RESULT_BUFFER_TOO_SMALL;
  }
  const ULONG lWord = mTriggerWord.load();
  if ((lWord & (TRIGGER_CONTINUOUS | TRIGGER_COUNT_MASK)) == 0) {
    // Stopped while this image was on its way: it belongs to neither the PC nor a recording.
    if (aEvent != nullptr) aEvent->SignalResult(TB_RESULT_ABORTED);
    return TB_RESULT_ABORTED;
  }
  if ((lWord & TRIGGER_RECORD) != 0) {
    // The image goes to the recording memory; a full memory ends the recording.
    if (mRecorder.Add(static_cast<const UCHAR*>(aBuffer), lSize)) {
      lEngine->WriteRegister(REGISTER_RECORDED, mRecorder.GetCount());
      // Loaded again, not taken from lWord: a stop may have arrived while the image was being
      // stored.
      if ((mTriggerWord.load() & TRIGGER_CONTINUOUS) != 0) mTrigger->Signal(1);
    } else {
      ClearTrigger();
    }
    if (aEvent != nullptr) aEvent->SignalResult(TB_RESULT_OK);
    return TB_RESULT_OK;
  }
  if ((lWord & TRIGGER_PLAYBACK) != 0) {
    if (!mRecorder.Next(mPlayback)) {
      ClearTrigger();
      if (aEvent != nullptr) aEvent->SignalResult(TB_RESULT_NO_AVAILABLE_DATA);
      return SetErrorInfo("Nothing is recorded", TB_RESULT_NO_AVAILABLE_DATA, __FILE__, __LINE__, 0);
    }
    // The caller's image only paces the playback; the bytes and the length sent are those of the
    // recorded one.
    aBuffer = mPlayback.data();
    lSize = static_cast<ULONG>(mPlayback.size());
  }
  lResult = lEngine->SendData(aBuffer, lSize, mDestinationAddress.load(), mDestinationPort.load(),
                              aEvent, aShared, aConcurrent);
  if (lResult == TB_RESULT_OK) {
    if ((mTriggerWord.load() & TRIGGER_CONTINUOUS) != 0) mTrigger->Signal(1);
  } else {
    SetErrorInfo(*lEngine);
    // A failed send also cancels the images still pending, so the PC must trigger again.
    ClearTrigger();
  }
  return lResult;
}
