/*
 * Puts the registry of camera models behind COM. Calls go to the TbCameraRegistry that
 * FinalConstruct attaches, and status codes come back as HRESULTs with an error record. The find
 * and select calls set the model that get_Name reads and that CreateCamera2 builds for a grabber.
 * A new camera passes to its component as a token in the HandleTable, and the state of that token
 * decides who deletes the camera. GetObject() is used without a null check, so FinalConstruct must
 * have succeeded first.
 */
#include "CameraRegistry.h"

#include "ComBstr.h"
#include "ComRuntime.h"
#include "TbCameraLink.h"
#include "TbGrabber.h"
#include "TrabonStatusMessage.h"
#include "Win32Trace.h"

HRESULT CameraRegistry::FinalConstruct() {
  OutputDebugString("CameraRegistry::FinalConstruct()\n");
  BindKeeper(Self());
  if (HRESULT lResult = ObjectRoot::FinalConstruct(); FAILED(lResult)) return lResult;
  return Attach(new TbCameraRegistry());  // TbObject's new: NULL when out of memory
}

void CameraRegistry::FinalRelease() {
  ReleaseObject();
  ObjectRoot::FinalRelease();
  OutputDebugString("CameraRegistry::FinalRelease()\n");
}

HRESULT CameraRegistry::SetError(ULONG aCode, const char* aText) {
  return ReportError(aCode, aText, "TbCamComp.TbCameraRegistry.1");
}

// Code 0 records nothing; any other code gets its standard text.
HRESULT CameraRegistry::SetError(ULONG aCode) { return aCode == 0 ? S_OK : SetError(aCode, TrabonStatusMessage(aCode)); }

HRESULT CameraRegistry::SelectCamera(LONG aCameraID) {
  return SetError(GetObject()->SelectCamera(nullptr, static_cast<ULONG>(aCameraID)));
}

HRESULT CameraRegistry::CountCameras(LONG aID, LONG* aCount) {
  // A null out pointer is answered with plain E_POINTER, without an error record.
  if (aCount == nullptr) return E_POINTER;
  *aCount = static_cast<LONG>(GetObject()->CountCameras(static_cast<ULONG>(aID)));
  return S_OK;
}

HRESULT CameraRegistry::FindCameraByID(LONG aID) { return SetError(GetObject()->FindCamera(static_cast<ULONG>(aID))); }

HRESULT CameraRegistry::FindCameraByName(BSTR aName) {
  // COM often treats a null BSTR as an empty string; here it is refused with 18 before any search.
  if (aName == nullptr) return SetError(18, "Invalid camera name");
  return SetError(GetObject()->FindCamera(tbcom::StringFromBstr(aName)));
}

HRESULT CameraRegistry::FindNextCameraByID(LONG aID) {
  return SetError(GetObject()->FindNextCamera(static_cast<ULONG>(aID)));
}

HRESULT CameraRegistry::FindNextCameraByName(BSTR aName) {
  if (aName == nullptr) return SetError(18, "Invalid camera name");
  return SetError(GetObject()->FindNextCamera(tbcom::StringFromBstr(aName)));
}

// The BSTR is given also when the registry has no model under its cursor.
HRESULT CameraRegistry::get_Name(BSTR* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbString lName;
  // The code is held back until the name has been written, so the caller gets both.
  const ULONG lResult = GetObject()->GetName(lName);
  *aValue = tbcom::BstrFromString(lName);
  return SetError(lResult);
}

// Both parts are cut to their low 8 bits: a module ID of 257 counts as 1.
HRESULT CameraRegistry::GetCameraID(LONG aModId, LONG aSubId, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = static_cast<LONG>(TbCameraRegistry::GetCameraID(static_cast<UCHAR>(aModId), static_cast<UCHAR>(aSubId)));
  return S_OK;
}

// The camera component takes the new camera by token and owns it; a Camera Link camera gets
// the camera link class.
HRESULT CameraRegistry::CreateCamera2(ITbGrabber* aGrabber, ITbCameraInterface** aCamera) {
  if (aCamera == nullptr) return E_POINTER;
  TbGrabber* lGrabber = nullptr;
  if (HRESULT lResult = TbTakePartner<ITbGrabber>(*this, aGrabber, "Invalid grabber object", false, lGrabber);
      FAILED(lResult)) {
    return lResult;
  }
  TbCameraInterface* lCamera = nullptr;
  if (ULONG lResult = GetObject()->CreateCamera(&lCamera, lGrabber); lResult != 0) return SetError(lResult);
  const CLSID& lClass = dynamic_cast<TbCameraLink*>(lCamera) != nullptr ? CLSID_TbCameraLink : CLSID_TbCameraInterface;
  void* lMade = nullptr;
  if (FAILED(CoCreateInstance(lClass, nullptr, CLSCTX_ALL, ITbCameraInterface::Iid(), &lMade)) || lMade == nullptr) {
    // No component has the camera yet, so it is deleted here.
    delete lCamera;
    return SetError(24, "Not enough memory");
  }
  auto* lComponent = static_cast<ITbCameraInterface*>(lMade);
  tbcom::HandleTable& lTable = tbcom::HandleTable::Instance();
  // The token stays unclaimed until a component takes the camera over.
  const LONG lToken = lTable.AddUnclaimed(lCamera, Wrapper<TbCameraInterface>::HandleClass());
  const HRESULT lResult = lComponent->SetPrivateHandle(lToken, 1);
  // Still unclaimed means the component did not take the camera. The token is withdrawn before the
  // delete so that it cannot lead to a deleted object, and a success code is turned into 24. Once
  // claimed, the camera is the component's and must not be deleted here.
  if (lTable.OwnerOf(lToken) == tbcom::HandleOwner::Unclaimed) {
    lTable.Withdraw(lToken);
    delete lCamera;
    lComponent->Release();
    return FAILED(lResult) ? lResult : SetError(24, "Not enough memory");
  }
  *aCamera = lComponent;
  return lResult;
}

HRESULT CameraRegistry::CreateCamera(IUnknown* aGrabber, IUnknown** aCamera) {
  if (aCamera == nullptr) return E_POINTER;
  if (aGrabber == nullptr) return SetError(18, "Invalid grabber object");
  ITbGrabber* lGrabber = nullptr;
  if (FAILED(aGrabber->QueryInterface(ITbGrabber::Iid(), reinterpret_cast<void**>(&lGrabber))) || lGrabber == nullptr) {
    return SetError(18, "Invalid object");
  }
  // Starts as null, so the caller gets null when no component was made.
  ITbCameraInterface* lCamera = nullptr;
  HRESULT lResult = CreateCamera2(lGrabber, &lCamera);
  // Gives back the reference that QueryInterface added.
  lGrabber->Release();
  *aCamera = lCamera;
  return lResult;
}
