// A host session over one frame-grabber interface library: loads it by path, runs FGInit, and
// opens, grabs, sets, gets, queries and closes as the host's operators do. The session is the
// process handle the callbacks receive; the memory of HXAlloc and of HNewImagePtr is its own.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HalconHost.h"

namespace tbhalcon {

class HostSession {
 public:
  explicit HostSession(const std::string& aLibrary);
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  bool IsLoaded() const { return mLibrary != nullptr; }
  const std::string& GetLoadError() const { return mLoadError; }
  // FGInit; the class record then holds the callbacks and defaults.
  Herror Init();
  const FGClass& GetClass() const { return mClass; }
  // A record filled with the class record's defaults, for the caller to change before Open.
  FGInstance MakeOpenValues() const;
  // The open request and the open: the instance record, or null with the error in aError
  // (ERROR_OPEN_FAILED when the request was refused).
  FGInstance* Open(const FGInstance& aValues, Herror* aError);
  Herror Close(FGInstance* aInstance);
  Herror Grab(FGInstance* aInstance);
  Herror GrabStartAsync(FGInstance* aInstance, double aMaxDelay);
  Herror GrabAsync(FGInstance* aInstance, double aMaxDelay);
  // The images of the last grab.
  int GetImageCount() const { return mImageCount; }
  const HImage& GetImage(int aIndex) const { return mImages[aIndex]; }
  Herror SetParam(FGInstance* aInstance, const char* aName, const Hcpar& aValue);
  // aCount receives how many values came back (0 or 1 for this interface).
  Herror GetParam(FGInstance* aInstance, const char* aName, Hcpar* aValue, INT* aCount);
  Herror Info(INT aQuery, std::string* aText, std::vector<std::string>* aValues, INT* aCount);

  // The host's own side of the callbacks.
  void* Allocate(std::size_t aSize);
  Herror NewImage(Himage* aImage, INT aKind, INT aWidth, INT aHeight, const void* aData);
  // Failed calls that went through HProcessErr, and the answer HProcessErr gives (1: the
  // failed call's error stands).
  static std::vector<std::string> TakeProcessedErrors();
  static void SetProcessErrAnswer(Herror aAnswer);
  static std::vector<std::string> TakeTraces();

 private:
  void* mLibrary = nullptr;
  std::string mLoadError;
  FGClass mClass{};
  std::vector<std::unique_ptr<FGInstance>> mRecords;  // the records of the open instances
  std::vector<std::unique_ptr<unsigned char[]>> mMemory;  // HXAlloc, freed with the session
  std::vector<std::vector<unsigned char>> mPixels;        // one per image slot
  HImage mImages[MAX_IMAGES];
  int mImageCount = 0;
  Herror CollectGrab(FGInstance* aInstance, bool aAsync, double aMaxDelay);
  void Forget(FGInstance* aInstance);
};

}  // namespace tbhalcon
