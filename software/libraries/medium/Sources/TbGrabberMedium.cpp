// The medium-mode grabber: its parameters, the pair connection and the operations it forwards
// to both inner grabbers. The grab is in TbGrabberMediumGrab.cpp, the parameter transfer in
// TbGrabberMediumConfig.cpp, the pages and XML hooks in TbGrabberMediumPages.cpp.
#include "TbGrabberMedium.h"

#include <cassert>

#include "TbChannel.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbErrorInfo.h"
#include "TbGrabberMediumData.h"
#include "TbParameterTypes.h"
#include "TbResultCodes.h"

// A macro, so that __FILE__ and __LINE__ name the place of the failure; its value is what
// SetErrorInfo returns, and the callers pass it on.
#define TB_MEDIUM_FAIL(aText, aCode) SetErrorInfo(aText, aCode, __FILE__, __LINE__, 0)

TbGrabberMediumData::TbGrabberMediumData(TbGrabberMedium& aGrabber) : mGrabber(aGrabber) {}

// The worker starts with the first grab: a start waits a moment on the clock seam, which a
// program holding a stopped virtual clock (the tests of whole programs) would never pass.
void TbGrabberMediumData::StartWorker() {
  // Grabs that arrive together start the thread once: call_once holds the others until the first
  // start has returned.
  std::call_once(mWorkerStart, [this] { mWorker.StartThread(); });  // a failure is not reported
}

// ~TbGrabberMedium disconnects before it deletes this object, which the asserts rely on. The
// thread is ended in the body, while all members still exist.
TbGrabberMediumData::~TbGrabberMediumData() {
  // The endless wait is entered only when the stop request succeeded; otherwise nothing might ever
  // end it.
  if (mWorker.IsRunning() && mWorker.StopThread() == TB_RESULT_OK) mWorker.WaitUntilSignaled(INFINITE);
  assert(!mGrabber.IsConnected());
  assert(!mGrabbers[0].IsConnected());
  assert(!mGrabbers[1].IsConnected());
}

namespace {

struct TbMediumParameter {
  const char* mName;
  ULONG mIdentifier;
  ULONG mType;
  LONGLONG mMinimum;
  LONGLONG mMaximum;
  LONGLONG mDefault;
  const char* mTexts[6];
};

// An enumeration row needs one text for each value of its range: three for 0 to 2, six for 0 to 5.
const TbMediumParameter MEDIUM_PARAMETERS[] = {
    {"Medium Mode", TB_GRABBER_MEDIUM_MODE, TB_PARAMETER_ENUM, 0, 2, 1,
     {"Half-frame", "Half-line", "Interlaced"}},
    {"Synchronization Group", TB_GRABBER_SYNCHRONIZATION_GROUP, TB_PARAMETER_INT, 1, 255, 1, {}},
    {"Second Grabber Port Mapping", TB_GRABBER_SECOND_PORT_MAPPING, TB_PARAMETER_ENUM, 0, 5, 0,
     {"C B A (default)", "C A B", "B C A", "B A C", "A C B", "A B C"}},
};

// The attribute word of a new parameter, set bit by bit: 0, 1, 2 and 4 to 6 cleared, 3 set.
const struct {
  ULONG mBit;
  bool mSet;
} ATTRIBUTE_WRITES[] = {{0, false}, {1, false}, {2, false}, {3, true}, {5, false}, {6, false}, {4, false}};

// Compares six numeric settings and the two multicast flags; the selected device is left out,
// since the two halves sit on different devices. A single difference, such as packet sizes of 1500
// and 9000, gives false.
bool SameConnection(const TbConfig& aFirst, const TbConfig& aSecond) {
  using Getter = ULONG (TbConfig::*)(ULONG*) const;
  const Getter lGetters[] = {&TbConfig::GetAccessMode,        &TbConfig::GetAnswerTimeout,
                             &TbConfig::GetFirstPacketTimeout, &TbConfig::GetPacketTimeout,
                             &TbConfig::GetRequestTimeout,     &TbConfig::GetPacketSize};
  for (Getter lGetter : lGetters) {
    ULONG lFirst = 0;
    ULONG lSecond = 0;
    (aFirst.*lGetter)(&lFirst);
    (aSecond.*lGetter)(&lSecond);
    if (lFirst != lSecond) return false;
  }
  bool lEnabled[2] = {};
  bool lMaster[2] = {};
  aFirst.GetMulticast(&lEnabled[0], &lMaster[0]);
  aSecond.GetMulticast(&lEnabled[1], &lMaster[1]);
  return lEnabled[0] == lEnabled[1] && lMaster[0] == lMaster[1];
}

}  // namespace

