/*
 * Puts one TbGrabber behind COM: a method resolves the held grabber, turns handed-in components
 * into the library objects behind them, passes the call on and turns the status code into an
 * HRESULT. Objects cross between components as tokens in a shared HandleTable. mKept holds
 * references on the components whose cameras and buffers the grabber goes on using after a call
 * has returned, while the tokens of views on its device and monitors are tracked so that they can
 * be withdrawn. When the grabber is replaced or released, its views go first, then the grabber,
 * then the kept references. The parameter accessors at the end all rest on a few helpers that
 * choose the value's type.
 */
#include "Grabber.h"

#include <algorithm>
#include <map>
#include <typeinfo>

#include "ComRuntime.h"
#include "TbCameraInterface.h"
#include "TbChannel.h"
#include "TbComponentErrors.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbGrabberParameters.h"
#include "TbImageBuffer.h"
#include "TbParameterAccess.h"
#include "TbPerfMonitor.h"
#include "TrabonStatusMessage.h"
#include "Win32Trace.h"

// Declares the local aName and returns from the enclosing method with code 28 when no grabber can
// be resolved. It expands to two statements, so it needs a block of its own and a method that
// returns HRESULT. Out pointers are checked before it, so a null pointer gives E_POINTER even
// without a grabber.
#define TB_HELD_GRABBER(aName)                  \
  TbGrabber* aName = Held();                    \
  if (aName == nullptr) return TbHResultOfCode(28)

namespace {

// The view tokens handed out on each grabber's own objects (its device, its monitors) by any
// component, the grabber's owner or one referring to it: they go when the owner lets go of the
// grabber, whoever handed them out.
struct GrabberViews {
  // Guards mTokens, which components on different threads may change at once.
  std::mutex mLock;
  // The grabber's address serves as a key and is not followed. An entry must go when its grabber
  // is deleted, since a later grabber may get the same address.
  std::map<const TbGrabber*, std::vector<LONG>> mTokens;
};

// One table for all grabber components, built at the first call, so an owner can find the views
// that other components handed out on its grabber.
GrabberViews& AllViews() {
  static GrabberViews sViews;
  return sViews;
}


// The width codes of GetValue and PutValue. They choose the C++ type, and with it the overload, of
// the parameter call. The signed code is a tag to tell it from 32, not a number of bits.
constexpr ULONG kU8 = 8;
constexpr ULONG kU16 = 16;
constexpr ULONG kU32 = 32;
constexpr ULONG kS32 = 33;  // a signed 32-bit value
// Stands in for the channel when a performance monitor is asked for without one.
const TbChannel kDefaultChannel(0, "");

// Booleans leave these interfaces as 1 or 0, not as VARIANT_TRUE, which is -1.
LONG Flag(bool aValue) { return aValue ? 1 : 0; }

}  // namespace

HRESULT Grabber::FinalConstruct() {
  OutputDebugString("Grabber::FinalConstruct()\n");
  BindKeeper(Self());
  if (HRESULT lResult = ObjectRoot::FinalConstruct(); FAILED(lResult)) return lResult;
  // The component starts with a grabber made without a device argument; Initialize puts one built
  // on a given device in its place.
  return Attach(new TbGrabber(true, 0));  // TbObject's new: NULL when out of memory
}

// The grabber goes first (its acquisitions end with it), then what it used.
void Grabber::FinalRelease() {
  // Must run while mObj still points to the grabber: the views are looked up by that address, and
  // a device view is followed to its configuration.
  WithdrawViews();
  ReleaseObject();
  DropAll();
  // The grabber was built on this device, so the reference on the device's keeper outlasts it.
  mDeviceKeeper.reset();
  ObjectRoot::FinalRelease();
  OutputDebugString("Grabber::FinalRelease()\n");
}

HRESULT Grabber::SetError(ULONG aCode, const char* aText) { return ReportError(aCode, aText, "TbCamComp.TbGrabber.1"); }

HRESULT Grabber::SetError(ULONG aCode) { return TbObjectError(*this, aCode); }

TbGrabber* Grabber::Held() { return TbHeldObject(*this); }

// The acquisition methods go straight on to GetObject() once this has succeeded, without
// TB_HELD_GRABBER. A failure is returned to the caller as it stands.
HRESULT Grabber::TakeChannel(IUnknown* aChannel, TbChannel*& aObject) {
  return TbTakePartner<ITbChannel>(*this, aChannel, "Invalid channel object", true, aObject);
}

// --- kept references and views ---

void Grabber::Keep(Use aUse, ULONG aChannel, const void* aObject, LONG aToken, const char* aClass) {
  // The reference is taken before the lock. Because lReference is declared before lGuard, a
  // reference that turns out to be a duplicate is released only after the unlock.
  auto lReference = std::make_unique<TbKeptReference>();
  lReference->KeepHolderOf(aToken, aClass);
  std::lock_guard<std::mutex> lGuard(mKeptLock);
  for (const Kept& lKept : mKept) {
    // An entry is known by use, channel and object together. The same buffer started twice on
    // channel 0 gives one entry; started on channels 0 and 1 it gives two, and each is dropped
    // separately.
    if (lKept.mUse == aUse && lKept.mChannel == aChannel && lKept.mObject == aObject) return;  // kept already
  }
  mKept.push_back(Kept{aUse, aObject, aChannel, std::move(lReference)});
}

// Lets go of the entries of one use: with aAll all of them, otherwise those of one channel. A null
// aObject then matches whichever object the channel has, so a caller that does not know the buffer
// can still drop it.
void Grabber::Drop(Use aUse, bool aAll, ULONG aChannel, const void* aObject) {
  std::vector<Kept> lDropped;
  {
    std::lock_guard<std::mutex> lGuard(mKeptLock);
    // Entries that stay move to the front in their old order, and lEnd marks the first one to
    // drop. With Camera, Stream on 0 and Stream on 1, dropping the stream of channel 0 gives
    // Camera, Stream on 1, then Stream on 0 behind lEnd.
    auto lEnd = std::stable_partition(mKept.begin(), mKept.end(), [&](const Kept& aKept) {
      return !(aKept.mUse == aUse && (aAll || (aKept.mChannel == aChannel &&
                                               (aObject == nullptr || aKept.mObject == aObject))));
    });
    // The entries own their references, so they are moved out first; the erase then removes only
    // emptied entries and releases nothing under the lock.
    std::move(lEnd, mKept.end(), std::back_inserter(lDropped));
    mKept.erase(lEnd, mKept.end());
  }
  // The references go outside the lock: a release may end a component.
}

