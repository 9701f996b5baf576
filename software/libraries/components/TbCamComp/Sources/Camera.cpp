/*
 * Puts a COM face on a camera: each call finds the camera held by the component, converts between
 * automation types and the camera's own, and turns the camera's result code into an HRESULT with
 * error information. The bulk is a template shared by the general camera component and the Camera
 * Link one, which adds a few members of its own. A camera has to be attached first, by handle or
 * by InitializeLink, and both ways end in Take. Take also keeps the camera's grabber alive through
 * a token, and Held checks that token before the camera is used.
 */
#include "Camera.h"

#include <cstring>
#include <typeinfo>

#include "ComBstr.h"
#include "ComRuntime.h"
#include "TbCameraLink.h"
#include "TbChannel.h"
#include "TbComponentErrors.h"
#include "TbGrabber.h"
#include "TbImageBuffer.h"
#include "TbParameterAccess.h"
#include "TbXMLDocument.h"
#include "TrabonStatusMessage.h"
#include "Win32Trace.h"

// Declares a local and may return from the enclosing method, so it fits only methods that return
// an HRESULT and cannot be the single statement of an if. Held has already set the error text, so
// just the code is returned here.
#define TB_HELD_CAMERA(aName)                   \
  TbCameraInterface* aName = Held();            \
  if (aName == nullptr) return TbHResultOfCode(28)

namespace {

// True is 1 here, not the -1 of VARIANT_TRUE.
LONG Flag(bool aValue) { return aValue ? 1 : 0; }

// The repository's type code as the declared ParamType numbers it.
LONG DeclaredType(ULONG aCode) {
  // The position in the table is the repository's code, so the order must not change: code 8 gives
  // USHORT_PARAMETER and code 12 FLOAT_PARAMETER. Code 13 and everything from 14 up come out as
  // INVALID_PARAMETER. The switch in get_Parameter relies on the same numbers.
  static const LONG kDeclared[14] = {STRING_PARAMETER, INT_PARAMETER,    DOUBLE_PARAMETER, BOOL_PARAMETER,
                                     ENUM_PARAMETER,   BYTE_PARAMETER,   CHAR_PARAMETER,   SHORT_PARAMETER,
                                     USHORT_PARAMETER, UINT_PARAMETER,   LONG_PARAMETER,   ULONG_PARAMETER,
                                     FLOAT_PARAMETER,  INVALID_PARAMETER};
  return aCode < 14 ? kDeclared[aCode] : INVALID_PARAMETER;
}

// The general template has no body on purpose of use: a further base class does not compile until
// its two trace texts are given in a specialization.
template <class B>
struct Traces;
template <>
struct Traces<TbComponent<ITbCameraInterface>> {
  static constexpr const char* kConstruct = "CameraInterface::FinalConstruct()\n";
  static constexpr const char* kRelease = "CameraInterface::FinalRelease()\n";
};
template <>
struct Traces<CameraLinkBase> {
  static constexpr const char* kConstruct = "CameraLink::FinalConstruct()\n";
  static constexpr const char* kRelease = "CameraLink::FinalRelease()\n";
};

}  // namespace

template <class Base>
HRESULT CameraMembers<Base>::FinalConstruct() {
  OutputDebugString(Traces<Base>::kConstruct);
  this->BindKeeper(this->Self());
  return tbcom::ObjectRoot::FinalConstruct();
}

template <class Base>
void CameraMembers<Base>::FinalRelease() {
  tbcom::ObjectRoot::FinalRelease();
  OutputDebugString(Traces<Base>::kRelease);
  // Comes after the trace because letting go of the grabber's keeper may end another component.
  LetGo();
}

template <class Base>
HRESULT CameraMembers<Base>::SetError(ULONG aCode) {
  // Callers pass the camera's result code straight in, zero included. Zero means no error, as the
  // choices between 25 and 0 in the parameter lookups show.
  return TbObjectError<TbCameraInterface>(*this, aCode);
}

// Gives the camera if it can be used now, or null with the error already set. The camera refers to
// its grabber, so the grabber's token is looked up again on each call and its object compared by
// address with the one the camera names. A camera held without a grabber token skips this check.
template <class Base>
TbCameraInterface* CameraMembers<Base>::Held() {
  TbCameraInterface* lCamera = GetObject();
  if (lCamera != nullptr && mGrabberToken != 0 &&
      tbcom::HandleTable::Instance().Find(mGrabberToken, Wrapper<TbGrabber>::HandleClass()) != &lCamera->GetGrabber()) {
    lCamera = nullptr;  // its grabber was replaced or deleted
  }
  if (lCamera == nullptr) SetError(28, "Object is not initialized");
  return lCamera;
}

// Detaches the camera in a fixed order: unlink it from the grabber while both still exist, release
// it, then drop the token and the keeper. A camera that this component does not own stays linked,
// since its owner still uses it.
template <class Base>
void CameraMembers<Base>::LetGo() {
  TbCameraInterface* lCamera = GetObject();
  if (lCamera != nullptr && mDelete && mGrabberToken != 0) {
    auto* lGrabber =
        static_cast<TbGrabber*>(tbcom::HandleTable::Instance().Find(mGrabberToken, Wrapper<TbGrabber>::HandleClass()));
    // The address comparison comes first, so a token that finds nothing or a different grabber
    // ends the test before the grabber is called.
    if (lGrabber == &lCamera->GetGrabber() && lGrabber->IsLinkedTo(*lCamera)) lGrabber->UnlinkFrom(*lCamera);
  }
  ReleaseObject();
  mGrabberToken = 0;
  mGrabberKeeper.reset();  // last: this may end the grabber component
}

