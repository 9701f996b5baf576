/*
 * Takes images from a buffer's queue on a thread of its own and writes them as raw files, bitmaps,
 * movie frames or lines of an id list. Function locks an image, SaveOne writes it, and the window
 * is sent a progress message for each success and a done message at the end. The counters and
 * flags shared with other threads are atomic. To end the thread early, it has to be told to stop,
 * woken from its read and then waited for, as Join does.
 */
#include "TbSavingThread.h"

#include <cerrno>
#include <cinttypes>
#include <filesystem>
#include <system_error>
#include <thread>

#include "MfcWindow.h"
#include "TbErrorInfo.h"
#include "TbImageBuffer.h"
#include "TbPixelConverter.h"
#include "TbPixelType.h"
#include "TbResultCodes.h"
#include "TbVideoCompressor.h"

TbSavingThread::TbSavingThread(TbSavingSettings aSettings, TbImageBuffer& aBuffer, const TbPixelConverter* aConverter,
                               const TbPixelType* aTargetType, const TbRGBFilter* aFilter, std::FILE* aFile,
                               TbVideoCompressor* aCompressor, ULONG aDisplayFlags)
    : TbThread(PRIORITY_NORMAL),
      mSettings(std::move(aSettings)),
      mBuffer(aBuffer),
      mConverter(aConverter),
      mTargetType(aTargetType),
      mFilter(aFilter),
      mFile(aFile),
      mCompressor(aCompressor),
      mDisplayFlags(aDisplayFlags) {
  // Set before the thread starts: set afterwards, it could overwrite the false of a body that has
  // already finished, and Wake would spin for ever.
  mInside = true;
  StartThread();
}

// The body uses members and the caller's buffer, so it must have ended before they go.
TbSavingThread::~TbSavingThread() { Join(); }

void TbSavingThread::Join() {
  StopThread();
  Wake();
  WaitUntilSignaled();
}

// Call StopThread first. An aborted read alone only sends the body round its loop to wait again,
// and this would go on spinning.
void TbSavingThread::Wake() {
  // The body may be between two reads: wake it until it has left.
  while (mInside.load()) {
    mBuffer.AbortRead();
    std::this_thread::yield();
  }
}

ULONG TbSavingThread::StopThread() {
  const ULONG lResult = TbThread::StopThread();
  mBuffer.AbortRead();
  return lResult;
}

std::string TbSavingThread::FileName(const std::string& aFolder, ULONG aImageID, const char* aExtension) {
  char lName[32];
  // Eight digits with leading zeros make name order follow image order: id 42 with "bmp" gives
  // 00000042.bmp.
  std::snprintf(lName, sizeof lName, "%08" PRIu32 ".%s", static_cast<uint32_t>(aImageID), aExtension);
  return (std::filesystem::path(aFolder) / lName).string();
}

// mFailedFile is filled in for every image before it is tried, so it means a failure only once
// mFailure is set. The body sets mFailure after the texts and then leaves them alone.
std::string TbSavingThread::GetFailedFile() const { return mFailure.load() != 0 ? mFailedFile : std::string(); }

std::string TbSavingThread::GetFailureCause() const {
  return mFailure.load() != 0 ? mFailureCause : std::string();
}

std::string TbSavingThread::SystemErrorText(int aError) {
  return std::error_code(aError, std::generic_category()).message();
}