// The swap empties mKept under the lock, and the references are released when lDropped goes at the
// end of the method, after the unlock.
void Grabber::DropAll() {
  std::vector<Kept> lDropped;
  {
    std::lock_guard<std::mutex> lGuard(mKeptLock);
    lDropped.swap(mKept);
  }
}

// Gives the token under which a view component finds aObject, or 0 when the table gives none.
// Views on the same object share one token: the first request adds it, later ones find it. A token
// that was found is not noted again, so it goes with the component that added it or with the
// grabber's owner.
LONG Grabber::ViewToken(void* aObject, const char* aClass) {
  tbcom::HandleTable& lTable = tbcom::HandleTable::Instance();
  std::lock_guard<std::mutex> lGuard(mViewLock);
  const LONG lKnown = lTable.TokenOf(aObject);
  // The class must match too, since an object and its first member can have the same address.
  if (lKnown != 0 && lTable.ClassOf(lKnown) == aClass) return lKnown;
  const LONG lToken = lTable.Add(aObject, aClass, Self());
  if (lToken != 0) {
    mViews.push_back(lToken);
    // Taken while mViewLock is held. WithdrawViews takes the two locks one after the other, never
    // nested; code that needs both must keep this order, or two threads can block each other.
    std::lock_guard<std::mutex> lAll(AllViews().mLock);
    AllViews().mTokens[mObj].push_back(lToken);
  }
  return lToken;
}

// Called before the held grabber is let go of: this component's views go, and when it owns the
// grabber (which then is deleted) every view on the grabber's objects.
void Grabber::WithdrawViews() {
  // The tokens are gathered here under the locks and withdrawn after both are free.
  std::vector<LONG> lViews;
  {
    std::lock_guard<std::mutex> lGuard(mViewLock);
    lViews.swap(mViews);
  }
  {
    GrabberViews& lAll = AllViews();
    std::lock_guard<std::mutex> lGuard(lAll.mLock);
    if (auto lEntry = lAll.mTokens.find(mObj); lEntry != lAll.mTokens.end()) {
      // The owner takes the whole list, its own tokens included. With own views 5 and a list of 5
      // and 9, lViews becomes 5, 5, 9, so Withdraw is called twice for 5.
      if (mDelete) {
        lViews.insert(lViews.end(), lEntry->second.begin(), lEntry->second.end());
        lAll.mTokens.erase(lEntry);
      } else {
        // A component that only refers to the grabber removes just its own tokens. With own view 9
        // and a list of 5 and 9, the 5 stays for whoever handed it out.
        std::vector<LONG>& lTokens = lEntry->second;
        lTokens.erase(std::remove_if(lTokens.begin(), lTokens.end(),
                                     [&](LONG aToken) {
                                       return std::find(lViews.begin(), lViews.end(), aToken) != lViews.end();
                                     }),
                      lTokens.end());
        // An empty entry would otherwise remain under an address that may later belong to another
        // grabber.
        if (lTokens.empty()) lAll.mTokens.erase(lEntry);
      }
    }
  }
  tbcom::HandleTable& lTable = tbcom::HandleTable::Instance();
  for (LONG lToken : lViews) {
    // A device view's configuration view goes with it: the configuration is the device's.
    auto* lDevice = static_cast<TbDevice*>(lTable.Find(lToken, Wrapper<TbDevice>::HandleClass()));
    // Has to come before the Withdraw below, because the token leads to the device only while it
    // is in the table. For a token of another class, such as a monitor's, the lookup is expected
    // to give null and this step is passed over.
    if (lDevice != nullptr) lTable.WithdrawObject(&lDevice->GetConfig());
    lTable.Withdraw(lToken);
  }
}

// Makes a component of aClsid and points it at aObject through a token. The 0 passed as the delete
// flag means the view refers to the object without owning it. aValue is written only on success,
// so callers that pass on a local start it as null.
template <class I>
HRESULT Grabber::HandOut(const CLSID& aClsid, void* aObject, const char* aClass, I** aValue) {
  void* lMade = nullptr;
  if (FAILED(CoCreateInstance(aClsid, nullptr, CLSCTX_ALL, I::Iid(), &lMade)) || lMade == nullptr) {
    return SetError(24, "Not enough memory");
  }
  auto* lView = static_cast<I*>(lMade);
  // Compared with S_OK rather than tested with FAILED, so a success code such as S_FALSE also
  // counts as a refusal.
  if (lView->SetPrivateHandle(ViewToken(aObject, aClass), 0) != S_OK) {
    // Gives back the one reference from CoCreateInstance, which ends the unused view.
    lView->Release();
    return SetError(17, "Cannot create COM wrapper");
  }
  *aValue = lView;
  return S_OK;
}

// --- handles and set-up ---

HRESULT Grabber::get_FLAG_NO_WAIT(LONG* aValue) {
  // The four flag getters read constants of TbGrabber, so they answer without a held grabber.
  if (aValue == nullptr) return E_POINTER;
  *aValue = static_cast<LONG>(TbGrabber::FLAG_NO_WAIT);
  return S_OK;
}

HRESULT Grabber::get_FLAG_NO_FLUSH(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = static_cast<LONG>(TbGrabber::FLAG_NO_FLUSH);
  return S_OK;
}

HRESULT Grabber::get_FLAG_REUSE_SETTINGS(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = static_cast<LONG>(TbGrabber::FLAG_REUSE_SETTINGS);
  return S_OK;
}

HRESULT Grabber::get_FLAG_GRAB_RECORDING(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = static_cast<LONG>(TbGrabber::FLAG_GRAB_RECORDING);
  return S_OK;
}