// Replaces the held camera by the one behind a handle and keeps that camera's grabber alive with
// it. The new grabber reference is taken first, then the old camera is unlinked, then the handle
// is set, and the old grabber reference goes last. SetPrivateHandle and InitializeLink both come
// through here, so the token and the keeper always change together with the camera.
template <class Base>
HRESULT CameraMembers<Base>::Take(LONG aHandle, LONG aDelete) {
  tbcom::HandleTable& lTable = tbcom::HandleTable::Instance();
  // Zero with ownership is refused as 24. Zero without ownership passes the checks and goes on to
  // SetHandle with no grabber kept, which is the way to detach.
  if (aHandle == 0 && aDelete != 0) return SetError(24, "Not enough memory");
  if (aHandle != 0 && lTable.Find(aHandle, HandleClass()) == nullptr) return SetError(18, "Invalid object");
  // The same camera again can change just the ownership. Going on would unlink an owned camera
  // from the grabber it is still meant to use, so the link, token and keeper are left as they are.
  if (aHandle != 0 && lTable.Find(aHandle, HandleClass()) == GetObject()) return SetHandle(aHandle, aDelete);
  // Taken before the old reference is dropped: when both cameras share a grabber, its component
  // never loses its last reference in between.
  auto lKeeper = std::make_unique<TbKeptReference>();
  LONG lGrabberToken = 0;
  if (aHandle != 0) {
    auto* lCamera = static_cast<TbCameraInterface*>(lTable.Find(aHandle, HandleClass()));
    lGrabberToken = lTable.TokenOf(&lCamera->GetGrabber());
    // A token registered under another class cannot be kept as a grabber. It becomes 0, and Held
    // then makes no grabber check for this camera.
    if (lTable.ClassOf(lGrabberToken) != Wrapper<TbGrabber>::HandleClass()) lGrabberToken = 0;
    if (lGrabberToken != 0) lKeeper->KeepHolderOf(lGrabberToken, Wrapper<TbGrabber>::HandleClass());
  }
  // Receives the old keeper further down and ends it on return, when the component already holds
  // the new camera and token.
  std::unique_ptr<TbKeptReference> lOld;
  {
    TbCameraInterface* lCamera = GetObject();
    // The same unlinking as in LetGo. It has to come before SetHandle, after which the old camera
    // may no longer exist.
    if (lCamera != nullptr && mDelete && mGrabberToken != 0) {
      auto* lGrabber = static_cast<TbGrabber*>(lTable.Find(mGrabberToken, Wrapper<TbGrabber>::HandleClass()));
      if (lGrabber == &lCamera->GetGrabber() && lGrabber->IsLinkedTo(*lCamera)) lGrabber->UnlinkFrom(*lCamera);
    }
  }
  HRESULT lResult = SetHandle(aHandle, aDelete);
  // The token and the keeper have not been touched yet, and the new keeper ends with this method.
  if (FAILED(lResult)) return lResult;
  mGrabberToken = lGrabberToken;
  // lOld starts empty, so the first swap empties the member and the second fills it with the new
  // keeper. No reference is dropped by either swap.
  lOld.swap(mGrabberKeeper);
  mGrabberKeeper.swap(lKeeper);
  return S_OK;
}

// --- set-up ---

// Initialize checks its arguments and changes nothing: the camera comes from the registry.
template <class Base>
HRESULT CameraMembers<Base>::Initialize(IUnknown* aGrabber, IUnknown* aLimits) {
  if (aGrabber == nullptr) return SetError(18, "Invalid rabber");
  if (aLimits == nullptr) return SetError(18, "Invalid limit object");
  TB_HELD_CAMERA(lCamera);
  (void)lCamera;
  // QueryInterface adds a reference, which is given back as soon as the handle has been asked for.
  ITbGrabber* lGrabber = nullptr;
  if (FAILED(aGrabber->QueryInterface(ITbGrabber::Iid(), reinterpret_cast<void**>(&lGrabber))) || lGrabber == nullptr) {
    return SetError(18, "Invalid grabber object");
  }
  LONG lToken = 0;
  // Only the success of the call counts. The token is not used further.
  HRESULT lResult = lGrabber->GetPrivateHandle(&lToken);
  lGrabber->Release();
  return FAILED(lResult) ? SetError(17, "Invalid grabber object") : S_OK;
}

template <class Base>
HRESULT CameraMembers<Base>::SetPrivateHandle(LONG aHandle, LONG aDelete) {
  return Take(aHandle, aDelete);
}

// A view of the camera's grabber, keeping the grabber's component through its token.
template <class Base>
HRESULT CameraMembers<Base>::get_Grabber2(ITbGrabber** aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_CAMERA(lCamera);
  tbcom::HandleTable& lTable = tbcom::HandleTable::Instance();
  TbGrabber& lGrabber = lCamera->GetGrabber();
  LONG lToken = lTable.TokenOf(&lGrabber);
  // A grabber that is not in the table under the grabber class, for example one made directly in
  // C++, is entered now so that a component can be bound to it by token.
  if (lToken == 0 || lTable.ClassOf(lToken) != Wrapper<TbGrabber>::HandleClass()) {
    lToken = lTable.Add(&lGrabber, Wrapper<TbGrabber>::HandleClass());
  }
  void* lMade = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TbGrabber, nullptr, CLSCTX_ALL, ITbGrabber::Iid(), &lMade)) || lMade == nullptr) {
    return SetError(24, "Not enough memory");
  }
  // The reference that CoCreateInstance made passes to the caller, who has to release it.
  auto* lView = static_cast<ITbGrabber*>(lMade);
  *aValue = lView;
  // The 0 means that the view does not own the grabber: releasing the view must not delete it.
  return lView->SetPrivateHandle(lToken, 0);
}

