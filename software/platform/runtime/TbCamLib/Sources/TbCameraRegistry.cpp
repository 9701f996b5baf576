/*
 * Keeps one process-wide, mutex-guarded table of camera models and turns a chosen model into a
 * camera object. Creators enter models through AddCamera and take them out through RemoveCreator.
 * The Find and Goto methods move a cursor, which GetName and the first CreateCamera then read, so
 * a selection has to come before either of them. The cursor holds a serial number and not a
 * position, so it survives removals of other models. Both CreateCamera forms copy what they need
 * under the lock, release it, and pass on to Create, which runs the creator's code.
 */
#include "TbCameraRegistry.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>
#include <string>

#include "TbCameraCreator.h"
#include "TbCameraInterface.h"
#include "TbErrorInfo.h"
#include "TbResultCodes.h"
#include "Win32Trace.h"

namespace {

// AddCamera fills this by position, so the order of the fields has to match its initialiser list.
struct TbCameraModel {
  ULONG mSerial = 0;
  TbString mModel;
  TbString mVendor;
  INT mVendorNumber = -1;
  TbCameraRegistry::CameraIDList mIDs;
  TbCameraCreator* mCreator = nullptr;

  bool Carries(ULONG aCameraID) const {
    return std::find(mIDs.begin(), mIDs.end(), aCameraID) != mIDs.end();
  }
};

// The registrations of the process. Never destroyed: creators of plug-ins that are still
// loaded at exit unregister after every other static is gone.
struct TbCameraTable {
  std::mutex mLock;
  std::vector<TbCameraModel> mModels;  // in registration order
  // Starts at 1 because a cursor of 0 means that nothing is selected. A removed model's number is
  // not handed out again by the removal.
  ULONG mNextSerial = 1;
};

TbCameraTable& Table() {
  static TbCameraTable* const lTable = new TbCameraTable;
  return *lTable;
}

// The position of the model with that serial number, or the end.
std::vector<TbCameraModel>::const_iterator BySerial(const TbCameraTable& aTable, ULONG aSerial) {
  // The caller must hold mLock and drop the iterator before releasing it, since AddCamera and
  // RemoveCreator can move the vector's elements.
  return std::find_if(aTable.mModels.begin(), aTable.mModels.end(),
                      [&](const TbCameraModel& aModel) { return aModel.mSerial == aSerial; });
}

}  // namespace

#define TB_REGISTRY_FAIL(aText, aCode) SetErrorInfo(aText, aCode, __FILE__, __LINE__, 0)

// Runs without the table's lock, which AddCamera needs while plug-ins load. The result is not
// kept, so a library that failed shows up only in the trace.
TbCameraRegistry::TbCameraRegistry() { LoadPlugIns(); }

// Plug-ins stay loaded when a registry ends; only UnloadPlugIns closes them.
TbCameraRegistry::~TbCameraRegistry() = default;

ULONG TbCameraRegistry::GetCameraID(UCHAR aModule, UCHAR aSubModule) {
  // The module goes into bits 8 to 15 and the submodule into bits 0 to 7: module 2 with submodule
  // 5 gives 0x0205, which is 517.
  return (ULONG{aModule} << 8) | aSubModule;
}

// Model names are unique over the whole table, whatever the vendor or the identifiers, and the
// first registration wins. An empty identifier list is accepted; such a model can be found by name
// but not by identifier. The creator is kept as a plain pointer, so it must call RemoveCreator
// before it goes away.
ULONG TbCameraRegistry::AddCamera(const CameraIDList& aIDs, const TbString& aModel,
                                  const TbString& aVendor, TbCameraCreator* aCreator,
                                  INT aVendorNumber) {
  if (aCreator == nullptr || aModel.empty()) return TB_RESULT_INVALID_ARGUMENT;
  TbCameraTable& lTable = Table();
  std::lock_guard lGuard(lTable.mLock);
  for (const TbCameraModel& lModel : lTable.mModels) {
    if (lModel.mModel == aModel) {
      tbplatform::TraceF("TbCameraRegistry: camera model \"%s\" is already registered\n",
             aModel.c_str_ascii());
      return TB_RESULT_STATE_ERROR;
    }
  }
  lTable.mModels.push_back(
      TbCameraModel{lTable.mNextSerial++, aModel, aVendor, aVendorNumber, aIDs, aCreator});
  return TB_RESULT_OK;
}

// Takes out all models of the creator at once. A cursor that stood on one of them then matches no
// serial number and reads as "No camera selected".
void TbCameraRegistry::RemoveCreator(const TbCameraCreator* aCreator) {
  TbCameraTable& lTable = Table();
  std::lock_guard lGuard(lTable.mLock);
  std::erase_if(lTable.mModels,
                [&](const TbCameraModel& aModel) { return aModel.mCreator == aCreator; });
}

