/*
 * Plays the host for one loaded interface library and drives it through the callbacks in its class
 * record. The session passes its own address as the process handle, so the exported C functions at
 * the end find their way back to it when the library asks for memory, defaults or images. The
 * constructor loads the library, and Init must fill the class record before anything is opened,
 * grabbed or queried. Instance records, image pixels and allocated blocks belong to the session,
 * while traces and processed errors are shared by the whole process.
 */
#include "HalconHostSession.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace tbhalcon {

namespace {

// Guards the three values below. They are global because IOSpyProcCall and HProcessErr receive no
// process handle and cannot tell which session they serve.
std::mutex gLock;
std::vector<std::string> gTraces;
std::vector<std::string> gProcessed;
Herror gProcessAnswer = HOST_OK;

HostSession* SessionOf(Hproc_handle aProc) { return static_cast<HostSession*>(aProc); }

}  // namespace

HostSession::HostSession(const std::string& aLibrary) : mPixels(MAX_IMAGES) {
  // RTLD_NOW makes an unresolved symbol fail here instead of at a later call. The constructor only
  // keeps the error text; Init is what answers the failure.
  mLibrary = dlopen(aLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (mLibrary == nullptr) mLoadError = dlerror();
}

// Close removes the record from mRecords through Forget, which is what ends the loop. The library
// is unloaded last because closing still runs its code.
HostSession::~HostSession() {
  while (!mRecords.empty()) Close(mRecords.back().get());
  if (mLibrary != nullptr) dlclose(mLibrary);
}

Herror HostSession::Init() {
  if (mLibrary == nullptr) return ERROR_OPEN_FAILED;
  auto lInit = reinterpret_cast<FGInitFunc>(dlsym(mLibrary, "FGInit"));
  if (lInit == nullptr) return ERROR_OPEN_FAILED;
  return lInit(this, &mClass);
}

// Fields not copied here, such as num_channels, async_grab and gen_pointer, stay zero from the
// initialisation.
FGInstance HostSession::MakeOpenValues() const {
  FGInstance lValues{};
  lValues.horizontal_resolution = mClass.horizontal_resolution;
  lValues.vertical_resolution = mClass.vertical_resolution;
  lValues.image_width = mClass.image_width;
  lValues.image_height = mClass.image_height;
  lValues.start_row = mClass.start_row;
  lValues.start_column = mClass.start_column;
  lValues.field = mClass.field;
  lValues.bits_per_channel = mClass.bits_per_channel;
  std::memcpy(lValues.color_space, mClass.color_space, TEXT_SIZE);
  lValues.gain = mClass.gain;
  lValues.external_trigger = mClass.external_trigger;
  std::memcpy(lValues.camera_type, mClass.camera_type, TEXT_SIZE);
  std::memcpy(lValues.device, mClass.device, TEXT_SIZE);
  lValues.port = mClass.port;
  lValues.line_in = mClass.line_in;
  return lValues;
}

FGInstance* HostSession::Open(const FGInstance& aValues, Herror* aError) {
  *aError = ERROR_OPEN_FAILED;
  // A class record without OpenRequest, or with a full table, is refused before the library is
  // called.
  if (mClass.OpenRequest == nullptr || mClass.num_instances >= mClass.num_instances_max ||
      mClass.num_instances >= MAX_INSTANCES) {
    return nullptr;
  }
  auto lRecord = std::make_unique<FGInstance>(aValues);
  lRecord->gen_pointer = nullptr;
  FGInstance** lSlot = mClass.OpenRequest(this, lRecord.get());
  if (lSlot == nullptr) return nullptr;
  // Forget relies on a table without gaps, so only the slot right after the open instances is
  // accepted. With two open that is instance[2].
  if (lSlot != &mClass.instance[mClass.num_instances]) return nullptr;  // not the next free slot
  *lSlot = lRecord.get();
  ++mClass.num_instances;
  FGInstance* lInstance = lRecord.get();
  // The record is owned and counted before the Open callback runs, so a failed open can be undone
  // by Forget alone. Moving the pointer leaves the record's address unchanged.
  mRecords.push_back(std::move(lRecord));
  *aError = mClass.Open(this, lInstance);
  if (*aError != HOST_OK) {
    // The interface has closed its side already.
    Forget(lInstance);
    return nullptr;
  }
  return lInstance;
}

// Packs the table and then frees the record, so aInstance is dangling afterwards. With three open
// and the first forgotten, entries 1 and 2 move to 0 and 1, the count becomes 2 and entry 2 is
// cleared.
void HostSession::Forget(FGInstance* aInstance) {
  for (int i = 0; i < mClass.num_instances; ++i) {
    if (mClass.instance[i] != aInstance) continue;
    std::copy(mClass.instance + i + 1, mClass.instance + mClass.num_instances, mClass.instance + i);
    --mClass.num_instances;
    mClass.instance[mClass.num_instances] = nullptr;
    break;
  }
  std::erase_if(mRecords, [&](const std::unique_ptr<FGInstance>& aRecord) { return aRecord.get() == aInstance; });
}

// The record is forgotten whatever the callback answers, so a failed close cannot be repeated on
// the same instance.
Herror HostSession::Close(FGInstance* aInstance) {
  const Herror lResult = mClass.Close(this, aInstance);
  Forget(aInstance);
  return lResult;
}

Herror HostSession::CollectGrab(FGInstance* aInstance, bool aAsync, double aMaxDelay) {
  // Slots the library leaves unfilled then read as empty instead of showing the previous grab.
  for (HImage& lImage : mImages) lImage = HImage{};
  INT lCount = 0;
  const Herror lResult =
      aAsync ? mClass.GrabAsync(this, aInstance, aMaxDelay, mImages, &lCount) : mClass.Grab(this, aInstance, mImages, &lCount);
  // After a failed grab the count is 0, even if some images were already delivered.
  mImageCount = lResult == HOST_OK ? lCount : 0;
  return lResult;
}

Herror HostSession::Grab(FGInstance* aInstance) { return CollectGrab(aInstance, false, 0); }

Herror HostSession::GrabStartAsync(FGInstance* aInstance, double aMaxDelay) {
  return mClass.GrabStartAsync(this, aInstance, aMaxDelay);
}

Herror HostSession::GrabAsync(FGInstance* aInstance, double aMaxDelay) { return CollectGrab(aInstance, true, aMaxDelay); }

Herror HostSession::SetParam(FGInstance* aInstance, const char* aName, const Hcpar& aValue) {
  // The callback takes a pointer it may write through; the copy keeps the caller's value
  // unchanged.
  Hcpar lValue = aValue;
  return mClass.SetParam(this, aInstance, aName, &lValue, 1);
}

Herror HostSession::GetParam(FGInstance* aInstance, const char* aName, Hcpar* aValue, INT* aCount) {
  *aCount = 0;
  return mClass.GetParam(this, aInstance, aName, aValue, aCount);
}

// aText and aValues may be null when not wanted, but aCount may not. A value that is not text
// becomes an empty string, so positions still match the library's list.
Herror HostSession::Info(INT aQuery, std::string* aText, std::vector<std::string>* aValues, INT* aCount) {
  char* lText = nullptr;
  Hcpar* lValues = nullptr;
  *aCount = 0;
  const Herror lResult = mClass.Info(this, aQuery, &lText, &lValues, aCount);
  if (aText != nullptr) *aText = lText != nullptr ? lText : "";
  if (aValues != nullptr) {
    aValues->clear();
    for (INT i = 0; lValues != nullptr && i < *aCount; ++i) {
      aValues->push_back(lValues[i].type == PARAM_TEXT && lValues[i].par.s != nullptr ? lValues[i].par.s : "");
    }
  }
  return lResult;
}

void* HostSession::Allocate(std::size_t aSize) {
  // An empty request still gets one byte and thus an address of its own. The blocks start zeroed
  // and do not move when mMemory grows.
  mMemory.push_back(std::make_unique<unsigned char[]>(aSize == 0 ? 1 : aSize));
  return mMemory.back().get();
}

Herror HostSession::NewImage(Himage* aImage, INT aKind, INT aWidth, INT aHeight, const void* aData) {
  // The image's position in mImages selects its pixel buffer, so only images handed out by
  // CollectGrab are accepted.
  const std::ptrdiff_t lSlot = aImage - mImages;
  if (lSlot < 0 || lSlot >= MAX_IMAGES || aWidth <= 0 || aHeight <= 0 || aData == nullptr) return ERROR_WRONG_PARAMETER;
  const std::size_t lSample = aKind == IMAGE_BYTE ? 1 : 2;
  std::vector<unsigned char>& lPixels = mPixels[static_cast<std::size_t>(lSlot)];
  // Every kind but IMAGE_BYTE takes two bytes a sample: 640 x 480 of IMAGE_UINT2 copies 614400
  // bytes. The next image in the same slot overwrites these pixels.
  lPixels.assign(static_cast<const unsigned char*>(aData),
                 static_cast<const unsigned char*>(aData) + lSample * static_cast<std::size_t>(aWidth) * aHeight);
  *aImage = HImage{aKind, aWidth, aHeight, lPixels.data()};
  return HOST_OK;
}

std::vector<std::string> HostSession::TakeProcessedErrors() {
  std::lock_guard lGuard(gLock);
  return std::exchange(gProcessed, {});
}

void HostSession::SetProcessErrAnswer(Herror aAnswer) {
  std::lock_guard lGuard(gLock);
  gProcessAnswer = aAnswer;
}

std::vector<std::string> HostSession::TakeTraces() {
  std::lock_guard lGuard(gLock);
  return std::exchange(gTraces, {});
}

}  // namespace tbhalcon

