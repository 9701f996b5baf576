/*
 * Hands a factory for this model to the camera registration at namespace scope, under NAME. The
 * constructor then only fills the base class's table of settings, from which the shared ASCII
 * command handling works, so a changed range or power-on value is a change of one line here.
 */
#include "VidletVolmoBrantel2Model.h"

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sRegistration(VidletVolmoBrantel2Model::NAME,
                                             [] { return std::make_unique<VidletVolmoBrantel2Model>(); });

}  // namespace

VidletVolmoBrantel2Model::VidletVolmoBrantel2Model() : VidletVolmoAsciiCamera("Brantel 2", "BR2-02210") {
  AddSetting("sg", "Analog Gain (dB)", true, -10.0, 10.0, 1, 0.0);
  // A setting per tap has two taps unless told otherwise, hence the count of 1.
  SetTaps("sg", 1, "");
  AddSetting("ssg", "Digital Gain", true, 0, 511, 0, 128);
  SetTaps("ssg", 1, "");
  AddSetting("sao", "Analog Offset", true, 0, 1023, 0, 64);
  SetTaps("sao", 1, "");
  AddSetting("sdm", "Data Mode", false, 0, 1, 0, 0);
  AddSetting("svm", "Video Mode", false, 0, 2, 0, 1);
  AddSetting("sem", "Exposure Mode", false, 1, 7, 0, 2);
  AddSetting("ssf", "SYNC Frequency", false, 306, 65000, 0, 5000);
  AddSetting("set", "Exposure Time", false, 2.0, 3264.0, 3, 100.0);
}

}  // namespace tbhardware
