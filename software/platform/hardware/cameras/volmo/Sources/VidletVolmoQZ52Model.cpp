/*
 * Fills the base class's table of settings for this camera and registers its factory under NAME.
 * Beside the settings it keeps a firmware text, which a test can replace through SetFirmware and
 * which ExtraLines adds to the dump.
 */
#include "VidletVolmoQZ52Model.h"

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sRegistration(VidletVolmoQZ52Model::NAME,
                                             [] { return std::make_unique<VidletVolmoQZ52Model>(); });

std::string Whole(double aValue) { return std::to_string(static_cast<long long>(aValue)); }

}  // namespace

VidletVolmoQZ52Model::VidletVolmoQZ52Model() : VidletVolmoAsciiCamera("QZ52", "QZ52-10093") {
  // Keeps the default two taps and gap of four blanks, while the offset below needs five.
  AddSetting("sg", "Analog Gain (dB)", Form::PER_TAP, -10.0, 10.0, 2, 0.0);
  AddSetting("sao", "Analog Offset", Form::PER_TAP, 0, 1023, 0, 100);
  SetTaps("sao", 2, "     ");
  AddSetting("sdm", "Data Mode", Form::SINGLE, 0, 1, 0, 0);
  AddSetting("sbm", "Binning Mode", Form::PAIR, 1, 4, 0, 1);
  Only("sbm", {1, 2, 4});
  ShowAs("sbm", [](double aX, double aY) { return Whole(aX) + "x" + Whole(aY); });
  AddSetting("sem", "Exposure Mode", Form::SINGLE, 1, 7, 0, 2);
  AddSetting("ssf", "Frame Rate Settings", Form::SINGLE, 1, 30, 0, 24);
  AddSetting("set", "Exposure Time", Form::SINGLE, 41, 1000000, 3, 21000);
  AddSetting("svm", "Video Mode", Form::SINGLE, 0, 15, 0, 0);
}

void VidletVolmoQZ52Model::SetFirmware(const std::string& aText) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mFirmware = aText;
}

// Runs with mLock already held; locking it here again would hang, as std::mutex is not recursive.
std::string VidletVolmoQZ52Model::ExtraLines() const { return "Firmware Design Rev.: " + mFirmware + "\r\n"; }

}  // namespace tbhardware
