// The exports that allocate, free and run digitizers, and the table behind them.
#include <cstdint>
#include <filesystem>
#include <map>
#include <new>
#include <string>

#include "TbMILDriver.h"
#include "TbMilChannels.h"
#include "TbMilReporter.h"
#include "TbMilTable.h"

namespace tbmil {

namespace {

constexpr LONG INVALID_ID = 0x10000000;
constexpr LONG REMOVE_HOOK = 0x04000000;

// mGate guards the map, the next identifier and the buffer count. Exports copy a shared_ptr out of
// the map and release the gate, so a digitizer freed by another thread lives until the calls still
// using it return.
struct Table {
  TbGate mGate;
  std::map<LONG, std::shared_ptr<MILDriver>> mDigitizers;
  LONG mNextID = 1;
  ULONG mBufferCount = 32;
};

Table& TheTable() {
  static Table sTable;
  return sTable;
}

// The lookup of every export that takes an identifier; the second message names the caller's
// failure.
std::shared_ptr<MILDriver> Find(LONG aDigID) {
  std::shared_ptr<MILDriver> lDriver = FindDigitizer(aDigID);
  if (lDriver == nullptr) ReportError("Digiter ID is Invalid!", INVALID_ID);
  return lDriver;
}

}  // namespace

std::shared_ptr<MILDriver> FindDigitizer(LONG aDigID) {
  std::shared_ptr<MILDriver> lDriver;
  {
    Table& lTable = TheTable();
    TbGateLock lHold(lTable.mGate);
    auto lAt = lTable.mDigitizers.find(aDigID);
    if (lAt != lTable.mDigitizers.end()) lDriver = lAt->second;
  }
  // The box waits for the user: other threads' exports must not wait for it at the gate.
  if (lDriver == nullptr) ReportError("Invalid device ID!", 0);
  return lDriver;
}

}  // namespace tbmil

using namespace tbmil;

// Holds the gate from reading the identifier to storing the entry, so two allocations cannot get
// the same one, and lookups wait meanwhile. mNextID advances only on success: a failed call leaves
// its number for the next try.
extern "C" LONG TbMdigAlloc(LONG aSystemID, LONG aDevNum, const char*, LONG aInitFlag, LONG* aDigIDPtr) {
  Table& lTable = TheTable();
  TbGateLock lHold(lTable.mGate);
  const LONG lID = lTable.mNextID;
  const LONG lDevice = aDevNum == static_cast<LONG>(MIL_DEFAULT) ? 0 : aDevNum;
  std::error_code lError;
  // The error_code form reports failure without throwing; the bare file name is then tried instead
  // of a full path.
  const std::filesystem::path lFolder = std::filesystem::current_path(lError);
  const std::string lPath = lError ? std::string("config.xml") : (lFolder / "config.xml").string();

  TbXMLDocument lDocument{TbString(lPath.c_str())};
  TbConfig lConfig;
  if (lDocument.LoadDocument() != 0) return ReportError("Could not load " + lPath + " configuration file!", 0);
  if (lConfig.LoadFromXML(lDocument) != 0) return ReportError("Configuration file " + lPath + " is not valid!", 0);
  // A negative number names no entry.
  const ULONG lCount = lConfig.GetCount();
  if (lDevice < 0 || static_cast<ULONG>(lDevice) >= lCount) {
    return ReportError("Required device number is invalid, only " + std::to_string(lCount) + "available!", 0);
  }
  lConfig.SetCurrentIndex(lDevice);

  std::shared_ptr<MILDriver> lDriver;
  try {
    lDriver = std::make_shared<MILDriver>(aSystemID, lID, aInitFlag);
  } catch (const std::bad_alloc&) {
    return ReportError("Not enough memory to create digitizer!", 0);
  }
  // On failure lDriver is the sole owner, so returning runs the destructor, which disconnects the
  // grabber if Init left it connected.
  if (lDriver->Init(lConfig, lDocument, lTable.mBufferCount) != 0) {
    return ReportError("Could not initialize grabber and camera!", 0);
  }
  lTable.mDigitizers[lID] = std::move(lDriver);
  if (aDigIDPtr != nullptr) *aDigIDPtr = lID;
  // Added in 64 bits because INT32_MAX + 1 does not fit a LONG: 2147483647 gives 2147483648, which
  // restarts the count at 1, so 0 is never handed out.
  const std::int64_t lNext = static_cast<std::int64_t>(lID) + 1;
  lTable.mNextID = lNext > INT32_MAX ? 1 : static_cast<LONG>(lNext);
  return lID;
}