HROInfoRecord HROInfo = {0, 0};

void IOSpyProcCall(const char* aCall, INT aLine, const char* aFile) {
  (void)aLine;
  (void)aFile;
  std::lock_guard lGuard(tbhalcon::gLock);
  tbhalcon::gTraces.emplace_back(aCall != nullptr ? aCall : "");
}

Herror HProcessErr(const char* aCall, Herror aError, INT aLine, const char* aFile) {
  (void)aLine;
  (void)aFile;
  std::lock_guard lGuard(tbhalcon::gLock);
  // An error 5306 from "Grab" is kept as "Grab = 5306". The caller gets the answer set by
  // SetProcessErrAnswer, not aError.
  tbhalcon::gProcessed.push_back(std::string(aCall != nullptr ? aCall : "") + " = " + std::to_string(aError));
  return tbhalcon::gProcessAnswer;
}

Herror HXAlloc(Hproc_handle aProc, std::size_t aSize, const char* aFile, INT aLine, INT aTag, void** aMemory) {
  (void)aFile;
  (void)aLine;
  (void)aTag;
  if (aProc == nullptr || aMemory == nullptr) return tbhalcon::ERROR_WRONG_PARAMETER;
  *aMemory = tbhalcon::SessionOf(aProc)->Allocate(aSize);
  return tbhalcon::HOST_OK;
}