ULONG TbCameraRegistry::CountCameras() const {
  TbCameraTable& lTable = Table();
  std::lock_guard lGuard(lTable.mLock);
  return static_cast<ULONG>(lTable.mModels.size());
}

ULONG TbCameraRegistry::CountCameras(ULONG aCameraID) const {
  TbCameraTable& lTable = Table();
  std::lock_guard lGuard(lTable.mLock);
  return static_cast<ULONG>(std::count_if(
      lTable.mModels.begin(), lTable.mModels.end(),
      [&](const TbCameraModel& aModel) { return aModel.Carries(aCameraID); }));
}

// Scans in registration order and moves the cursor only on a match. If the models with serial
// numbers 1 and 3 of three match, a first search stops at 1 and the next one starts at 2 and stops
// at 3. A further one returns TB_RESULT_NOT_FOUND with the cursor still on 3.
template <typename Match>
ULONG TbCameraRegistry::FindFrom(bool aAfterCursor, Match aMatch, const char* aWhat) {
  TbCameraTable& lTable = Table();
  std::lock_guard lGuard(lTable.mLock);
  auto lAt = lTable.mModels.cbegin();
  if (aAfterCursor) {
    lAt = BySerial(lTable, mCursor);
    if (mCursor == 0 || lAt == lTable.mModels.end()) {
      return TB_REGISTRY_FAIL("No camera selected", TB_RESULT_NO_SELECTED_ITEM);
    }
    ++lAt;
  }
  lAt = std::find_if(lAt, lTable.mModels.cend(), aMatch);
  if (lAt == lTable.mModels.end()) {
    const std::string lText = std::string("No camera found for ") + aWhat;
    return TB_REGISTRY_FAIL(lText.c_str(), TB_RESULT_NOT_FOUND);
  }
  mCursor = lAt->mSerial;
  return TB_RESULT_OK;
}

ULONG TbCameraRegistry::FindCamera(ULONG aCameraID) {
  const std::string lWhat = "camera identifier " + std::to_string(aCameraID);
  return FindFrom(false, [&](const TbCameraModel& aModel) { return aModel.Carries(aCameraID); },
                  lWhat.c_str());
}

ULONG TbCameraRegistry::FindCamera(const TbString& aModel) {
  const std::string lWhat = std::string("model ") + aModel.c_str_ascii();
  return FindFrom(false, [&](const TbCameraModel& aEntry) { return aEntry.mModel == aModel; },
                  lWhat.c_str());
}

ULONG TbCameraRegistry::FindNextCamera(ULONG aCameraID) {
  const std::string lWhat = "camera identifier " + std::to_string(aCameraID);
  return FindFrom(true, [&](const TbCameraModel& aModel) { return aModel.Carries(aCameraID); },
                  lWhat.c_str());
}

// As names are unique, this succeeds only if the named model was registered after the one under
// the cursor.
ULONG TbCameraRegistry::FindNextCamera(const TbString& aModel) {
  const std::string lWhat = std::string("model ") + aModel.c_str_ascii();
  return FindFrom(true, [&](const TbCameraModel& aEntry) { return aEntry.mModel == aModel; },
                  lWhat.c_str());
}

ULONG TbCameraRegistry::GotoFirstCamera() {
  TbCameraTable& lTable = Table();
  std::lock_guard lGuard(lTable.mLock);
  if (lTable.mModels.empty()) return TB_REGISTRY_FAIL("No camera registered", TB_RESULT_NO_MORE_ITEM);
  mCursor = lTable.mModels.front().mSerial;
  return TB_RESULT_OK;
}

ULONG TbCameraRegistry::GotoNextCamera() {
  TbCameraTable& lTable = Table();
  std::lock_guard lGuard(lTable.mLock);
  auto lAt = BySerial(lTable, mCursor);
  if (mCursor == 0 || lAt == lTable.mModels.end()) {
    return TB_REGISTRY_FAIL("No camera selected", TB_RESULT_NO_SELECTED_ITEM);
  }
  // The cursor stays on the last model at the end of the table, so GetName still works after
  // TB_RESULT_NO_MORE_ITEM.
  if (++lAt == lTable.mModels.end()) {
    return TB_REGISTRY_FAIL("No more cameras", TB_RESULT_NO_MORE_ITEM);
  }
  mCursor = lAt->mSerial;
  return TB_RESULT_OK;
}