template <class Base>
HRESULT CameraMembers<Base>::get_Grabber(IUnknown** aValue) {
  if (aValue == nullptr) return E_POINTER;
  // Starts as null so that a failure before the component is made hands null to the caller.
  ITbGrabber* lGrabber = nullptr;
  HRESULT lResult = get_Grabber2(&lGrabber);
  *aValue = lGrabber;
  return lResult;
}

template <class Base>
HRESULT CameraMembers<Base>::UpdateToCamera() {
  TB_HELD_CAMERA(lCamera);
  return SetError(lCamera->UpdateToCamera(false));
}

template <class Base>
HRESULT CameraMembers<Base>::ShowDialog() {
  TB_HELD_CAMERA(lCamera);
  return SetError(lCamera->ShowDialog(nullptr));
}

template <class Base>
HRESULT CameraMembers<Base>::ResetCamera() {
  TB_HELD_CAMERA(lCamera);
  return SetError(lCamera->ResetCamera());
}

// Finds the document object behind a COM document: ask for the interface, read the private handle,
// look it up in the table. Success also means that a camera is held, so SaveToXML and LoadFromXML
// use GetObject() without testing it.
template <class Base>
HRESULT CameraMembers<Base>::TakeXML(IUnknown* aDocument, TbXMLDocument*& aObject) {
  if (aDocument == nullptr) return SetError(18, "Invalid XML document");
  if (Held() == nullptr) return TbHResultOfCode(28);
  ITbXMLDocument* lDocument = nullptr;
  if (FAILED(aDocument->QueryInterface(ITbXMLDocument::Iid(), reinterpret_cast<void**>(&lDocument))) ||
      lDocument == nullptr) {
    return SetError(18, "Invalid XML document");
  }
  LONG lToken = 0;
  HRESULT lResult = lDocument->GetPrivateHandle(&lToken);
  // The interface was needed just for the token. The caller's own reference keeps the document
  // component for the length of the call.
  lDocument->Release();
  if (FAILED(lResult)) return SetError(17, "Invalid XML document");
  // A token of 0 means a valid component with no document in it, so it gets a text of its own.
  if (lToken == 0) return SetError(18, "Invalid XML document state");
  // The lookup names the class, so a token of another kind of object gives null and the cast is
  // not applied to a foreign type.
  aObject = static_cast<TbXMLDocument*>(
      tbcom::HandleTable::Instance().Find(lToken, Wrapper<TbXMLDocument>::HandleClass()));
  if (aObject == nullptr) return SetError(18, "Invalid XML document");
  return S_OK;
}

template <class Base>
HRESULT CameraMembers<Base>::SaveToXML(IUnknown* aDocument) {
  TbXMLDocument* lDocument = nullptr;
  if (HRESULT lResult = TakeXML(aDocument, lDocument); FAILED(lResult)) return lResult;
  return SetError(GetObject()->SaveToXML(*lDocument));
}

template <class Base>
HRESULT CameraMembers<Base>::LoadFromXML(IUnknown* aDocument) {
  TbXMLDocument* lDocument = nullptr;
  if (HRESULT lResult = TakeXML(aDocument, lDocument); FAILED(lResult)) return lResult;
  return SetError(GetObject()->LoadFromXML(*lDocument));
}

// The forms with typed interfaces forward to the IUnknown forms, so both pass the same checks and
// give the same error texts. The same holds for the grabbing calls that end in 2.
template <class Base>
HRESULT CameraMembers<Base>::SaveToXML2(ITbXMLDocument* aDocument) { return SaveToXML(aDocument); }
template <class Base>
HRESULT CameraMembers<Base>::LoadFromXML2(ITbXMLDocument* aDocument) { return LoadFromXML(aDocument); }

// --- acquisition through the camera's grabber ---

template <class Base>
HRESULT CameraMembers<Base>::TakeChannel(IUnknown* aChannel, TbChannel*& aObject) {
  // The argument is checked before the camera: a null channel on an empty component gives 18, not
  // 28.
  if (aChannel == nullptr) return SetError(18, "Invalid channel");
  if (Held() == nullptr) return TbHResultOfCode(28);
  return TbTakePartner<ITbChannel>(*this, aChannel, "Invalid channel", false, aObject);
}

// Finds the channel and the buffer for one call. A null channel is reported before a null buffer
// in either case; aBufferFirst decides which of two unusable objects is reported when neither is
// null. Grab looks at the channel first and StartGrabbing at the buffer, each with its own buffer
// text.
template <class Base>
HRESULT CameraMembers<Base>::TakeChannelAndBuffer(IUnknown* aChannel, IUnknown* aBuf, bool aBufferFirst,
                                                  const char* aBufferText, TbChannel*& aChannelObject,
                                                  TbImageBuffer*& aBufferObject) {
  if (aChannel == nullptr) return SetError(18, "Invalid channel");
  if (aBuf == nullptr) return SetError(18, aBufferText);
  if (Held() == nullptr) return TbHResultOfCode(28);
  if (aBufferFirst) {
    if (HRESULT lResult = TbTakePartner<ITbImageBuffer>(*this, aBuf, aBufferText, false, aBufferObject); FAILED(lResult)) {
      return lResult;
    }
    return TbTakePartner<ITbChannel>(*this, aChannel, "Invalid channel", false, aChannelObject);
  }
  if (HRESULT lResult = TbTakePartner<ITbChannel>(*this, aChannel, "Invalid channel", false, aChannelObject);
      FAILED(lResult)) {
    return lResult;
  }
  return TbTakePartner<ITbImageBuffer>(*this, aBuf, aBufferText, false, aBufferObject);
}