// The data object only stores the reference to this grabber, which is still under construction at
// that point.
TbGrabberMedium::TbGrabberMedium() : TbGrabber(true, 0), mMediumData(new TbGrabberMediumData(*this)) {
  for (const TbMediumParameter& lParameter : MEDIUM_PARAMETERS) {
    AddParameter(lParameter.mName, lParameter.mType, lParameter.mMinimum, lParameter.mMaximum,
                 lParameter.mIdentifier, lParameter.mDefault);
    for (const char* lText : lParameter.mTexts) {
      if (lText != nullptr) AddEnumParameterValue(lParameter.mIdentifier, lText);
    }
    for (const auto& lWrite : ATTRIBUTE_WRITES) {
      // Read anew for each write, since every write builds on the one before: 0x7F becomes 0x78
      // after bits 0 to 2 and ends as 0x08. Bits above 6 keep their value.
      const ULONG lAttributes = GetAttributes(lParameter.mIdentifier);
      const ULONG lMask = 1u << lWrite.mBit;
      SetAttributes(lParameter.mIdentifier, lWrite.mSet ? (lAttributes | lMask) : (lAttributes & ~lMask));
    }
  }
}

TbGrabberMedium::~TbGrabberMedium() {
  // Must come before the delete: Disconnect still uses both inner grabbers, which live in
  // mMediumData.
  if (IsConnected()) Disconnect();
  delete mMediumData;
}

// Copies the inner grabber's error here, so that a caller who knows only the pair can read it, and
// returns its code.
ULONG TbGrabberMedium::TakeError(const TbErrorInterface& aGrabber) const {
  SetErrorInfo(aGrabber);
  return aGrabber.GetErrorInfo(nullptr);
}

TbGrabber& TbGrabberMedium::GetGrabber(UINT aIndex) const {
  assert(aIndex < 2);
  // Where asserts are compiled out, the mask keeps the index inside the array: 2 selects grabber 0
  // and 3 selects grabber 1.
  return mMediumData->mGrabbers[aIndex & 1];
}

TbDevice& TbGrabberMedium::GetDevice(UINT aIndex) const { return GetGrabber(aIndex).GetDevice(); }

TbDevice& TbGrabberMedium::GetDevice() const { return GetDevice(0); }

TbPerfMonitor& TbGrabberMedium::GetPerformanceMonitor(const TbChannel& aChannel) const {
  return GetGrabber(0).GetPerformanceMonitor(aChannel);
}

// Takes the selected device as the first half and the one after it as the second, then hands over
// to the Connect with two configurations.
ULONG TbGrabberMedium::Connect(const TbConfig& aConfig, ULONG aFlags) {
  if (IsConnected()) return TB_MEDIUM_FAIL("Grabber is already connected", TB_RESULT_NOT_CONNECTED);
  TbConfig lFirst;
  TbConfig lSecond;
  TbConfig::CopyConfig(aConfig, lFirst);
  TbConfig::CopyConfig(aConfig, lSecond);
  if (!lFirst.IsDeviceSelected()) {
    return TB_MEDIUM_FAIL("No device is selected in configuration!", TB_RESULT_INVALID_ARGUMENT);
  }
  if (lSecond.GoNext() != TB_RESULT_OK) {
    return TB_MEDIUM_FAIL("No device available after currently selected device", TB_RESULT_INVALID_ARGUMENT);
  }
  return Connect(lFirst, lSecond, aFlags);
}