ULONG TbCameraRegistry::GetName(TbString& aName) const {
  TbCameraTable& lTable = Table();
  std::lock_guard lGuard(lTable.mLock);
  auto lAt = BySerial(lTable, mCursor);
  if (mCursor == 0 || lAt == lTable.mModels.end()) {
    return TB_REGISTRY_FAIL("No camera selected", TB_RESULT_NO_SELECTED_ITEM);
  }
  aName = lAt->mModel;
  return TB_RESULT_OK;
}

ULONG TbCameraRegistry::CreateCamera(TbCameraInterface** aCamera, TbGrabber* aGrabber) const {
  if (aCamera == nullptr) return TB_REGISTRY_FAIL("Invalid camera pointer", TB_RESULT_INVALID_ARGUMENT);
  *aCamera = nullptr;
  TbCameraCreator* lCreator = nullptr;
  TbString lModel;
  TbString lVendor;
  {
    TbCameraTable& lTable = Table();
    std::lock_guard lGuard(lTable.mLock);
    auto lAt = BySerial(lTable, mCursor);
    if (mCursor == 0 || lAt == lTable.mModels.end()) {
      return TB_REGISTRY_FAIL("No camera selected", TB_RESULT_NO_SELECTED_ITEM);
    }
    // Copied so that the lock is free before the creator runs: its code may then use the registry,
    // which would otherwise block on the mutex. The plug-in has to stay loaded until Create
    // returns.
    lCreator = lAt->mCreator;
    lModel = lAt->mModel;
    lVendor = lAt->mVendor;
  }
  return Create(lCreator, lModel, lVendor, aCamera, aGrabber);
}

ULONG TbCameraRegistry::CreateCamera(const TbString& aModel, TbCameraInterface** aCamera,
                                     TbGrabber* aGrabber) const {
  if (aCamera == nullptr) return TB_REGISTRY_FAIL("Invalid camera pointer", TB_RESULT_INVALID_ARGUMENT);
  *aCamera = nullptr;
  TbCameraCreator* lCreator = nullptr;
  TbString lVendor;
  {
    TbCameraTable& lTable = Table();
    std::lock_guard lGuard(lTable.mLock);
    // Looks the model up by name without reading or moving the cursor. There is at most one match,
    // so the loop needs no early exit.
    for (const TbCameraModel& lModel : lTable.mModels) {
      if (lModel.mModel == aModel) {
        lCreator = lModel.mCreator;
        lVendor = lModel.mVendor;
      }
    }
  }
  if (lCreator == nullptr) {
    const std::string lText = std::string("Unknown camera model ") + aModel.c_str_ascii();
    return TB_REGISTRY_FAIL(lText.c_str(), TB_RESULT_NOT_FOUND);
  }
  return Create(lCreator, aModel, lVendor, aCamera, aGrabber);
}

// Nothing a plug-in throws crosses back into the host.
ULONG TbCameraRegistry::Create(TbCameraCreator* aCreator, const TbString& aModel,
                               const TbString& aVendor, TbCameraInterface** aCamera,
                               TbGrabber* aGrabber) const {
  if (aGrabber == nullptr) return TB_REGISTRY_FAIL("Invalid grabber", TB_RESULT_INVALID_ARGUMENT);
  // Both callers have already set the output to null, and a throw skips the assignment, so the
  // caller sees a null camera after an exception.
  try {
    *aCamera = aCreator->Create(aGrabber);
  } catch (const TbErrorInfo& aError) {
    // An exception that carries the success code is reported as unexpected; passing it on would
    // make a failed creation look successful.
    if (aError.mCode == TB_RESULT_OK) {
      return TB_REGISTRY_FAIL(aError.mMessage, TB_RESULT_UNEXPECTED_EXCEPTION);
    }
    return SetErrorInfo(aError);
  } catch (const std::bad_alloc&) {
    return TB_REGISTRY_FAIL("Not enough memory", TB_RESULT_NOT_ENOUGH_MEMORY);
  } catch (const std::exception& aError) {
    const std::string lText = std::string("Unexpected exception: ") + aError.what();
    return TB_REGISTRY_FAIL(lText.c_str(), TB_RESULT_UNEXPECTED_EXCEPTION);
  } catch (...) {
    return TB_REGISTRY_FAIL("Unexpected exception", TB_RESULT_UNEXPECTED_EXCEPTION);
  }
  if (*aCamera == nullptr) return TB_REGISTRY_FAIL("Not enough memory", TB_RESULT_NOT_ENOUGH_MEMORY);
  // The camera carries the names it was registered under (its XML element names the model);
  // a camera whose base failed has no parameters to take them.
  (*aCamera)->SetParameter(TB_CAMERA_MODEL, aModel, false);
  (*aCamera)->SetParameter(TB_CAMERA_VENDOR, aVendor, false);
  return TB_RESULT_OK;
}
