/*
 * Registers a factory under NAME and declares this camera's settings to the ASCII command base
 * class, which keeps their values and answers for them. Nothing is overridden, so the table in the
 * constructor is all that sets the model apart.
 */
#include "VidletVolmoSkelvor2Model.h"

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sRegistration(VidletVolmoSkelvor2Model::NAME,
                                             [] { return std::make_unique<VidletVolmoSkelvor2Model>(); });

}  // namespace

VidletVolmoSkelvor2Model::VidletVolmoSkelvor2Model() : VidletVolmoAsciiCamera("Skelvor 2", "SK2-00417") {
  // Without SetTaps, the settings per tap keep the default two taps.
  AddSetting("sg", "Analog Gain (dB)", true, -10.0, 10.0, 1, 0.0);
  AddSetting("ssg", "Digital Gain", true, 0, 511, 0, 128);
  AddSetting("sao", "Analog Offset", true, 0, 1023, 0, 64);
  AddSetting("sdm", "Data Mode", false, 0, 1, 0, 0);
  AddSetting("svm", "Video Mode", false, 0, 2, 0, 1);
  AddSetting("sem", "Exposure Mode", false, 1, 7, 0, 2);
  AddSetting("ssf", "SYNC Frequency", false, 306, 12461, 0, 5000);
  AddSetting("set", "Exposure Time", false, 2.0, 3264.0, 3, 100.0);
}

}  // namespace tbhardware