template <class Base>
HRESULT CameraMembers<Base>::Grab(IUnknown* aChannel, IUnknown* aBuf, LONG aFlags) {
  TbChannel* lChannel = nullptr;
  TbImageBuffer* lBuffer = nullptr;
  if (HRESULT lResult = TakeChannelAndBuffer(aChannel, aBuf, false, "Invalid buffer", lChannel, lBuffer);
      FAILED(lResult)) {
    return lResult;
  }
  // GetObject() cannot be null here, because the helper has already been through Held. The flags
  // pass unchanged, as the bits read from the two FLAG properties below.
  return SetError(GetObject()->GetGrabber().Grab(*lChannel, *lBuffer, static_cast<ULONG>(aFlags)));
}

template <class Base>
HRESULT CameraMembers<Base>::StartGrabbing(IUnknown* aChannel, IUnknown* aBuf) {
  TbChannel* lChannel = nullptr;
  TbImageBuffer* lBuffer = nullptr;
  if (HRESULT lResult = TakeChannelAndBuffer(aChannel, aBuf, true, "Invalid image buffer", lChannel, lBuffer);
      FAILED(lResult)) {
    return lResult;
  }
  // Takes no flags from the caller, so 0 is passed.
  return SetError(GetObject()->GetGrabber().StartGrabbing(*lChannel, *lBuffer, 0));
}

template <class Base>
HRESULT CameraMembers<Base>::StopGrabbing(IUnknown* aChannel) {
  TbChannel* lChannel = nullptr;
  if (HRESULT lResult = TakeChannel(aChannel, lChannel); FAILED(lResult)) return lResult;
  return SetError(GetObject()->GetGrabber().StopGrabbing(*lChannel));
}

template <class Base>
HRESULT CameraMembers<Base>::get_IsStarted(IUnknown* aChannel, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbChannel* lChannel = nullptr;
  if (HRESULT lResult = TakeChannel(aChannel, lChannel); FAILED(lResult)) return lResult;
  *aValue = Flag(GetObject()->GetGrabber().IsGrabbing(*lChannel));
  return S_OK;
}

// The exact opposite of get_IsStarted for the same channel. Errors with the channel or camera are
// returned before a value is written.
template <class Base>
HRESULT CameraMembers<Base>::get_IsStopped(IUnknown* aChannel, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbChannel* lChannel = nullptr;
  if (HRESULT lResult = TakeChannel(aChannel, lChannel); FAILED(lResult)) return lResult;
  *aValue = Flag(!GetObject()->GetGrabber().IsGrabbing(*lChannel));
  return S_OK;
}

template <class Base>
HRESULT CameraMembers<Base>::Grab2(ITbChannel* aChannel, ITbImageBuffer* aBuf, LONG aFlags) {
  return Grab(aChannel, aBuf, aFlags);
}
template <class Base>
HRESULT CameraMembers<Base>::StartGrabbing2(ITbChannel* aChannel, ITbImageBuffer* aBuf) {
  return StartGrabbing(aChannel, aBuf);
}
template <class Base>
HRESULT CameraMembers<Base>::StopGrabbing2(ITbChannel* aChannel) { return StopGrabbing(aChannel); }
template <class Base>
HRESULT CameraMembers<Base>::get_IsStarted2(ITbChannel* aChannel, LONG* aValue) { return get_IsStarted(aChannel, aValue); }
template <class Base>
HRESULT CameraMembers<Base>::get_IsStopped2(ITbChannel* aChannel, LONG* aValue) { return get_IsStopped(aChannel, aValue); }

// The flag values are constants, so they can be read before a camera is attached.
template <class Base>
HRESULT CameraMembers<Base>::get_FLAG_NO_FLUSH(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = static_cast<LONG>(TbGrabber::FLAG_NO_FLUSH);
  return S_OK;
}

template <class Base>
HRESULT CameraMembers<Base>::get_FLAG_NO_WAIT(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = static_cast<LONG>(TbGrabber::FLAG_NO_WAIT);
  return S_OK;
}

// --- typed properties ---

template <class Base>
HRESULT CameraMembers<Base>::Get16(ULONG aIdentifier, LONG* aValue) {
  // Reads without a sign, so a stored 40000 arrives as 40000. The value is written even if the
  // read reports an error, and it is 0 when the camera left the local alone.
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_CAMERA(lCamera);
  USHORT lValue = 0;
  const ULONG lResult = lCamera->GetParameter(aIdentifier, lValue);
  *aValue = lValue;
  return SetError(lResult);
}

template <class Base>
HRESULT CameraMembers<Base>::Put16(ULONG aIdentifier, LONG aValue) {
  TB_HELD_CAMERA(lCamera);
  // The low 16 bits are written without a range check: 65537 becomes 1 and -1 becomes 65535.
  return SetError(lCamera->SetParameter(aIdentifier, static_cast<USHORT>(aValue), false));
}