Herror HFgGetDefaults(Hproc_handle aProc, FGClass* aClass, Hcpar** aValues, INT* aCount) {
  if (aProc == nullptr || aClass == nullptr) return tbhalcon::ERROR_WRONG_PARAMETER;
  // The defaults of an open in the order the host lists them.
  constexpr int kCount = 15;
  // The array lives as long as the session. kCount must equal the number of entries written below.
  auto* lValues = static_cast<Hcpar*>(tbhalcon::SessionOf(aProc)->Allocate(kCount * sizeof(Hcpar)));
  int i = 0;
  auto lInt = [&](INT aValue) {
    lValues[i].par.l = aValue;
    lValues[i++].type = tbhalcon::PARAM_INTEGER;
  };
  auto lText = [&](char* aValue) {
    // Text entries point into the class record itself, so they show later changes to it.
    lValues[i].par.s = aValue;
    lValues[i++].type = tbhalcon::PARAM_TEXT;
  };
  lInt(aClass->horizontal_resolution);
  lInt(aClass->vertical_resolution);
  lInt(aClass->image_width);
  lInt(aClass->image_height);
  lInt(aClass->start_row);
  lInt(aClass->start_column);
  lInt(aClass->field);
  lInt(aClass->bits_per_channel);
  lText(aClass->color_space);
  lValues[i].par.d = aClass->gain;
  lValues[i++].type = tbhalcon::PARAM_REAL;
  lInt(aClass->external_trigger);
  lText(aClass->camera_type);
  lText(aClass->device);
  lInt(aClass->port);
  lInt(aClass->line_in);
  *aValues = lValues;
  *aCount = kCount;
  return tbhalcon::HOST_OK;
}

Herror HNewImagePtr(Hproc_handle aProc, Himage* aImage, INT aKind, INT aWidth, INT aHeight, void* aData, INT aClear) {
  (void)aClear;
  if (aProc == nullptr || aImage == nullptr) return tbhalcon::ERROR_WRONG_PARAMETER;
  return tbhalcon::SessionOf(aProc)->NewImage(aImage, aKind, aWidth, aHeight, aData);
}
