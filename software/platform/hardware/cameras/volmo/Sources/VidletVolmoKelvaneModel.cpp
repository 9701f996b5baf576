/*
 * Describes one camera to the ASCII command base class as a table of settings, and registers a
 * factory for it under NAME. The constructor gives each setting its form, range and power-on
 * value, then narrows the values with Only or sets the dump text with ShowAs where the plain
 * number will not do.
 */
#include "VidletVolmoKelvaneModel.h"

#include <string>

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sRegistration(VidletVolmoKelvaneModel::NAME,
                                             [] { return std::make_unique<VidletVolmoKelvaneModel>(); });

// Drops the fraction, so 12.0 shows as "12", where std::to_string on the double would give
// "12.000000".
std::string Whole(double aValue) { return std::to_string(static_cast<long long>(aValue)); }
// The unnamed second value is there only to fit the two-value signature ShowAs expects.
std::string Edge(double aValue, double) { return aValue != 0 ? "RISING EDGE" : "FALLING EDGE"; }

}  // namespace

VidletVolmoKelvaneModel::VidletVolmoKelvaneModel() : VidletVolmoAsciiCamera("Kelvane", "KV-00731") {
  AddSetting("sg", "Analog Gain (dB)", Form::PER_TAP, -10.0, 10.0, 2, 0.0);
  SetTaps("sg", 4, "    ");
  AddSetting("sao", "Analog Offset", Form::PER_TAP, 0, 1023, 0, 100);
  SetTaps("sao", 4, "     ");
  AddSetting("svm", "Video Mode", Form::SINGLE, 0, 1, 0, 0);
  ShowAs("svm", [](double aValue, double) { return std::string(aValue != 0 ? "test pattern" : "normal"); });
  AddSetting("sdm", "Data Mode", Form::SINGLE, 0, 3, 0, 0);
  AddSetting("sfs", "Frame Size", Form::SINGLE, 20, 48, 0, 48);
  // The range alone would let 21 through; the list leaves just these five heights.
  Only("sfs", {20, 24, 28, 32, 48});
  AddSetting("slt", "LVAL PRE & POST Trigger", Form::PAIR, 0, 12, 0, 0);
  ShowAs("slt", [](double aPre, double aPost) { return Whole(aPre) + " " + Whole(aPost); });
  AddSetting("sft", "FVAL PRE & POST Trigger", Form::PAIR, 0, 2, 0, 0);
  ShowAs("sft", [](double aPre, double aPost) { return Whole(aPre) + " " + Whole(aPost); });
  AddSetting("ssm", "Smear Mode", Form::SINGLE, 0, 1, 0, 0);
  AddSetting("spe", "PRIN Active Edge (Int. Start)", Form::SINGLE, 0, 1, 0, 0);
  ShowAs("spe", Edge);
  AddSetting("sse", "SYNC Active Edge", Form::SINGLE, 0, 1, 0, 1);
  ShowAs("sse", Edge);
}

}  // namespace tbhardware
