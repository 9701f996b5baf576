/*
 * Sets up a four-tap camera as a table of settings for the ASCII command base class and registers
 * its factory under NAME. Binning is the one part handled apart: two commands set it, but
 * ExtraLines joins both values into a single dump line.
 */
#include "VidletVolmoSkelvorZR4xModel.h"

#include <string>

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sRegistration(VidletVolmoSkelvorZR4xModel::NAME,
                                             [] { return std::make_unique<VidletVolmoSkelvorZR4xModel>(); });

std::string Whole(double aValue) { return std::to_string(static_cast<long long>(aValue)); }

}  // namespace

VidletVolmoSkelvorZR4xModel::VidletVolmoSkelvorZR4xModel() : VidletVolmoAsciiCamera("Skelvor ZR 4x", "ZR4-2210") {
  AddSetting("sdm", "Data Mode", Form::SINGLE, 1, 3, 0, 2);
  AddSetting("sem", "Exposure Mode", Form::SINGLE, 3, 7, 0, 7);
  // The range 3 to 7 would also admit 4, 5 and 6, so the list cuts it to its two ends.
  Only("sem", {3, 7});
  AddSetting("ssf", "SYNC Frequency", Form::SINGLE, 1000, 51540, 0, 8000);
  // The two binning settings carry no key, so they get no dump line of their own.
  AddSetting("sbh", "", Form::SINGLE, 1, 2, 0, 1);
  AddSetting("sbv", "", Form::SINGLE, 1, 2, 0, 1);
  AddSetting("stg", "Stage Selection", Form::SINGLE, 16, 64, 0, 64);
  Only("stg", {16, 24, 32, 48, 64});
  AddSetting("sg", "Analog Gain (dB)", Form::PER_TAP, -10.0, 10.0, 2, 0.0);
  SetTaps("sg", 4, "    ");
  AddSetting("ssg", "System Gain", Form::PER_TAP, 0, 511, 0, 256);
  SetTaps("ssg", 4, "       ");
  AddSetting("sao", "Analog Offset", Form::PER_TAP, 0, 1023, 0, 100);
  SetTaps("sao", 4, "     ");
  AddSetting("sdo", "Digital Offset", Form::PER_TAP, 0, 511, 0, 0);
  SetTaps("sdo", 4, "       ");
  AddSetting("svm", "Video Mode", Form::SINGLE, 0, 1, 0, 0);
  ShowAs("svm", [](double aValue, double) { return std::string(aValue != 0 ? "test pattern" : "video"); });
}

std::string VidletVolmoSkelvorZR4xModel::ExtraLines() const {
  // Reads through Held because mLock is already held here. At power-on both factors show as 1.
  return "Binning Factor(H,V): " + Whole(Held("sbh")) + "       " + Whole(Held("sbv")) + "\r\n";
}

}  // namespace tbhardware