// The new grabber is built on the device component's device and keeps that device's keeper.
HRESULT Grabber::Initialize(IUnknown* aDevice) {
  TbDevice* lDevice = nullptr;
  LONG lToken = 0;
  if (HRESULT lResult = TbTakePartner<ITbDevice>(*this, aDevice, "Invalid device object", false, lDevice, &lToken);
      FAILED(lResult)) {
    return lResult;
  }
  // Taken before the grabber is built, so the component that keeps the device is already
  // referenced when the new grabber starts to use it.
  auto lKeeper = std::make_unique<TbKeptReference>();
  lKeeper->KeepHolderOf(lToken, Wrapper<TbDevice>::HandleClass());
  // Built before anything is let go of: when this fails, the old grabber stays in place with its
  // views and references.
  auto* lNew = new TbGrabber(*lDevice, true, 0);
  if (lNew == nullptr) return SetError(24, "Not enough memory");
  // The order matters. The views are withdrawn while mObj is still the old grabber, Attach puts
  // the new one in its place, and only then are the references dropped that the old one's
  // acquisitions relied on.
  WithdrawViews();
  HRESULT lResult = Attach(lNew);
  DropAll();
  // The old device's keeper ends up in lKeeper and is released on return, after the grabber built
  // on that device has been let go of.
  mDeviceKeeper.swap(lKeeper);
  return lResult;
}

HRESULT Grabber::Initialize2(ITbDevice* aDevice) { return Initialize(aDevice); }

// A handed-in grabber replaces the held one only when the frame takes it.
HRESULT Grabber::SetPrivateHandle(LONG aValue, LONG aDelete) {
  // A token that does not lead to a grabber is refused here, before any view or reference is
  // touched.
  if (aValue != 0 && tbcom::HandleTable::Instance().Find(aValue, HandleClass()) == nullptr) {
    return SetError(18, "Invalid object");
  }
  // Zero together with the delete flag asks the component to own nothing and is answered with 24.
  // Zero without the flag goes on to SetHandle.
  if (aValue == 0 && aDelete != 0) return SetError(24, "Not enough memory");
  TbGrabber* lBefore = GetObject();
  // True when the token leads to the grabber already held. Only the ownership may change then, so
  // views, kept buffers and the device keeper all stay.
  const bool lSame = aValue != 0 && lBefore != nullptr &&
                     tbcom::HandleTable::Instance().Find(aValue, HandleClass()) == lBefore;
  // Comes before SetHandle because WithdrawViews reads mObj and mDelete, which must still describe
  // the old grabber.
  if (!lSame) WithdrawViews();
  HRESULT lResult = SetHandle(aValue, aDelete);
  // When SetHandle left the old grabber in place, that grabber may still be using its buffers and
  // its device, so their references stay.
  if (!lSame && GetObject() != lBefore) {
    DropAll();
    mDeviceKeeper.reset();
  }
  return lResult;
}

// --- camera link ---

HRESULT Grabber::LinkTo(IUnknown* aCamera) {
  TbCameraInterface* lCamera = nullptr;
  LONG lToken = 0;
  if (HRESULT lResult = TbTakePartnerByName(*this, aCamera, IID_TbGrabberLinkCamera, "Invalid camera object", true,
                                            lCamera, &lToken);
      FAILED(lResult)) {
    return lResult;
  }
  const ULONG lResult = GetObject()->LinkTo(*lCamera);
  // The grabber goes on using the camera after this call, so the camera's component is kept until
  // UnlinkFrom succeeds or the grabber is let go of. Cameras belong to no channel and are filed
  // under 0.
  if (lResult == 0) Keep(Use::Camera, 0, lCamera, lToken, Wrapper<TbCameraInterface>::HandleClass());
  return SetError(lResult);
}

HRESULT Grabber::UnlinkFrom(IUnknown* aCamera) {
  TbCameraInterface* lCamera = nullptr;
  if (HRESULT lResult =
          TbTakePartnerByName(*this, aCamera, IID_TbGrabberLinkCamera, "Invalid camera object", true, lCamera);
      FAILED(lResult)) {
    return lResult;
  }
  const ULONG lResult = GetObject()->UnlinkFrom(*lCamera);
  // After a failed unlink the grabber may still use the camera, so the reference stays.
  if (lResult == 0) Drop(Use::Camera, false, 0, lCamera);
  return SetError(lResult);
}

HRESULT Grabber::get_IsLinkedTo(IUnknown* aCamera, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbCameraInterface* lCamera = nullptr;
  if (HRESULT lResult =
          TbTakePartnerByName(*this, aCamera, IID_TbGrabberLinkCamera, "Invalid camera object", true, lCamera);
      FAILED(lResult)) {
    return lResult;
  }
  *aValue = Flag(GetObject()->IsLinkedTo(*lCamera));
  return S_OK;
}

// --- connection ---

HRESULT Grabber::LoadConfig() {
  TB_HELD_GRABBER(lGrabber);
  return SetError(lGrabber->LoadConfig());
}

HRESULT Grabber::SaveConfig() {
  TB_HELD_GRABBER(lGrabber);
  return SetError(lGrabber->SaveConfig());
}

// The grabber's device answers this, not the grabber itself.
HRESULT Grabber::get_IsConnected(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_GRABBER(lGrabber);
  *aValue = Flag(lGrabber->GetDevice().IsConnected());
  return S_OK;
}

// The shared body of the three Connect forms. It writes aIndex into the caller's own configuration
// object before connecting, so the value is still there after the call, even when the connection
// fails.
HRESULT Grabber::ConnectWith(IUnknown* aConfig, LONG aIndex, ULONG aFlags) {
  TbConfig* lConfig = nullptr;
  if (HRESULT lResult =
          TbTakePartnerByName(*this, aConfig, ITbConfig::Iid(), "Invalid config object", true, lConfig);
      FAILED(lResult)) {
    return lResult;
  }
  if (lConfig->SetParameter(ULONG{1}, aIndex, false) != 0) {
    // The configuration refused the index, so the code and text come from its error record, not
    // from the grabber's.
    TbErrorInfo lRecord;
    const ULONG lCode = lConfig->GetErrorInfo(&lRecord);
    return SetError(lCode, lRecord.mMessage);
  }
  return SetError(GetObject()->Connect(*lConfig, aFlags));
}