template <class Base>
HRESULT CameraMembers<Base>::GetSigned16(ULONG aIdentifier, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_CAMERA(lCamera);
  // The signed local keeps the sign when widened: the bits 0xFFFF arrive as -1, where Get16 would
  // give 65535.
  SHORT lValue = 0;
  const ULONG lResult = lCamera->GetParameter(aIdentifier, lValue);
  *aValue = lValue;
  return SetError(lResult);
}

// The low 16 bits as a signed number, widened: 40000 is written as -25536.
template <class Base>
HRESULT CameraMembers<Base>::PutSigned16(ULONG aIdentifier, LONG aValue) {
  TB_HELD_CAMERA(lCamera);
  // The inner cast cuts to 16 bits and the outer one chooses the 32-bit signed setter, so the sign
  // survives for negative gains and offsets.
  return SetError(lCamera->SetParameter(aIdentifier, static_cast<LONG>(static_cast<SHORT>(aValue)), false));
}

// The string handed out belongs to the caller, who frees it as with any BSTR result. It is made
// from the local text even when the read reports an error.
template <class Base>
HRESULT CameraMembers<Base>::GetText(ULONG aIdentifier, BSTR* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_CAMERA(lCamera);
  TbString lText;
  const ULONG lResult = lCamera->GetParameter(aIdentifier, lText);
  *aValue = tbcom::BstrFromString(lText);
  return SetError(lResult);
}

// Defines a getter and a setter for an unsigned 32-bit parameter. COM passes it as a signed LONG
// with the same bits, so 4294967295 reads as -1 and writing -1 stores 4294967295. ULONG{...} makes
// the identifier's type exact, so the overload by identifier is chosen and not the one by name.
#define TB_CAMERA_ULONG(aName, aIdentifier)                                                  \
  template <class Base>                                                                       \
  HRESULT CameraMembers<Base>::get_##aName(LONG* aValue) {                                    \
    if (aValue == nullptr) return E_POINTER;                                                  \
    TB_HELD_CAMERA(lCamera);                                                                  \
    ULONG lValue = 0;                                                                         \
    const ULONG lResult = lCamera->GetParameter(ULONG{aIdentifier}, lValue);                  \
    *aValue = static_cast<LONG>(lValue);                                                      \
    return SetError(lResult);                                                                 \
  }                                                                                           \
  template <class Base>                                                                       \
  HRESULT CameraMembers<Base>::put_##aName(LONG aValue) {                                     \
    TB_HELD_CAMERA(lCamera);                                                                  \
    return SetError(lCamera->SetParameter(ULONG{aIdentifier}, static_cast<ULONG>(aValue), false)); \
  }

// Sizes and offsets: 16 bits read, the low 16 bits written as a 32-bit number (70000 is 4464).
#define TB_CAMERA_SIZE(aName, aIdentifier)                                                    \
  template <class Base>                                                                       \
  HRESULT CameraMembers<Base>::get_##aName(LONG* aValue) {                                    \
    return Get16(aIdentifier, aValue);                                                        \
  }                                                                                           \
  template <class Base>                                                                       \
  HRESULT CameraMembers<Base>::put_##aName(LONG aValue) {                                     \
    TB_HELD_CAMERA(lCamera);                                                                  \
    return SetError(lCamera->SetParameter(ULONG{aIdentifier}, ULONG{static_cast<USHORT>(aValue)}, false)); \
  }

// Reads like TB_CAMERA_SIZE but writes through the 16-bit setter instead of the 32-bit one. Both
// keep just the low 16 bits of the argument.
#define TB_CAMERA_U16(aName, aIdentifier)                                                     \
  template <class Base>                                                                       \
  HRESULT CameraMembers<Base>::get_##aName(LONG* aValue) {                                    \
    return Get16(aIdentifier, aValue);                                                        \
  }                                                                                           \
  template <class Base>                                                                       \
  HRESULT CameraMembers<Base>::put_##aName(LONG aValue) {                                     \
    return Put16(aIdentifier, aValue);                                                        \
  }

// The numbers are the repository's identifiers and must match it. Identifiers 10, 11, 15 and 18
// have other value types and are written out below, as are the texts 20 to 23.
TB_CAMERA_ULONG(ImageType, 12)
TB_CAMERA_ULONG(SynchronizationMode, 13)
TB_CAMERA_ULONG(ExposureTime, 14)
TB_CAMERA_SIZE(SizeX, 0)
TB_CAMERA_SIZE(SizeY, 1)
TB_CAMERA_SIZE(OffsetX, 2)
TB_CAMERA_SIZE(OffsetY, 3)
TB_CAMERA_U16(DecimationX, 4)
TB_CAMERA_U16(DecimationY, 5)
TB_CAMERA_U16(DecimationBlockX, 6)
TB_CAMERA_U16(DecimationBlockY, 7)
TB_CAMERA_U16(BinningX, 8)
TB_CAMERA_U16(DigitalShift, 16)
TB_CAMERA_U16(TestPattern, 17)
TB_CAMERA_U16(BlackLevel, 19)

template <class Base>
HRESULT CameraMembers<Base>::get_TapQuantity(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_CAMERA(lCamera);
  // The tap count is an 8-bit parameter, and the local's type selects the matching overload.
  UCHAR lValue = 0;
  const ULONG lResult = lCamera->GetParameter(ULONG{11}, lValue);
  *aValue = lValue;
  return SetError(lResult);
}

