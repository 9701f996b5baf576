/*
 * Sends images when a host on the network asks for them. A trigger packet reaches OnUnknownAction,
 * which stores the sender's address and port and raises a semaphore once per image asked for. An
 * application thread in SendData waits on that semaphore, reads the image size from the engine's
 * register and hands the buffer to the engine. Destination and trigger word pass between the two
 * sides through atomics. The grabber must be connected before a size can be set or an image sent.
 */
#include "TbEngineGrabber.h"

#include "TbEngine.h"
#include "TbEngineProtocol.h"
#include "TbResultEvent.h"
#include "TbSemaphore.h"
#include "Win32Trace.h"

namespace {
constexpr LONG kMaximumPendingImages = 255;
// The trigger word's offset 10 plus its 4 bytes: a shorter packet would be read past its end.
constexpr ULONG kTriggerMinimumSize = 14;
constexpr ULONG kTriggerWordOffset = 10;
}  // namespace

TbEngineGrabber::TbEngineGrabber() : mTrigger(new TbSemaphore(0, kMaximumPendingImages)) {}

TbEngineGrabber::~TbEngineGrabber() {
  // Leaves the engine before the semaphore is deleted, because the engine's calls to
  // OnUnknownAction signal it.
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
  // Only after the base class has stored the engine, since SetImageSize fails without one.
  // Connecting therefore replaces any earlier geometry with 640 x 480 x 1.
  if (lResult == TB_RESULT_OK) OnModuleReset();
  return lResult;
}

void TbEngineGrabber::OnModuleReset() { SetImageSize(640, 480, 1); }

ULONG TbEngineGrabber::SetImageSize(ULONG aSizeX, ULONG aSizeY, ULONG aBytesPerPixel) {
  // Multiplied in 64 bits so that 65536 x 65536 x 1 gives 4294967296 and is refused, where 32 bits
  // would wrap to 0. The size must also be a multiple of 32: 640 x 480 x 1 = 307200 passes, 10 x
  // 10 x 1 = 100 does not.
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
  // Indexed by bytes per pixel, so 3 gives 0x600000. The check above keeps the index within 1 to
  // 4; entry 0 is just a filler.
  static constexpr ULONG kDepthCodes[5] = {0, 0, 0x400000, 0x600000, 0x800000};
  const struct {
    ULONG mAddress, mValue;
  } kWrites[] = {{REGISTER_IMAGE_SIZE, static_cast<ULONG>(lSize)},
                 {REGISTER_WIDTH, aSizeX & 0xFFFF},
                 {REGISTER_HEIGHT, aSizeY & 0xFFFF},
                 {REGISTER_DEPTH, kDepthCodes[aBytesPerPixel]}};
  for (const auto& lWrite : kWrites) {
    // The first failing write ends the sequence; registers written before it keep their new
    // values.
    if (lEngine->WriteRegister(lWrite.mAddress, lWrite.mValue) != TB_RESULT_OK) {
      return SetErrorInfo(*lEngine);
    }
  }
  return TB_RESULT_OK;
}

void TbEngineGrabber::ClearTrigger() {
  // Takes pending images one at a time until a short wait finds none left.
  while (mTrigger->WaitUntilSignaled(1) == TB_RESULT_OK) {
  }
  mTriggerWord.fetch_and(~TRIGGER_CONTINUOUS);
}

void TbEngineGrabber::Rearm() { mTrigger->Signal(1); }

bool TbEngineGrabber::ReadTriggerWord(const UCHAR* aData, ULONG aSize, ULONG& aWord) {
  Hdr_Command lHeader;
  // The size test comes first, so neither the header nor the word is read from a packet that is
  // too short. aWord is left untouched on false.
  if (aSize < kTriggerMinimumSize || !TbReadCommandHeader(aData, aSize, lHeader) ||
      lHeader.GetAction() != TB_ACTION_TRIGGER) {
    return false;
  }
  aWord = TbLoad32(aData + kTriggerWordOffset);
  return true;
}