// The first two forms connect with flags 0; only Connect3 passes the caller's flags.
HRESULT Grabber::Connect(IUnknown* aConfig, LONG aIndex) { return ConnectWith(aConfig, aIndex, 0); }
HRESULT Grabber::Connect2(ITbConfig* aConfig, LONG aIndex) { return ConnectWith(aConfig, aIndex, 0); }
HRESULT Grabber::Connect3(ITbConfig* aConfig, LONG aIndex, LONG aFlags) {
  return ConnectWith(aConfig, aIndex, static_cast<ULONG>(aFlags));
}

// The acquisitions end with the connection: their buffers are let go of.
HRESULT Grabber::Disconnect() {
  TB_HELD_GRABBER(lGrabber);
  const ULONG lResult = lGrabber->Disconnect();
  // Both drops come after the disconnect, so the buffers exist until it returns, and they run
  // whatever code it gave.
  Drop(Use::NoWaitGrab, true);
  Drop(Use::Stream, true);
  return SetError(lResult);
}

HRESULT Grabber::get_IsMulticastSlave(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_GRABBER(lGrabber);
  *aValue = Flag(lGrabber->IsMulticastSlave());
  return S_OK;
}

// --- acquisition ---

HRESULT Grabber::get_IsStarted(IUnknown* aChannel, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbChannel* lChannel = nullptr;
  if (HRESULT lResult = TakeChannel(aChannel, lChannel); FAILED(lResult)) return lResult;
  *aValue = Flag(GetObject()->IsGrabbing(*lChannel));
  return S_OK;
}

HRESULT Grabber::get_IsStopped(IUnknown* aChannel, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbChannel* lChannel = nullptr;
  if (HRESULT lResult = TakeChannel(aChannel, lChannel); FAILED(lResult)) return lResult;
  *aValue = Flag(!GetObject()->IsGrabbing(*lChannel));
  return S_OK;
}

// The typed forms, here and below, rely on the implicit conversion of their interface pointers to
// IUnknown and add no checks of their own.
HRESULT Grabber::get_IsStarted2(ITbChannel* aChannel, LONG* aValue) { return get_IsStarted(aChannel, aValue); }
HRESULT Grabber::get_IsStopped2(ITbChannel* aChannel, LONG* aValue) { return get_IsStopped(aChannel, aValue); }

// The buffer is resolved before the channel. A no-wait grab keeps its buffer component until
// the grab is aborted, the grabber disconnected, replaced or gone.
HRESULT Grabber::Grab(IUnknown* aChannel, IUnknown* aBuf, LONG aFlags) {
  // Tested ahead of the buffer, so a call with both arguments null reports the channel.
  if (aChannel == nullptr) return SetError(18, "Invalid channel object");
  TbImageBuffer* lBuffer = nullptr;
  LONG lToken = 0;
  if (HRESULT lResult =
          TbTakePartner<ITbImageBuffer>(*this, aBuf, "Invalid image buffer object", true, lBuffer, &lToken);
      FAILED(lResult)) {
    return lResult;
  }
  TbChannel* lChannel = nullptr;
  if (HRESULT lResult = TakeChannel(aChannel, lChannel); FAILED(lResult)) return lResult;
  const bool lNoWait = (static_cast<ULONG>(aFlags) & TbGrabber::FLAG_NO_WAIT) != 0;
  // The reference must be in place before the grab starts, since a no-wait grab can return while
  // the buffer is still to be filled. A waiting grab needs none: the caller's own reference covers
  // the call.
  if (lNoWait) Keep(Use::NoWaitGrab, lChannel->GetID(), lBuffer, lToken, Wrapper<TbImageBuffer>::HandleClass());
  const ULONG lResult = GetObject()->Grab(*lChannel, *lBuffer, static_cast<ULONG>(aFlags));
  if (lNoWait && lResult != 0) Drop(Use::NoWaitGrab, false, lChannel->GetID(), lBuffer);
  return SetError(lResult);
}

HRESULT Grabber::StartGrabbing(IUnknown* aChannel, IUnknown* aBuf) {
  if (aChannel == nullptr) return SetError(18, "Invalid channel object");
  TbImageBuffer* lBuffer = nullptr;
  LONG lToken = 0;
  if (HRESULT lResult =
          TbTakePartner<ITbImageBuffer>(*this, aBuf, "Invalid image buffer object", true, lBuffer, &lToken);
      FAILED(lResult)) {
    return lResult;
  }
  TbChannel* lChannel = nullptr;
  if (HRESULT lResult = TakeChannel(aChannel, lChannel); FAILED(lResult)) return lResult;
  // Kept before the start, because the stream may write into the buffer before StartGrabbing
  // returns.
  Keep(Use::Stream, lChannel->GetID(), lBuffer, lToken, Wrapper<TbImageBuffer>::HandleClass());
  const ULONG lResult = GetObject()->StartGrabbing(*lChannel, *lBuffer, 0);
  // A failed start does not prove that the channel is idle: a second start on a running channel
  // may be refused while the first stream goes on. The buffer is therefore dropped only when the
  // channel is not grabbing.
  if (lResult != 0 && !GetObject()->IsGrabbing(*lChannel)) Drop(Use::Stream, false, lChannel->GetID(), lBuffer);
  return SetError(lResult);
}

HRESULT Grabber::StopGrabbing(IUnknown* aChannel) {
  TbChannel* lChannel = nullptr;
  if (HRESULT lResult = TakeChannel(aChannel, lChannel); FAILED(lResult)) return lResult;
  const ULONG lResult = GetObject()->StopGrabbing(*lChannel);
  // The channel's state decides here, not the code of the stop. No object is named, so whatever
  // buffer the channel streamed into is let go of.
  if (!GetObject()->IsGrabbing(*lChannel)) Drop(Use::Stream, false, lChannel->GetID());
  return SetError(lResult);
}

HRESULT Grabber::Grab2(ITbChannel* aChannel, ITbImageBuffer* aBuf, LONG aFlags) { return Grab(aChannel, aBuf, aFlags); }
HRESULT Grabber::StartGrabbing2(ITbChannel* aChannel, ITbImageBuffer* aBuf) { return StartGrabbing(aChannel, aBuf); }
HRESULT Grabber::StopGrabbing2(ITbChannel* aChannel) { return StopGrabbing(aChannel); }