// No device is touched until all checks have passed. After that, each failure undoes the
// connections already made before it returns.
ULONG TbGrabberMedium::Connect(const TbConfig& aConfig0, const TbConfig& aConfig1, ULONG aFlags) {
  if (IsConnected()) return TB_MEDIUM_FAIL("Grabber is already connected", TB_RESULT_NOT_CONNECTED);
  if (!aConfig0.IsDeviceSelected() || !aConfig1.IsDeviceSelected()) {
    return TB_MEDIUM_FAIL("No device is selected in configuration!", TB_RESULT_INVALID_ARGUMENT);
  }
  if (!SameConnection(aConfig0, aConfig1)) {
    return TB_MEDIUM_FAIL(
        "The connection parameters (timeouts, packet size or multicast mode) must be identical on both configurations!",
        TB_RESULT_INVALID_ARGUMENT);
  }
  TbGrabber& lFirst = GetGrabber(0);
  TbGrabber& lSecond = GetGrabber(1);
  // The inner grabbers take only their own flags; the pair's bit stays here.
  const ULONG lInnerFlags = aFlags & ~FLAG_CONNECT_AS_TWO_BASE & ~FLAG_REUSE_SETTINGS;
  if (lSecond.Connect(aConfig1, lInnerFlags) != TB_RESULT_OK) return TakeError(lSecond);
  if (lFirst.Connect(aConfig0, lInnerFlags) != TB_RESULT_OK) {
    // A pair left half connected could never be disconnected.
    const ULONG lResult = TakeError(lFirst);
    lSecond.Disconnect();
    return lResult;
  }
  // Kept for Grab, which calls SetCheckImageID(false) on its work items for such a pair.
  mMediumData->mConnectedAsTwoBase = (aFlags & FLAG_CONNECT_AS_TWO_BASE) != 0;
  const bool lTwoBase = mMediumData->mConnectedAsTwoBase;
  // The two devices get different roles only when they work as one pair; Disconnect writes
  // ROLE_NONE back to both.
  GetDevice(0).WriteRegister(REGISTER_ROLE, lTwoBase ? ROLE_NONE : ROLE_FIRST, 0);
  GetDevice(1).WriteRegister(REGISTER_ROLE, lTwoBase ? ROLE_NONE : ROLE_SECOND, 0);
  // Must precede the transfer: SaveConfig and LoadConfig ask HasParameter which optional
  // parameters to carry.
  ULONG lResult = RegisterConditionalParameters();
  if (lResult == TB_RESULT_OK) {
    // With the reuse flag the pair's present values go to the devices; without it the devices'
    // values replace the pair's.
    lResult = (aFlags & FLAG_REUSE_SETTINGS) != 0 ? SaveConfig() : LoadConfig();
  }
  if (lResult != TB_RESULT_OK) {
    // The failure is reported, not the disconnection's outcome.
    TbErrorInfo lError;
    // Copied before Disconnect, which may record an error of its own on this object.
    GetErrorInfo(&lError);
    Disconnect();
    SetErrorInfo(lError);
    return lResult;
  }
  GetDevice(0).SetParameter(TbDevice::ID_PAIR_MEMBER, true, false);
  GetDevice(1).SetParameter(TbDevice::ID_PAIR_MEMBER, true, false);
  return TB_RESULT_OK;
}

ULONG TbGrabberMedium::Disconnect() {
  if (!IsConnected()) return TB_MEDIUM_FAIL("Not connected", TB_RESULT_NOT_CONNECTED);
  // Image-buffer acquisitions of the base part grab through this object: they end first.
  for (ULONG lChannel = 0; lChannel < 16; ++lChannel) {
    if (IsGrabbing(TbChannel(lChannel))) StopGrabbing(TbChannel(lChannel));
  }
  for (UINT lIndex : {1u, 0u}) {
    TbGrabber& lGrabber = GetGrabber(lIndex);
    // The register has to be written while the device is still connected, so this precedes the
    // inner Disconnect.
    lGrabber.GetDevice().WriteRegister(REGISTER_ROLE, ROLE_NONE, 0);
    if (lGrabber.Disconnect() != TB_RESULT_OK) return TakeError(lGrabber);
  }
  // The base part itself was never connected, so there is nothing more to end.
  return TB_RESULT_OK;
}

