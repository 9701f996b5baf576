#include "TbCameraElement.h"

#include <cctype>
#include <memory>

#include "TbCameraInterface.h"
#include "TbCameraRegistry.h"
#include "TbConfig.h"
#include "TbGrabber.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"
#include "Win32Clock.h"

namespace {

// Letters and digits only, in lower case: "JAI CV-A33CL" and "Jai CV A33CL" read the same.
std::string Squashed(const std::string& aName) {
  std::string lSquashed;
  for (const char lChar : aName) {
    const auto lByte = static_cast<unsigned char>(lChar);
    if (std::isalnum(lByte) != 0) lSquashed += static_cast<char>(std::tolower(lByte));
  }
  return lSquashed;
}

ULONG Fail(TbErrorInterface& aError, const std::string& aText, ULONG aCode) {
  aError.SetErrorInfo(aText.c_str(), aCode, __FILE__, __LINE__, 0);
  return aCode;
}

// aFrom's reason for the failure aResult; its own code when it recorded one.
ULONG Relay(TbErrorInterface& aError, const TbErrorInterface& aFrom, ULONG aResult) {
  aError.SetErrorInfo(aFrom);
  if (aError.GetErrorInfo(nullptr) == TB_RESULT_OK) aError.SetErrorInfo("Unexplained failure", aResult, __FILE__, __LINE__, 0);
  return aError.GetErrorInfo(nullptr);
}

}  // namespace

TbString TbCameraTypeFor(TbCameraRegistry& aRegistry, const std::string& aDeviceModel) {
  const std::string lWanted = Squashed(aDeviceModel);
  if (lWanted.empty()) return TbString();
  TbString lVariant;
  for (ULONG lResult = aRegistry.GotoFirstCamera(); lResult == TB_RESULT_OK; lResult = aRegistry.GotoNextCamera()) {
    TbString lName;
    if (aRegistry.GetName(lName) != TB_RESULT_OK) continue;
    const std::string lHave = Squashed(lName.c_str_ascii());
    if (lHave == lWanted) return lName;
    if (lVariant.empty() && lHave.compare(0, lWanted.size(), lWanted) == 0) lVariant = lName;
  }
  return lVariant;
}

ULONG TbSaveCameraElement(const std::string& aDeviceModel, const TbString& aType, const TbString& aDeviceName,
                          const std::string& aPath, TbErrorInterface& aError) {
  std::unique_ptr<tbhardware::VidletSerialPeer> lModel = tbhardware::VidletCameraRegistry::Create(aDeviceModel);
  if (lModel == nullptr) {
    return Fail(aError, "The device has no camera model \"" + aDeviceModel + "\"", TB_RESULT_NOT_FOUND);
  }
  // The serial line takes each byte's wire time and the camera's questions wait for their
  // answers: on the virtual clock those waits cost nothing.
  tbplatform::VirtualClockScope lClock(tbplatform::ClockMode::VirtualAuto);
  tbhardware::VidletDeviceDouble lDevice(*lModel);
  // Connected, as Capture Bench's device is when it creates the camera: a camera asks its
  // camera for the settings it starts from only then.
  lDevice.SetConnected(true);
  // The camera's element carries the name of its device's entry.
  TbConfig& lEntry = lDevice.GetConfig();
  ULONG lResult = lEntry.AddDevice();
  if (lResult == TB_RESULT_OK) lResult = lEntry.SetName(aDeviceName.c_str_ascii());
  if (lResult != TB_RESULT_OK) return Relay(aError, lEntry, lResult);
  TbGrabber lGrabber(lDevice, false, 0);
  TbCameraRegistry lRegistry;
  TbCameraInterface* lCreated = nullptr;
  lResult = lRegistry.CreateCamera(aType, &lCreated, &lGrabber);
  if (lResult != TB_RESULT_OK) return Relay(aError, lRegistry, lResult);
  const std::unique_ptr<TbCameraInterface> lCamera(lCreated);
  TbXMLDocument lDocument(aPath.c_str());
  lResult = lDocument.LoadDocument();
  if (lResult == TB_RESULT_CANNOT_OPEN_FILE) lResult = lDocument.CreateDocument("Capture_Bench", 1, 0);
  if (lResult != TB_RESULT_OK) return Relay(aError, lDocument, lResult);
  lResult = lCamera->SaveToXML(lDocument);
  if (lResult != TB_RESULT_OK) return Relay(aError, *lCamera, lResult);
  lResult = lDocument.WriteToFile();
  if (lResult != TB_RESULT_OK) return Relay(aError, lDocument, lResult);
  return TB_RESULT_OK;
}