HRESULT Grabber::AbortGrab(IUnknown* aChannel) {
  TbChannel* lChannel = nullptr;
  if (HRESULT lResult = TakeChannel(aChannel, lChannel); FAILED(lResult)) return lResult;
  const ULONG lResult = GetObject()->AbortGrab(*lChannel);
  // Drops all no-wait buffers of this channel, whatever code the abort gave; those of other
  // channels stay.
  Drop(Use::NoWaitGrab, false, lChannel->GetID());
  return SetError(lResult);
}

HRESULT Grabber::AbortGrab2(ITbChannel* aChannel) { return AbortGrab(aChannel); }

HRESULT Grabber::StartContinuous(IUnknown* aChannel, LONG aTriggerNow, LONG aFlags) {
  TbChannel* lChannel = nullptr;
  if (HRESULT lResult = TakeChannel(aChannel, lChannel); FAILED(lResult)) return lResult;
  // No buffer is handed over here, so nothing is added to mKept. Any nonzero aTriggerNow counts as
  // true.
  return SetError(GetObject()->StartContinuous(*lChannel, aTriggerNow != 0, static_cast<ULONG>(aFlags)));
}

HRESULT Grabber::StartContinuous2(ITbChannel* aChannel, LONG aTriggerNow, LONG aFlags) {
  return StartContinuous(aChannel, aTriggerNow, aFlags);
}

HRESULT Grabber::StopContinuous(IUnknown* aChannel) {
  TbChannel* lChannel = nullptr;
  if (HRESULT lResult = TakeChannel(aChannel, lChannel); FAILED(lResult)) return lResult;
  return SetError(GetObject()->StopContinuous(*lChannel));
}

HRESULT Grabber::StopContinuous2(ITbChannel* aChannel) { return StopContinuous(aChannel); }

HRESULT Grabber::Trigger(IUnknown* aChannel, LONG aFlags, LONG aQuantity) {
  TbChannel* lChannel = nullptr;
  if (HRESULT lResult = TakeChannel(aChannel, lChannel); FAILED(lResult)) return lResult;
  // The quantity is cut to 8 bits: 257 is passed on as 1 and 256 as 0.
  return SetError(GetObject()->Trigger(*lChannel, static_cast<ULONG>(aFlags), static_cast<UCHAR>(aQuantity)));
}

HRESULT Grabber::Trigger2(ITbChannel* aChannel, LONG aFlags, LONG aQuantity) {
  return Trigger(aChannel, aFlags, aQuantity);
}

HRESULT Grabber::StartRecording(IUnknown* aChannel, LONG aFlags) {
  TbChannel* lChannel = nullptr;
  if (HRESULT lResult = TakeChannel(aChannel, lChannel); FAILED(lResult)) return lResult;
  return SetError(GetObject()->StartRecording(*lChannel, static_cast<ULONG>(aFlags)));
}

HRESULT Grabber::StartRecording2(ITbChannel* aChannel, LONG aFlags) { return StartRecording(aChannel, aFlags); }

HRESULT Grabber::StopRecording(IUnknown* aChannel) {
  TbChannel* lChannel = nullptr;
  if (HRESULT lResult = TakeChannel(aChannel, lChannel); FAILED(lResult)) return lResult;
  return SetError(GetObject()->StopRecording(*lChannel));
}

HRESULT Grabber::StopRecording2(ITbChannel* aChannel) { return StopRecording(aChannel); }

HRESULT Grabber::get_IsRecording(IUnknown* aChannel, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbChannel* lChannel = nullptr;
  if (HRESULT lResult = TakeChannel(aChannel, lChannel); FAILED(lResult)) return lResult;
  *aValue = Flag(GetObject()->IsRecording(*lChannel));
  return S_OK;
}

HRESULT Grabber::get_IsRecording2(ITbChannel* aChannel, LONG* aValue) { return get_IsRecording(aChannel, aValue); }

// --- views ---

HRESULT Grabber::get_PerformanceMonitor2(ITbPerfMonitor** aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_GRABBER(lGrabber);
  // The view shows the grabber's own monitor object, so its token is withdrawn together with the
  // grabber.
  return HandOut(CLSID_TbPerfMonitor, &lGrabber->GetPerformanceMonitor(kDefaultChannel),
                 Wrapper<TbPerfMonitor>::HandleClass(), aValue);
}

HRESULT Grabber::get_PerformanceMonitor(IUnknown** aValue) {
  if (aValue == nullptr) return E_POINTER;
  // HandOut leaves this untouched on failure, so the caller then gets null along with the error.
  ITbPerfMonitor* lMonitor = nullptr;
  HRESULT lResult = get_PerformanceMonitor2(&lMonitor);
  *aValue = lMonitor;
  return lResult;
}

HRESULT Grabber::get_Device2(ITbDevice** aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_GRABBER(lGrabber);
  // The view refers to the device the grabber is using. Its token ends when this grabber is let go
  // of by its owner, even if the caller still holds the view component.
  return HandOut(CLSID_TbDevice, &lGrabber->GetDevice(), Wrapper<TbDevice>::HandleClass(), aValue);
}

HRESULT Grabber::get_Device(IUnknown** aValue) {
  if (aValue == nullptr) return E_POINTER;
  ITbDevice* lDevice = nullptr;
  HRESULT lResult = get_Device2(&lDevice);
  *aValue = lDevice;
  return lResult;
}

HRESULT Grabber::get_ChannelPerformanceMonitor(IUnknown* aChannel, IUnknown** aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbChannel* lChannel = nullptr;
  if (HRESULT lResult = TakeChannel(aChannel, lChannel); FAILED(lResult)) return lResult;
  ITbPerfMonitor* lMonitor = nullptr;
  // The monitor is looked up for the given channel; the token then follows the same path as the
  // default channel's.
  HRESULT lResult = HandOut(CLSID_TbPerfMonitor, &GetObject()->GetPerformanceMonitor(*lChannel),
                            Wrapper<TbPerfMonitor>::HandleClass(), &lMonitor);
  *aValue = lMonitor;
  return lResult;
}

