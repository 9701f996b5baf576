// camera-element: the settings element Capture Bench saves for a camera of the simulated device.
//
//   camera-element "Adimec 1000m" "Line 4" settings.xml
//
// finds Capture Bench's camera type for the device's camera model among the plug-ins (found as
// the program finds them: the "Cameras" folder beside this program or under $VEXLOR_ROOT),
// creates that camera on a device that carries the model, named "Line 4", saves its element
// into settings.xml (created when missing) and prints the camera type. Exit 3 when Capture
// Bench has no camera type for the model, 2 on wrong use, 1 when the element was not written.
#include <cstdio>
#include <string>

#include "TbCameraElement.h"
#include "TbCameraRegistry.h"
#include "TbErrorInfo.h"

int main(int aCount, char** aArguments) {
  if (aCount != 4) {
    std::fputs("usage: camera-element DEVICE-CAMERA-MODEL DEVICE-NAME FILE\n", stderr);
    return 2;
  }
  const std::string lModel = aArguments[1];
  if (TbCameraRegistry::LoadPlugIns() != 0) {
    std::fputs("camera-element: a camera plug-in did not load\n", stderr);
  }
  TbCameraRegistry lRegistry;
  const TbString lType = TbCameraTypeFor(lRegistry, lModel);
  if (lType.empty()) {
    std::fprintf(stderr, "camera-element: no camera type for \"%s\" among the camera plug-ins\n", lModel.c_str());
    return 3;
  }
  TbErrorInterface lError;
  if (TbSaveCameraElement(lModel, lType, TbString(aArguments[2]), aArguments[3], lError) != 0) {
    TbErrorInfo lInfo;
    lError.GetErrorInfo(&lInfo);
    std::fprintf(stderr, "camera-element: %s: %s\n", lType.c_str_ascii(), lInfo.mMessage);
    return 1;
  }
  std::printf("%s\n", lType.c_str_ascii());
  return 0;
}