ULONG TbSavingThread::SaveOne(const UCHAR* aData, ULONG aSize, ULONG aImageID, std::vector<UCHAR>& aWork) {
  switch (mSettings.mFormat) {
    case 1: {
      mFailedFile = FileName(mSettings.mFolder, aImageID, "raw");
      return TbImageBuffer::SaveRaw(TbString(mFailedFile.c_str()), aData, aSize);
    }
    case 2: {
      mFailedFile = FileName(mSettings.mFolder, aImageID, "bmp");
      return TbImageBuffer::SaveBitmap(TbString(mFailedFile.c_str()), aData, aSize, mBuffer.GetSizeX(),
                                       mBuffer.GetSizeY(), mBuffer.GetFormat().GetTypeID(), mDisplayFlags, mFilter);
    }
    case 3: {
      mFailedFile = "movie frame";
      // A movie also needs a target type given to the constructor, because Function sizes aWork
      // from it.
      if (mConverter == nullptr || mCompressor == nullptr) return TB_RESULT_STATE_ERROR;
      const ULONG lWidth = mBuffer.GetSizeX();
      const ULONG lHeight = mBuffer.GetSizeY();
      const ULONG lResult = mConverter->Convert(mFilter, aData, lWidth, lHeight, aWork.data(), lWidth, lHeight, lWidth,
                                                lHeight, mDisplayFlags, 0);
      if (lResult != TB_RESULT_OK) return lResult;
      const ULONG lAdded = mCompressor->AddFrame(aWork.data());
      if (lAdded != TB_RESULT_OK) {
        TbErrorInfo lError;
        mCompressor->GetErrorInfo(&lError);
        mFailureCause = lError.mMessage;
        if (lError.mSystemError != 0) {
          mFailureCause += " (" + SystemErrorText(static_cast<int>(lError.mSystemError)) + ")";
        }
      }
      return lAdded;
    }
    default: {
      mFailedFile = "ids.txt";
      if (mFile == nullptr) return TB_RESULT_STATE_ERROR;
      // Each line goes to the file before it counts: a buffered line is not on the disk yet,
      // and a full disk must stop the count where the file stops.
      errno = 0;
      if (std::fprintf(mFile, "%08" PRIu32 "\n", static_cast<uint32_t>(aImageID)) <= 0 || std::fflush(mFile) != 0) {
        // errno was cleared before the write, so a value here cannot stem from an earlier call.
        if (errno != 0) mFailureCause = SystemErrorText(errno);
        return TB_RESULT_FILE_ERROR;
      }
      return TB_RESULT_OK;
    }
  }
}

ULONG TbSavingThread::Function() {
  SetPriority(PRIORITY_HIGHEST);
  std::vector<UCHAR> lWork;
  try {
    if (mTargetType != nullptr) lWork.resize(mTargetType->GetBufferSizeFor(mBuffer.GetSizeX(), mBuffer.GetSizeY()));
  } catch (const std::bad_alloc&) {
    // Each way out clears mInside, or Wake would never return, and does so before the window hears
    // of the end.
    mInside = false;
    PostMessage(mSettings.mWindow, mSettings.mDoneMessage, 0, 0);
    return TB_RESULT_NOT_ENOUGH_MEMORY;
  }
  // Only images written count, and the thread waits for the next one: an empty queue neither
  // ends a counted save early nor keeps the thread spinning.
  while (!IsStopping() && (mSettings.mInfinite || mSaved.load() < mSettings.mCount)) {
    const UCHAR* lData = nullptr;
    ULONG lSize = 0;
    const ULONG lRead = mBuffer.LockForRead(&lData, &lSize, 0);
    // An abort is a wake-up and not a failure; the loop condition decides whether to go on.
    if (lRead == TB_RESULT_ABORTED) continue;
    if (lRead != TB_RESULT_OK) {
      mFailedFile = "the image queue";
      mFailure = lRead;
      break;
    }
    const ULONG lResult = SaveOne(lData, lSize, mBuffer.GetReadImageID(), lWork);
    // The data stays locked while it is written and is released whether or not that worked, so
    // this comes before the result is looked at.
    mBuffer.SignalReadEnd();
    if (lResult != TB_RESULT_OK) {
      mFailure = lResult;
      break;
    }
    ++mSaved;
    PostMessage(mSettings.mWindow, mSettings.mProgressMessage, mSaved.load(), 0);
  }
  mInside = false;
  PostMessage(mSettings.mWindow, mSettings.mDoneMessage, 0, 0);
  return TB_RESULT_OK;
}