HRESULT Grabber::get_ChannelPerformanceMonitor2(ITbChannel* aChannel, IUnknown** aValue) {
  // Unlike get_PerformanceMonitor2, this form also answers with a plain IUnknown; only its channel
  // argument is typed.
  return get_ChannelPerformanceMonitor(aChannel, aValue);
}

// --- parameters ---

HRESULT Grabber::GetValue(ULONG aIdentifier, ULONG aWidth, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_GRABBER(lGrabber);
  // The code is discarded at the end, so a failed read still answers S_OK. The locals below start
  // at 0, which is what the caller sees when GetParameter leaves them alone.
  ULONG lResult = 0;
  if (aWidth == kU8) {
    // Unsigned, so the widening to LONG adds no sign: a stored 255 reads as 255, not as -1.
    UCHAR lValue = 0;
    lResult = lGrabber->GetParameter(aIdentifier, lValue);
    *aValue = lValue;
  } else if (aWidth == kU16) {
    USHORT lValue = 0;
    lResult = lGrabber->GetParameter(aIdentifier, lValue);
    *aValue = lValue;
  } else if (aWidth == kS32) {
    LONG lValue = 0;
    lResult = lGrabber->GetParameter(aIdentifier, lValue);
    *aValue = lValue;
  } else {
    // Values above 2147483647 come out negative: 4294967295 reads as -1.
    ULONG lValue = 0;
    lResult = lGrabber->GetParameter(aIdentifier, lValue);
    *aValue = static_cast<LONG>(lValue);
  }
  (void)lResult;
  return S_OK;
}

// The value is narrowed before the grabber sees it, so the grabber judges what is left after the
// cut. With kU8, 300 arrives as 44; with kU16, -1 arrives as 65535. Unlike a read, a refused write
// is reported.
HRESULT Grabber::PutValue(ULONG aIdentifier, ULONG aWidth, LONG aValue) {
  TB_HELD_GRABBER(lGrabber);
  if (aWidth == kU8) return SetError(lGrabber->SetParameter(aIdentifier, static_cast<UCHAR>(aValue), false));
  if (aWidth == kU16) return SetError(lGrabber->SetParameter(aIdentifier, static_cast<USHORT>(aValue), false));
  if (aWidth == kS32) return SetError(lGrabber->SetParameter(aIdentifier, aValue, false));
  return SetError(lGrabber->SetParameter(aIdentifier, static_cast<ULONG>(aValue), false));
}

HRESULT Grabber::GetBool(ULONG aIdentifier, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_GRABBER(lGrabber);
  bool lValue = false;
  // The result is not looked at, as in GetValue: after a failed read the caller gets S_OK and
  // whatever lValue holds, which starts as false.
  TbGetParameterBool(*lGrabber, aIdentifier, lValue);
  *aValue = Flag(lValue);
  return S_OK;
}

HRESULT Grabber::PutBool(ULONG aIdentifier, LONG aValue) {
  TB_HELD_GRABBER(lGrabber);
  // Any nonzero value counts as true, so 1, 2 and VARIANT_TRUE (-1) set the same thing.
  return SetError(lGrabber->SetParameter(aIdentifier, aValue != 0, false));
}

HRESULT Grabber::GetChannelValue(IUnknown* aChannel, ULONG aBase, bool aBool, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbChannel* lChannel = nullptr;
  if (HRESULT lResult = TakeChannel(aChannel, lChannel); FAILED(lResult)) return lResult;
  // Each channel has its own identifier, the base plus the channel's ID: channel 2 reads aBase +
  // 2. Values that are not booleans are read as unsigned 32 bits.
  return aBool ? GetBool(aBase + lChannel->GetID(), aValue) : GetValue(aBase + lChannel->GetID(), kU32, aValue);
}

HRESULT Grabber::PutChannelValue(IUnknown* aChannel, ULONG aBase, bool aBool, LONG aValue) {
  TbChannel* lChannel = nullptr;
  if (HRESULT lResult = TakeChannel(aChannel, lChannel); FAILED(lResult)) return lResult;
  // Uses the same identifier sum as GetChannelValue; the two must stay alike, or a put would reach
  // a different parameter than the get reads.
  return aBool ? PutBool(aBase + lChannel->GetID(), aValue) : PutValue(aBase + lChannel->GetID(), kU32, aValue);
}

