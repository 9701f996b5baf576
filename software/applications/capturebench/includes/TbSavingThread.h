// The saving thread: takes every image the running acquisition puts into a channel's queue and
// writes it as a line of the image-ID list, a raw file, a bitmap or a movie frame, until the
// count is reached or it is stopped. It works on its own copy of the page's settings, so
// nothing the page changes meanwhile reaches it; it tells the page its progress and its end
// by posted messages.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "MfcTypes.h"
#include "TbThread.h"

class TbImageBuffer;
class TbPixelConverter;
class TbPixelType;
class TbRGBFilter;
class TbVideoCompressor;

struct TbSavingSettings {
  int mFormat = 0;
  ULONG mCount = 1;
  bool mInfinite = false;
  std::string mFolder;
  // Receives the progress and end messages.
  HWND mWindow = nullptr;
  UINT mProgressMessage = 0;
  UINT mDoneMessage = 0;
};

class TbSavingThread : public TbThread {
 public:
  // Starts the thread. aConverter and aTargetType: from the buffer's pixel type to the movie's
  // or bitmap's (null when none is needed); aFile: the open image-ID list (format 0).
  TbSavingThread(TbSavingSettings aSettings, TbImageBuffer& aBuffer, const TbPixelConverter* aConverter,
                 const TbPixelType* aTargetType, const TbRGBFilter* aFilter, std::FILE* aFile,
                 TbVideoCompressor* aCompressor, ULONG aDisplayFlags);
  // Stops the thread and waits for it.
  ~TbSavingThread() override;
  TbSavingThread(const TbSavingThread&) = delete;
  TbSavingThread& operator=(const TbSavingThread&) = delete;

  // Stops the thread and waits until it has ended.
  void Join();
  // Asks the body to stop and wakes a reader waiting for an image.
  ULONG StopThread() override;
  ULONG Function() override;

  // Images written so far.
  ULONG GetSavedCount() const { return mSaved.load(); }
  // The file name of the write that failed, empty when none failed.
  std::string GetFailedFile() const;
  ULONG GetFailure() const { return mFailure.load(); }
  // What the system or the movie writer said of the failed write, empty when it said nothing.
  std::string GetFailureCause() const;
  // The system's text for an error number.
  static std::string SystemErrorText(int aError);
  // The file name of an image.
  static std::string FileName(const std::string& aFolder, ULONG aImageID, const char* aExtension);

 private:
  ULONG SaveOne(const UCHAR* aData, ULONG aSize, ULONG aImageID, std::vector<UCHAR>& aWork);
  void Wake();

  TbSavingSettings mSettings;
  TbImageBuffer& mBuffer;
  const TbPixelConverter* mConverter;
  const TbPixelType* mTargetType;
  const TbRGBFilter* mFilter;
  std::FILE* mFile;
  TbVideoCompressor* mCompressor;
  ULONG mDisplayFlags;
  std::atomic<ULONG> mSaved{0};
  std::atomic<bool> mInside{false};
  std::atomic<ULONG> mFailure{0};
  // Written by the body before mFailure, read after it.
  std::string mFailedFile;
  std::string mFailureCause;
};
