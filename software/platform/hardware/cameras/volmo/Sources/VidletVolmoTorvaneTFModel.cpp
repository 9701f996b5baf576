/*
 * Models two variants of a camera in one class, chosen by the constructor's flag, and registers a
 * factory under NAME. The flag decides the model name, the serial number, how gain is dumped,
 * whether "sos" exists and the top line rate; the other settings are common to both.
 */
#include "VidletVolmoTorvaneTFModel.h"

#include <string>

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sRegistration(VidletVolmoTorvaneTFModel::NAME,
                                             [] { return std::make_unique<VidletVolmoTorvaneTFModel>(); });

std::string Whole(double aValue) { return std::to_string(static_cast<long long>(aValue)); }

}  // namespace

VidletVolmoTorvaneTFModel::VidletVolmoTorvaneTFModel(bool aTwoTaps)
    : VidletVolmoAsciiCamera(aTwoTaps ? "Torvane TF QX46" : "Torvane TF QX43", aTwoTaps ? "TF46-1187" : "TF43-0342") {
  AddSetting("gm", "Gain Mode", Form::SINGLE, 0, 2, 0, 0);
  // The setting holds an exponent: 0, 1 and 2 show as 1, 2 and 4.
  ShowAs("gm", [](double aValue, double) { return Whole(1 << static_cast<int>(aValue)); });
  if (aTwoTaps) {
    AddSetting("ssg", "Tap 1 Gain", Form::PER_TAP, 0, 4095, 0, 1024);
    // The line break and second key inside the shown text make one setting fill two dump lines,
    // "Tap 1 Gain: 1024" and "Tap 2 Gain: 1024" at power-on.
    ShowAs("ssg", [](double aTap1, double aTap2) { return Whole(aTap1) + "\r\nTap 2 Gain: " + Whole(aTap2); });
    AddSetting("sos", "Output Configuration", Form::SINGLE, 0, 1, 0, 1);
    // Shown one higher than it is set, so the power-on value 1 reads "2".
    ShowAs("sos", [](double aValue, double) { return Whole(aValue + 1); });
  } else {
    AddSetting("ssg", "Tap 1 Gain", Form::PER_TAP, 0, 4095, 0, 1024);
    ShowAs("ssg", [](double aTap1, double) { return Whole(aTap1); });
  }
  AddSetting("oms", "Data Mode", Form::SINGLE, 8, 12, 0, 8);
  Only("oms", {8, 10, 12});
  AddSetting("sbm", "Binning Mode", Form::PAIR, 1, 8, 0, 1);
  Only("sbm", {1, 2, 4, 8});
  ShowAs("sbm", [](double aX, double aY) { return Whole(aX) + "x" + Whole(aY); });
  AddSetting("sem", "Exposure Mode", Form::SINGLE, 2, 7, 0, 2);
  // Mode 5 lies within the range but is left out.
  Only("sem", {2, 3, 4, 6, 7});
  AddSetting("sec", "Exposure Control", Form::SINGLE, 0, 1, 0, 0);
  ShowAs("sec", [](double aValue, double) { return std::string(aValue != 0 ? "enabled" : "disabled"); });
  AddSetting("set", "Exposure Time", Form::SINGLE, 16, 1000000, 1, 21000);
  AddSetting("ssf", "SYNC Frequency", Form::SINGLE, 1, aTwoTaps ? 232 : 161, 0, 24);
  AddSetting("svm", "Video Mode", Form::SINGLE, 0, 14, 0, 0);
}

}  // namespace tbhardware