// Get 32 bits, put 16: a put keeps the low 16 bits (70000 is stored as 4464).
HRESULT Grabber::get_OffsetX(LONG* aValue) { return GetValue(TB_GRABBER_OFFSET_X, kU32, aValue); }
HRESULT Grabber::put_OffsetX(LONG aValue) { return PutValue(TB_GRABBER_OFFSET_X, kU16, aValue); }
HRESULT Grabber::get_OffsetY(LONG* aValue) { return GetValue(TB_GRABBER_OFFSET_Y, kU32, aValue); }
HRESULT Grabber::put_OffsetY(LONG aValue) { return PutValue(TB_GRABBER_OFFSET_Y, kU16, aValue); }
HRESULT Grabber::get_SizeX(LONG* aValue) { return GetValue(TB_GRABBER_SIZE_X, kU32, aValue); }
HRESULT Grabber::put_SizeX(LONG aValue) { return PutValue(TB_GRABBER_SIZE_X, kU16, aValue); }
HRESULT Grabber::get_SizeY(LONG* aValue) { return GetValue(TB_GRABBER_SIZE_Y, kU32, aValue); }
HRESULT Grabber::put_SizeY(LONG aValue) { return PutValue(TB_GRABBER_SIZE_Y, kU16, aValue); }
HRESULT Grabber::get_ImageSize(LONG* aValue) { return GetValue(TB_GRABBER_IMAGE_SIZE, kU32, aValue); }
HRESULT Grabber::put_ImageSize(LONG aValue) { return PutValue(TB_GRABBER_IMAGE_SIZE, kU16, aValue); }
// From here to the frame skip, get and put share the 16-bit width. A put still keeps only the low
// 16 bits: 65537 is passed on as 1.
HRESULT Grabber::get_DecimationX(LONG* aValue) { return GetValue(TB_GRABBER_DECIMATION_X, kU16, aValue); }
HRESULT Grabber::put_DecimationX(LONG aValue) { return PutValue(TB_GRABBER_DECIMATION_X, kU16, aValue); }
HRESULT Grabber::get_DecimationY(LONG* aValue) { return GetValue(TB_GRABBER_DECIMATION_Y, kU16, aValue); }
HRESULT Grabber::put_DecimationY(LONG aValue) { return PutValue(TB_GRABBER_DECIMATION_Y, kU16, aValue); }
HRESULT Grabber::get_DecimationBlockX(LONG* aValue) { return GetValue(TB_GRABBER_DECIMATION_BLOCK_X, kU16, aValue); }
HRESULT Grabber::put_DecimationBlockX(LONG aValue) { return PutValue(TB_GRABBER_DECIMATION_BLOCK_X, kU16, aValue); }
HRESULT Grabber::get_DecimationBlockY(LONG* aValue) { return GetValue(TB_GRABBER_DECIMATION_BLOCK_Y, kU16, aValue); }
HRESULT Grabber::put_DecimationBlockY(LONG aValue) { return PutValue(TB_GRABBER_DECIMATION_BLOCK_Y, kU16, aValue); }
HRESULT Grabber::get_PixelDepth(LONG* aValue) { return GetValue(TB_GRABBER_PIXEL_DEPTH, kU16, aValue); }
HRESULT Grabber::put_PixelDepth(LONG aValue) { return PutValue(TB_GRABBER_PIXEL_DEPTH, kU16, aValue); }
HRESULT Grabber::get_TapQuantity(LONG* aValue) { return GetValue(TB_GRABBER_TAP_QUANTITY, kU16, aValue); }
HRESULT Grabber::put_TapQuantity(LONG aValue) { return PutValue(TB_GRABBER_TAP_QUANTITY, kU16, aValue); }
HRESULT Grabber::get_FrameSkip(LONG* aValue) { return GetValue(TB_GRABBER_FRAME_SKIP, kU16, aValue); }
HRESULT Grabber::put_FrameSkip(LONG aValue) { return PutValue(TB_GRABBER_FRAME_SKIP, kU16, aValue); }
// These four pairs are 8 bits wide both ways, so a put of 256 is passed on as 0.
HRESULT Grabber::get_InterlacedFieldMode(LONG* aValue) { return GetValue(TB_GRABBER_INTERLACED_FIELD_MODE, kU8, aValue); }
HRESULT Grabber::put_InterlacedFieldMode(LONG aValue) { return PutValue(TB_GRABBER_INTERLACED_FIELD_MODE, kU8, aValue); }
HRESULT Grabber::get_WaterLevel(LONG* aValue) { return GetValue(TB_GRABBER_WATER_LEVEL, kU8, aValue); }
HRESULT Grabber::put_WaterLevel(LONG aValue) { return PutValue(TB_GRABBER_WATER_LEVEL, kU8, aValue); }
HRESULT Grabber::get_PixelShifting(LONG* aValue) { return GetValue(TB_GRABBER_PIXEL_SHIFTING, kU8, aValue); }
HRESULT Grabber::put_PixelShifting(LONG aValue) { return PutValue(TB_GRABBER_PIXEL_SHIFTING, kU8, aValue); }
HRESULT Grabber::get_PortMapping(LONG* aValue) { return GetValue(TB_GRABBER_PORT_MAPPING, kU8, aValue); }
HRESULT Grabber::put_PortMapping(LONG aValue) { return PutValue(TB_GRABBER_PORT_MAPPING, kU8, aValue); }
// The switches: a get gives 1 or 0, and a put takes any nonzero value as on. The last two gets of
// this group have their puts written out below, because those report differently.
HRESULT Grabber::get_RGBEnabled(LONG* aValue) { return GetBool(TB_GRABBER_RGB_ENABLED, aValue); }
HRESULT Grabber::put_RGBEnabled(LONG aValue) { return PutBool(TB_GRABBER_RGB_ENABLED, aValue); }
HRESULT Grabber::get_Interlaced(LONG* aValue) { return GetBool(TB_GRABBER_INTERLACED, aValue); }
HRESULT Grabber::put_Interlaced(LONG aValue) { return PutBool(TB_GRABBER_INTERLACED, aValue); }
HRESULT Grabber::get_Normalized(LONG* aValue) { return GetBool(TB_GRABBER_NORMALIZED, aValue); }
HRESULT Grabber::put_Normalized(LONG aValue) { return PutBool(TB_GRABBER_NORMALIZED, aValue); }
HRESULT Grabber::get_ForceSingleShot(LONG* aValue) { return GetBool(TB_GRABBER_FORCE_SINGLE_SHOT, aValue); }
HRESULT Grabber::put_ForceSingleShot(LONG aValue) { return PutBool(TB_GRABBER_FORCE_SINGLE_SHOT, aValue); }
HRESULT Grabber::get_LineScan(LONG* aValue) { return GetBool(TB_GRABBER_LINE_SCAN, aValue); }
HRESULT Grabber::put_LineScan(LONG aValue) { return PutBool(TB_GRABBER_LINE_SCAN, aValue); }
HRESULT Grabber::get_Packed(LONG* aValue) { return GetBool(TB_GRABBER_PACKED, aValue); }
HRESULT Grabber::put_Packed(LONG aValue) { return PutBool(TB_GRABBER_PACKED, aValue); }
HRESULT Grabber::get_GPIOTrigger(LONG* aValue) { return GetBool(TB_GRABBER_GPIO_TRIGGER, aValue); }
HRESULT Grabber::put_GPIOTrigger(LONG aValue) { return PutBool(TB_GRABBER_GPIO_TRIGGER, aValue); }
HRESULT Grabber::get_PixelInversion(LONG* aValue) { return GetBool(TB_GRABBER_PIXEL_INVERSION, aValue); }
HRESULT Grabber::put_PixelInversion(LONG aValue) { return PutBool(TB_GRABBER_PIXEL_INVERSION, aValue); }
HRESULT Grabber::get_UndefinedSizeX(LONG* aValue) { return GetBool(TB_GRABBER_UNDEFINED_SIZE_X, aValue); }
HRESULT Grabber::put_UndefinedSizeX(LONG aValue) { return PutBool(TB_GRABBER_UNDEFINED_SIZE_X, aValue); }
HRESULT Grabber::get_UndefinedSizeY(LONG* aValue) { return GetBool(TB_GRABBER_UNDEFINED_SIZE_Y, aValue); }
HRESULT Grabber::put_UndefinedSizeY(LONG aValue) { return PutBool(TB_GRABBER_UNDEFINED_SIZE_Y, aValue); }
HRESULT Grabber::get_ImageSequenceInData(LONG* aValue) { return GetBool(TB_GRABBER_IMAGE_SEQUENCE_IN_DATA, aValue); }
HRESULT Grabber::put_ImageSequenceInData(LONG aValue) { return PutBool(TB_GRABBER_IMAGE_SEQUENCE_IN_DATA, aValue); }
HRESULT Grabber::get_BadImagePassthrough(LONG* aValue) { return GetBool(TB_GRABBER_BAD_IMAGE_PASSTHROUGH, aValue); }
HRESULT Grabber::get_IgnoreMissingPackets(LONG* aValue) { return GetBool(TB_GRABBER_IGNORE_MISSING_PACKETS, aValue); }