template <class Base>
HRESULT CameraMembers<Base>::put_TapQuantity(LONG aValue) {
  TB_HELD_CAMERA(lCamera);
  // Keeps the low 8 bits: 256 writes 0.
  return SetError(lCamera->SetParameter(ULONG{11}, static_cast<UCHAR>(aValue), false));
}

template <class Base>
HRESULT CameraMembers<Base>::get_FrameRate(DOUBLE* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_CAMERA(lCamera);
  double lValue = 0;
  const ULONG lResult = lCamera->GetParameter(ULONG{15}, lValue);
  *aValue = lValue;
  return SetError(lResult);
}

template <class Base>
HRESULT CameraMembers<Base>::put_FrameRate(DOUBLE aValue) {
  TB_HELD_CAMERA(lCamera);
  return SetError(lCamera->SetParameter(ULONG{15}, aValue, false));
}

// Gains have identifiers from 0x40 and offsets from 0x60, so index 3 is 0x43 for a gain and 0x63
// for an offset. The 0x20 between the two bases leaves room for gain indexes 0 to 31.
template <class Base>
HRESULT CameraMembers<Base>::get_Gain(LONG aIndex, LONG* aValue) {
  return GetSigned16(0x40 + static_cast<USHORT>(aIndex), aValue);
}
template <class Base>
HRESULT CameraMembers<Base>::put_Gain(LONG aIndex, LONG aValue) {
  return PutSigned16(0x40 + static_cast<USHORT>(aIndex), aValue);
}
template <class Base>
HRESULT CameraMembers<Base>::get_Offset(LONG aIndex, LONG* aValue) {
  return GetSigned16(0x60 + static_cast<USHORT>(aIndex), aValue);
}
template <class Base>
HRESULT CameraMembers<Base>::put_Offset(LONG aIndex, LONG aValue) {
  return PutSigned16(0x60 + static_cast<USHORT>(aIndex), aValue);
}

template <class Base>
HRESULT CameraMembers<Base>::get_PixelType(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_CAMERA(lCamera);
  // The pixel type is 64 bits wide in the repository, and the caller receives its low 32 bits.
  LONGLONG lValue = 0;
  const ULONG lResult = lCamera->GetParameter(ULONG{10}, lValue);
  *aValue = static_cast<LONG>(lValue);
  return SetError(lResult);
}

template <class Base>
HRESULT CameraMembers<Base>::put_PixelType(LONG aValue) {
  TB_HELD_CAMERA(lCamera);
  // Widened with its sign to choose the 64-bit setter. Braces are used because the widening loses
  // nothing.
  return SetError(lCamera->SetParameter(ULONG{10}, LONGLONG{aValue}, false));
}

template <class Base>
HRESULT CameraMembers<Base>::get_ImageFlip(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_CAMERA(lCamera);
  bool lValue = false;
  const ULONG lResult = TbGetParameterBool(*lCamera, 18, lValue);
  *aValue = Flag(lValue);
  return SetError(lResult);
}

// True exactly for 1: 2 writes false.
template <class Base>
HRESULT CameraMembers<Base>::put_ImageFlip(LONG aValue) {
  TB_HELD_CAMERA(lCamera);
  return SetError(lCamera->SetParameter(ULONG{18}, aValue == 1, false));
}

template <class Base>
HRESULT CameraMembers<Base>::get_Vendor(BSTR* aValue) { return GetText(20, aValue); }
template <class Base>
HRESULT CameraMembers<Base>::get_CameraModel(BSTR* aValue) { return GetText(21, aValue); }
template <class Base>
HRESULT CameraMembers<Base>::get_ProductID(BSTR* aValue) { return GetText(22, aValue); }
template <class Base>
HRESULT CameraMembers<Base>::get_SerialNumber(BSTR* aValue) { return GetText(23, aValue); }

// Asks the camera for the type in effect instead of reading a stored parameter, so it has no
// setter and can differ from get_PixelType.
template <class Base>
HRESULT CameraMembers<Base>::get_EffectivePixelType(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_CAMERA(lCamera);
  LONGLONG lType = 0;
  const ULONG lResult = lCamera->GetEffectivePixelType(lType);
  *aValue = static_cast<LONG>(lType);
  return SetError(lResult);
}

template <class Base>
HRESULT CameraMembers<Base>::get_ParameterCount(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_CAMERA(lCamera);
  *aValue = static_cast<LONG>(lCamera->GetParameterCount());
  return S_OK;
}

// --- parameters by name and identifier ---

// The declared ParamType, not the repository's own code.
template <class Base>
HRESULT CameraMembers<Base>::get_ParameterTypeByIndex(LONG aIndex, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_CAMERA(lCamera);
  // The index is used as the identifier itself, not as a position in a list. Its low 16 bits
  // count, so 65536 means identifier 0.
  const ULONG lIdentifier = static_cast<USHORT>(aIndex);
  const ULONG lType = lCamera->GetParameterType(lIdentifier);
  *aValue = DeclaredType(lType);
  // An identifier without a name, or with type 13, is reported as 25. The value has been set
  // before that, to INVALID_PARAMETER where the type is 13.
  return SetError(lCamera->GetParameterName(lIdentifier).empty() || lType == 13 ? 25u : 0u);
}