// Takes the entry out first, so new lookups fail, and only then halts. An unknown identifier is
// ignored without a message. The digitizer is destroyed here unless another call still holds it,
// in which case it goes when that call ends.
extern "C" void TbMdigFree(LONG aDigID) {
  Table& lTable = TheTable();
  std::shared_ptr<MILDriver> lDriver;
  {
    TbGateLock lHold(lTable.mGate);
    auto lAt = lTable.mDigitizers.find(aDigID);
    if (lAt == lTable.mDigitizers.end()) return;
    lDriver = std::move(lAt->second);
    lTable.mDigitizers.erase(lAt);
  }
  // Outside the gate: a hook handler that runs while acquisition ends may call an export.
  if (lDriver->IsAcquiring()) lDriver->Halt();
  lDriver.reset();
}

extern "C" void TbMdigChannel(LONG aDigID, LONG aChannel) {
  std::shared_ptr<MILDriver> lDriver = Find(aDigID);
  if (lDriver == nullptr) return;
  std::optional<ULONG> lIndex = ChannelIndexOf(static_cast<ULONG>(aChannel));
  if (!lIndex) {
    ReportError("Invalid channel!", 0);
    return;
  }
  // SetChannel keeps the old channel, without a message, when the index is not below the device's
  // channel count or the grabber is not connected.
  lDriver->SetChannel(*lIndex);
}

extern "C" void TbMdigGrab(LONG aDigID, LONG aDestImageBufID) {
  std::shared_ptr<MILDriver> lDriver = Find(aDigID);
  if (lDriver == nullptr) return;
  if (aDestImageBufID == 0) {
    ReportError("Destination Image ID is Invalid!", INVALID_ID);
    return;
  }
  // A grab during continuous acquisition ends here too, as Grab refuses it.
  if (lDriver->Grab(aDestImageBufID) != 0) ReportError("Could not grab!", INVALID_ID);
}

extern "C" void TbMdigGrabContinuous(LONG aDigID, LONG aDestImageBufID) {
  // The result is dropped: a start while already acquiring changes nothing and shows no message.
  if (std::shared_ptr<MILDriver> lDriver = Find(aDigID)) lDriver->GrabContinuous(aDestImageBufID);
}

extern "C" void TbMdigGrabWait(LONG aDigID, LONG) {
  if (std::shared_ptr<MILDriver> lDriver = Find(aDigID)) lDriver->GrabWait();
}

extern "C" void TbMdigHalt(LONG aDigID) {
  if (std::shared_ptr<MILDriver> lDriver = Find(aDigID)) lDriver->Halt();
}

extern "C" TbMilHookHandler TbMdigHookFunction(LONG aDigID, LONG aHookType, TbMilHookHandler aHandler,
                                               void* aUserDataPtr) {
  std::shared_ptr<MILDriver> lDriver = Find(aDigID);
  if (lDriver == nullptr) return nullptr;
  // The flag is masked off to get the hook type: 0x04000005 removes the handler of type 5,
  // HOOK_FRAME, and aHandler is ignored.
  if ((aHookType & REMOVE_HOOK) != 0) return lDriver->RemoveHook(aHookType & ~REMOVE_HOOK);
  return lDriver->SetHook(aHookType, aHandler, aUserDataPtr);
}

extern "C" void TbMdigReference(LONG, LONG, double) { ReportError("TbMdigReference is not supported", 0); }
extern "C" void TbMdigLut(LONG, LONG) { ReportError("TbMdigLut is not supported", 0); }
extern "C" void TbMdigAverage(LONG, LONG, LONG, LONG, LONG) { ReportError("TbMdigAverage is not supported", 0); }
extern "C" void TbMdigFocus(LONG, LONG, LONG, void*, void*, LONG, LONG, LONG, LONG, LONG, LONG*) {
  ReportError("TbMdigFocus is not supported", 0);
}

extern "C" TbCameraInterface* TbMdigGetCamera(LONG aDigID) {
  std::shared_ptr<MILDriver> lDriver = Find(aDigID);
  // The digitizer keeps ownership, and the shared_ptr ends with this call, so the pointer is good
  // only until the digitizer is freed.
  return lDriver != nullptr ? lDriver->GetCamera() : nullptr;
}

extern "C" ULONG TbMdigGetBufferCount() {
  Table& lTable = TheTable();
  TbGateLock lHold(lTable.mGate);
  return lTable.mBufferCount;
}

extern "C" void TbMdigSetBufferCount(ULONG aBufferCount) {
  Table& lTable = TheTable();
  TbGateLock lHold(lTable.mGate);
  // Takes effect for digitizers allocated later; existing rings keep their size. The minimum
  // equals the four grabs that AcquisitionThread keeps queued: 2 becomes 4, while 10 stays 10.
  lTable.mBufferCount = aBufferCount < 4 ? 4 : aBufferCount;
}