// These two puts answer S_OK whatever the grabber made of the value: scripts rely on it.
HRESULT Grabber::put_BadImagePassthrough(LONG aValue) {
  // A missing grabber is still reported with 28; only the outcome of SetParameter is ignored.
  TB_HELD_GRABBER(lGrabber);
  lGrabber->SetParameter(ULONG{TB_GRABBER_BAD_IMAGE_PASSTHROUGH}, aValue != 0, false);
  return S_OK;
}

HRESULT Grabber::put_IgnoreMissingPackets(LONG aValue) {
  TB_HELD_GRABBER(lGrabber);
  lGrabber->SetParameter(ULONG{TB_GRABBER_IGNORE_MISSING_PACKETS}, aValue != 0, false);
  return S_OK;
}

HRESULT Grabber::get_MaximumPendingResends(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_GRABBER(lGrabber);
  LONG lValue = 0;
  const ULONG lResult = lGrabber->GetParameter(ULONG{TB_GRABBER_MAXIMUM_PENDING_RESENDS}, lValue);
  *aValue = lValue;
  // Unlike the getters built on GetValue, this one reports a failed read. The value is written
  // first, so the caller gets 0 with the error when GetParameter leaves lValue alone.
  return SetError(lResult);
}

// Written with the signed width to match the LONG of the getter: -1 stays -1 and is not turned
// into 4294967295.
HRESULT Grabber::put_MaximumPendingResends(LONG aValue) { return PutValue(TB_GRABBER_MAXIMUM_PENDING_RESENDS, kS32, aValue); }

// The image generator is the device's data generator (device parameter 27).
HRESULT Grabber::get_ImageGenerator(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_GRABBER(lGrabber);
  bool lValue = false;
  // Read from the device's parameters, not the grabber's. The result is not looked at, so a failed
  // read answers S_OK.
  TbGetParameterBool(lGrabber->GetDevice(), TbDevice::ID_DATA_GENERATOR, lValue);
  *aValue = Flag(lValue);
  return S_OK;
}

HRESULT Grabber::put_ImageGenerator(LONG aValue) {
  TB_HELD_GRABBER(lGrabber);
  TbDevice& lDevice = lGrabber->GetDevice();
  const ULONG lResult = lDevice.SetParameter(ULONG{TbDevice::ID_DATA_GENERATOR}, aValue != 0, false);
  if (lResult == 0) return S_OK;
  // The device refused the value, so the text is taken from the device's own error record and set
  // on this component, where the caller will look for it.
  TbErrorInfo lRecord;
  lDevice.GetErrorInfo(&lRecord);
  return SetError(lResult, lRecord.mMessage);
}

HRESULT Grabber::get_AutoInternalRetrigger(IUnknown* aChannel, LONG* aValue) {
  // The true chooses the boolean path of GetChannelValue. Get, put and both typed forms must agree
  // on it, since it decides how the parameter is read and written.
  return GetChannelValue(aChannel, TB_GRABBER_AUTO_INTERNAL_RETRIGGER, true, aValue);
}
HRESULT Grabber::put_AutoInternalRetrigger(IUnknown* aChannel, LONG aValue) {
  return PutChannelValue(aChannel, TB_GRABBER_AUTO_INTERNAL_RETRIGGER, true, aValue);
}
HRESULT Grabber::get_AutoInternalRetrigger2(ITbChannel* aChannel, LONG* aValue) {
  return GetChannelValue(aChannel, TB_GRABBER_AUTO_INTERNAL_RETRIGGER, true, aValue);
}
HRESULT Grabber::put_AutoInternalRetrigger2(ITbChannel* aChannel, LONG aValue) {
  return PutChannelValue(aChannel, TB_GRABBER_AUTO_INTERNAL_RETRIGGER, true, aValue);
}
HRESULT Grabber::get_PipeCount(IUnknown* aChannel, LONG* aValue) {
  // The false chooses the unsigned 32-bit path, so the pipe count is not cut to 16 bits as the
  // sizes are.
  return GetChannelValue(aChannel, TB_GRABBER_PIPE_COUNT, false, aValue);
}
HRESULT Grabber::put_PipeCount(IUnknown* aChannel, LONG aValue) {
  return PutChannelValue(aChannel, TB_GRABBER_PIPE_COUNT, false, aValue);
}
HRESULT Grabber::get_PipeCount2(ITbChannel* aChannel, LONG* aValue) {
  return GetChannelValue(aChannel, TB_GRABBER_PIPE_COUNT, false, aValue);
}
HRESULT Grabber::put_PipeCount2(ITbChannel* aChannel, LONG aValue) {
  // Passes the typed channel straight to the helper, which resolves it as it does for the untyped
  // form. A negative count goes on as a large unsigned number: -1 becomes 4294967295, and the
  // grabber decides whether to take it.
  return PutChannelValue(aChannel, TB_GRABBER_PIPE_COUNT, false, aValue);
}