namespace {
// Runs aCall on grabber aOrder[0], then aOrder[1]; the first failure is the pair's.
template <typename Call>
ULONG OnBoth(const TbGrabberMedium& aMedium, const UINT (&aOrder)[2], Call aCall, ULONG& aFailed) {
  for (UINT lIndex : aOrder) {
    if (aCall(aMedium.GetGrabber(lIndex)) != TB_RESULT_OK) {
      aFailed = lIndex;
      return 1;
    }
  }
  return 0;
}
}  // namespace

// Every path returns, so nothing placed after it in a method would run. The expression has to call
// its grabber aGrabber, the parameter of the lambda built here. With aCheck false the connection
// test is skipped.
#define TB_MEDIUM_BOTH(aFirst, aSecond, aCheck, aExpression)                                  \
  do {                                                                                        \
    if ((aCheck) && !IsConnected()) return TB_MEDIUM_FAIL("Not connected", TB_RESULT_NOT_CONNECTED); \
    ULONG lFailed = 0;                                                                        \
    const UINT lOrder[2] = {aFirst, aSecond};                                                 \
    if (OnBoth(*this, lOrder, [&](TbGrabber& aGrabber) { return aExpression; }, lFailed) != 0) \
      return TakeError(GetGrabber(lFailed));                                                  \
    return TB_RESULT_OK;                                                                      \
  } while (false)

ULONG TbGrabberMedium::AbortGrab(const TbChannel& aChannel) {
  // No connection test here: without a connection the inner grabbers' own answers decide.
  TB_MEDIUM_BOTH(1, 0, false, aGrabber.AbortGrab(aChannel));
}

ULONG TbGrabberMedium::StartContinuous(const TbChannel& aChannel, bool aTriggerNow, ULONG aFlags) {
  // Grabber 0 starts last, when grabber 1 has already been started; if grabber 1 fails, grabber 0
  // is not started.
  TB_MEDIUM_BOTH(1, 0, true, aGrabber.StartContinuous(aChannel, aTriggerNow, aFlags));
}

ULONG TbGrabberMedium::StopContinuous(const TbChannel& aChannel) {
  // Reverse of the start: grabber 0 stops first, so it does not run on without grabber 1.
  TB_MEDIUM_BOTH(0, 1, true, aGrabber.StopContinuous(aChannel));
}

ULONG TbGrabberMedium::Trigger(const TbChannel& aChannel, ULONG aFlags, UCHAR aCount) {
  TB_MEDIUM_BOTH(1, 0, true, aGrabber.Trigger(aChannel, aFlags, aCount));
}

ULONG TbGrabberMedium::StartRecording(const TbChannel& aChannel, ULONG aFlags) {
  TB_MEDIUM_BOTH(1, 0, true, aGrabber.StartRecording(aChannel, aFlags));
}

ULONG TbGrabberMedium::StopRecording(const TbChannel& aChannel) {
  TB_MEDIUM_BOTH(1, 0, true, aGrabber.StopRecording(aChannel));
}

bool TbGrabberMedium::IsRecording(const TbChannel& aChannel) const {
  if (!IsConnected()) return false;
  return GetGrabber(0).IsRecording(aChannel);
}

ULONG TbGrabberMedium::SetExtension(const TbGrabberExtension& aExtension) {
  if (TbGrabber::SetExtension(aExtension) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (GetGrabber(1).SetExtension(aExtension) != TB_RESULT_OK) return TakeError(GetGrabber(1));
  return TB_RESULT_OK;
}