template <class Base>
HRESULT CameraMembers<Base>::get_ParameterNameByIndex(LONG aIndex, BSTR* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_CAMERA(lCamera);
  const ULONG lIdentifier = static_cast<USHORT>(aIndex);
  const TbString& lName = lCamera->GetParameterName(lIdentifier);
  *aValue = tbcom::BstrFromString(lName);
  // The same two tests as for the type, so both calls agree on which identifiers exist.
  return SetError(lName.empty() || lCamera->GetParameterType(lIdentifier) == 13 ? 25u : 0u);
}

template <class Base>
HRESULT CameraMembers<Base>::get_ParameterType(BSTR aName, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_CAMERA(lCamera);
  const ULONG lType = lCamera->GetParameterType(tbcom::StringFromBstr(aName));
  *aValue = DeclaredType(lType);
  // A name the camera does not know shows as type 13, which becomes error 25.
  return SetError(lType == 13 ? 25u : 0u);
}

// Reads a parameter into a VARIANT whose type follows the parameter's own. The type is asked for
// first, because the local that receives the value selects the GetParameter overload.
template <class Base>
HRESULT CameraMembers<Base>::get_Parameter(BSTR aName, VARIANT* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_CAMERA(lCamera);
  const TbString lName = tbcom::StringFromBstr(aName);
  // Frees what the caller's variant held, so the caller must have initialized it. It also leaves
  // the variant empty for the two branches that return without a value.
  VariantClear(aValue);
  ULONG lResult = 0;
  switch (lCamera->GetParameterType(lName)) {
    case 0: {
      TbString lText;
      lResult = lCamera->GetParameter(lName, lText);
      aValue->vt = VT_BSTR;
      aValue->bstrVal = tbcom::BstrFromString(lText);
      break;
    }
    // INT and LONG parameters are both 32 bits and signed, so they share VT_I4.
    case 1:
    case 10: {
      LONG lValue = 0;
      lResult = lCamera->GetParameter(lName, lValue);
      aValue->vt = VT_I4;
      aValue->lVal = lValue;
      break;
    }
    case 2: {
      double lValue = 0;
      lResult = lCamera->GetParameter(lName, lValue);
      aValue->vt = VT_R8;
      aValue->dblVal = lValue;
      break;
    }
    case 3: {
      bool lValue = false;
      lResult = lCamera->GetParameter(lName, lValue);
      aValue->vt = VT_BOOL;
      aValue->boolVal = lValue ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    }
    // Enumerations have no variant form here. Code 26 tells this apart from an unknown name, which
    // gives 25.
    case 4:
      return SetError(26, "The parameter type is not supported");
    case 5: {
      UCHAR lValue = 0;
      lResult = lCamera->GetParameter(lName, lValue);
      aValue->vt = VT_UI1;
      aValue->bVal = lValue;
      break;
    }
    // Goes out as a number, not as a character. The cast through signed char makes the bits 0xFF
    // read as -1 even where plain char is unsigned.
    case 6: {
      char lValue = 0;
      lResult = lCamera->GetParameter(lName, lValue);
      aValue->vt = VT_I4;
      aValue->lVal = static_cast<signed char>(lValue);
      break;
    }
    case 7: {
      SHORT lValue = 0;
      lResult = lCamera->GetParameter(lName, lValue);
      aValue->vt = VT_I2;
      aValue->iVal = lValue;
      break;
    }
    // VT_I4 holds the full unsigned range: 40000 stays 40000, where VT_I2 would make it negative.
    case 8: {
      USHORT lValue = 0;
      lResult = lCamera->GetParameter(lName, lValue);
      aValue->vt = VT_I4;
      aValue->lVal = lValue;
      break;
    }
    case 9: {
      ULONG lValue = 0;
      lResult = lCamera->GetParameter(lName, lValue);
      aValue->vt = VT_UI4;
      aValue->ulVal = lValue;
      break;
    }
    // The same width as code 9. The different tag, VT_UINT instead of VT_UI4, lets a caller tell
    // ULONG from UINT parameters.
    case 11: {
      ULONG lValue = 0;
      lResult = lCamera->GetParameter(lName, lValue);
      aValue->vt = VT_UINT;
      aValue->uintVal = lValue;
      break;
    }
    case 12: {
      float lValue = 0;
      lResult = lCamera->GetParameter(lName, lValue);
      aValue->vt = VT_R4;
      aValue->fltVal = lValue;
      break;
    }
    // Covers 13, the code for a name that was not found, and any code without a branch of its own.
    default:
      return SetError(25);
  }
  return SetError(lResult);
}

// A VT_BOOL goes through the bool setter: True stays true, never -1.
template <class Base>
HRESULT CameraMembers<Base>::put_Parameter(BSTR aName, VARIANT aValue) {
  TB_HELD_CAMERA(lCamera);
  const TbString lName = tbcom::StringFromBstr(aName);
  // The variant's type chooses the setter, not the parameter's type, so converting to the
  // parameter's type is left to the camera. A USHORT parameter read as VT_I4, for instance, goes
  // back through the LONG setter.
  switch (aValue.vt) {
    case VT_BOOL:
      return SetError(lCamera->SetParameter(lName, aValue.boolVal != VARIANT_FALSE, false));
    case VT_I2:
      return SetError(lCamera->SetParameter(lName, aValue.iVal, false));
    case VT_I4:
      return SetError(lCamera->SetParameter(lName, aValue.lVal, false));
    case VT_R4:
      return SetError(lCamera->SetParameter(lName, aValue.fltVal, false));
    case VT_R8:
      return SetError(lCamera->SetParameter(lName, aValue.dblVal, false));
    case VT_BSTR:
      return SetError(lCamera->SetParameter(lName, tbcom::StringFromBstr(aValue.bstrVal), false));
    case VT_I1:
      // Converted to plain char, which is a type distinct from signed char in C++, so that the
      // char setter is chosen.
      return SetError(lCamera->SetParameter(lName, static_cast<char>(aValue.cVal), false));
    case VT_UI1:
      return SetError(lCamera->SetParameter(lName, aValue.bVal, false));
    case VT_UI2:
      return SetError(lCamera->SetParameter(lName, aValue.uiVal, false));
    case VT_UI4:
      return SetError(lCamera->SetParameter(lName, aValue.ulVal, false));
    case VT_INT:
      // INT and LONG are distinct types in C++ even at equal width, so the cast names the setter.
      return SetError(lCamera->SetParameter(lName, static_cast<LONG>(aValue.intVal), false));
    case VT_UINT:
      return SetError(lCamera->SetParameter(lName, static_cast<ULONG>(aValue.uintVal), false));
    // The comparison is exact, so an empty variant and one passed by reference, such as VT_BYREF
    // with VT_I4, end here too.
    default:
      return SetError(18, "Invalid value type");
  }
}