void TbEngineGrabber::OnUnknownAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr,
                                      USHORT aSrcPort) {
  ULONG lWord = 0;
  if (!ReadTriggerWord(aData, aSize, lWord)) return;
  // Stored before the semaphore is raised, so a sender woken by this trigger finds its
  // destination. A later trigger overwrites it, and images still pending then go to the newer
  // host.
  mDestinationAddress.store(aSrcAddr);
  mDestinationPort.store(aSrcPort);
  mTriggerWord.store(lWord);
  // Beyond 255 pending images the semaphore refuses: the count saturates at 255 and the
  // images beyond are not sent.
  const ULONG lAsked = (lWord & TRIGGER_CONTINUOUS) != 0 ? 1 : (lWord & TRIGGER_COUNT_MASK);
  ULONG lRefused = 0;
  for (ULONG i = 0; i < lAsked; ++i) {
    if (mTrigger->Signal(1) != TB_RESULT_OK) ++lRefused;
  }
  if (lRefused != 0) {
    tbplatform::TraceF("Trigger: %u images beyond the 255 pending are not sent\n", lRefused);
  }
}

ULONG TbEngineGrabber::SendData(const void* aBuffer, ULONG aTimeout, TbResultEvent* aEvent,
                                TbEngineSharedMemory* aShared, bool aConcurrent) {
  // No size is passed, so nothing is compared: the buffer must hold as many bytes as the image
  // size register says when the trigger is taken.
  return Send(aBuffer, nullptr, aTimeout, aEvent, aShared, aConcurrent);
}

ULONG TbEngineGrabber::SendData(const void* aBuffer, ULONG aBufferSize, ULONG aTimeout,
                                TbResultEvent* aEvent, TbEngineSharedMemory* aShared,
                                bool aConcurrent) {
  return Send(aBuffer, &aBufferSize, aTimeout, aEvent, aShared, aConcurrent);
}

ULONG TbEngineGrabber::Send(const void* aBuffer, const ULONG* aBufferSize, ULONG aTimeout,
                            TbResultEvent* aEvent, TbEngineSharedMemory* aShared,
                            bool aConcurrent) {
  // Takes one pending image. Each failure from here on signals aEvent, if given, before returning,
  // so a caller waiting on the event is released too.
  ULONG lResult = mTrigger->WaitUntilSignaled(aTimeout);
  if (lResult != TB_RESULT_OK) {
    if (aEvent != nullptr) aEvent->SignalResult(lResult);
    // Through the semaphore's own locked reader: the engine thread waits on it too.
    TbErrorInfo lRecord;
    mTrigger->GetErrorInfo(&lRecord);
    SetErrorInfo(lRecord);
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
  if (aBufferSize != nullptr && lSize > *aBufferSize) {
    // The geometry changed after the buffer was sized: the caller sizes it again and the
    // image it was triggered for still goes.
    Rearm();
    if (aEvent != nullptr) aEvent->SignalResult(TB_RESULT_INVALID_ARGUMENT);
    return SetErrorInfo("The image is larger than the buffer", TB_RESULT_INVALID_ARGUMENT,
                        __FILE__, __LINE__, 0);
  }
  lResult = SendBlock(aBuffer, lSize, aEvent, aShared, aConcurrent);
  if (lResult == TB_RESULT_OK) {
    // Read after the send, so a ClearTrigger that finished meanwhile ends the continuous run.
    if ((mTriggerWord.load() & TRIGGER_CONTINUOUS) != 0) Rearm();
  } else {
    // A failed send drops all images still pending and ends continuous mode; a new trigger is
    // needed to go on.
    ClearTrigger();
  }
  return lResult;
}

ULONG TbEngineGrabber::SendBlock(const void* aBuffer, ULONG aSize, TbResultEvent* aEvent,
                                 TbEngineSharedMemory* aShared, bool aConcurrent) {
  TbEngine* lEngine = GetEngine();
  if (lEngine == nullptr) {
    // Signalled here only because no engine gets the event; otherwise it is passed on with the
    // block.
    if (aEvent != nullptr) aEvent->SignalResult(TB_RESULT_NOT_CONNECTED);
    return SetErrorInfo("The grabber is not connected", TB_RESULT_NOT_CONNECTED, __FILE__,
                        __LINE__, 0);
  }
  const ULONG lResult = lEngine->SendData(aBuffer, aSize, mDestinationAddress.load(),
                                          mDestinationPort.load(), aEvent, aShared, aConcurrent);
  if (lResult != TB_RESULT_OK) SetErrorInfo(*lEngine);
  return lResult;
}