// The member bodies are in a source file, so both forms have to be instantiated here for other
// sources to link. A third base needs a line here and its own Traces.
template class CameraMembers<TbComponent<ITbCameraInterface>>;
template class CameraMembers<CameraLinkBase>;

// --- the two classes ---

HRESULT CameraInterface::SetError(ULONG aCode, const char* aText) {
  // The last argument names the class in the error report, so a client can tell which component
  // failed.
  return ReportError(aCode, aText, "TbCamComp.TbCameraInterface.1");
}

// Every error of a camera link names its own interface and class.
HRESULT CameraLink::SetError(ULONG aCode, const char* aText) {
  return ReportError(aCode, aText, "TbCamComp.TbCameraLink.1");
}

// Gives the held camera as a Camera Link camera, or null with the error already set. A handle can
// bring in a camera of another kind, so the type is tested on each call and not just when
// attaching.
TbCameraLink* CameraLink::Link() {
  TbCameraInterface* lCamera = Held();
  if (lCamera == nullptr) return nullptr;
  auto* lLink = dynamic_cast<TbCameraLink*>(lCamera);
  if (lLink == nullptr) SetError(17, "Invalid object type");
  return lLink;
}

HRESULT CameraLink::get_SerialSelectFunction(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbCameraLink* lLink = Link();
  if (lLink == nullptr) return GetObject() == nullptr ? TbHResultOfCode(28) : TbHResultOfCode(17);
  // The local starts at 0, which is what the caller receives if the camera reports an error
  // without setting a value.
  ULONG lValue = 0;
  const ULONG lResult = lLink->GetSerialSelectFunction(lValue);
  *aValue = static_cast<LONG>(lValue);
  return SetError(lResult);
}

HRESULT CameraLink::put_SerialSelectFunction(LONG aValue) {
  TbCameraLink* lLink = Link();
  if (lLink == nullptr) return GetObject() == nullptr ? TbHResultOfCode(28) : TbHResultOfCode(17);
  return SetError(lLink->SetSerialSelectFunction(static_cast<ULONG>(aValue)));
}

HRESULT CameraLink::get_DataValidEnabled(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbCameraLink* lLink = Link();
  if (lLink == nullptr) return GetObject() == nullptr ? TbHResultOfCode(28) : TbHResultOfCode(17);
  bool lValue = false;
  const ULONG lResult = lLink->GetDataValidEnabled(lValue);
  *aValue = lValue ? 1 : 0;
  return SetError(lResult);
}

HRESULT CameraLink::put_DataValidEnabled(LONG aValue) {
  TbCameraLink* lLink = Link();
  if (lLink == nullptr) return GetObject() == nullptr ? TbHResultOfCode(28) : TbHResultOfCode(17);
  // Any nonzero value enables it, so both 1 and the -1 of VARIANT_TRUE work, unlike put_ImageFlip,
  // which takes 1 alone as true.
  return SetError(lLink->SetDataValidEnabled(aValue != 0));
}

// A plain Camera Link camera on the grabber, owned from now on.
HRESULT CameraLink::InitializeLink(IUnknown* aGrabber) {
  TbGrabber* lGrabber = nullptr;
  // Finds the grabber object behind the COM grabber. On failure nothing has been created yet and
  // the held camera is unchanged.
  if (HRESULT lResult = TbTakePartner<ITbGrabber>(*this, aGrabber, "Invalid grabber object", false, lGrabber);
      FAILED(lResult)) {
    return lResult;
  }
  auto* lCamera = new TbCameraLink(lGrabber);
  if (lCamera == nullptr) return SetError(24, "Not enough memory");
  tbcom::HandleTable& lTable = tbcom::HandleTable::Instance();
  // Take works from a handle, so the new camera is entered in the table first to get one.
  const LONG lToken = lTable.AddUnclaimed(lCamera, HandleClass());
  // The 1 makes this component the owner. Going through Take also keeps the grabber's component
  // and unlinks a camera owned before.
  HRESULT lResult = Take(lToken, 1);
  if (FAILED(lResult)) {
    // The entry is withdrawn before the camera is deleted, so that no token is left pointing to a
    // deleted object.
    lTable.Withdraw(lToken);
    delete lCamera;
  }
  return lResult;
}

HRESULT CameraLink::InitializeLink2(ITbGrabber* aGrabber) { return InitializeLink(aGrabber); }
