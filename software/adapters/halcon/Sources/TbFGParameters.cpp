// The parameter vocabulary of the interface, both directions.
#include <cstring>
#include <string>

#include "TbCameraInterface.h"
#include "TbCameraParameters.h"
#include "TbChannel.h"
#include "TbDevice.h"
#include "TbDeviceExtension.h"
#include "TbFGInstance.h"
#include "TbFGTables.h"
#include "TbParameterTypes.h"
#include "TbPerfMonitor.h"
#include "TbResultCodes.h"

namespace {

using tbhalcon::PARAM_INTEGER;
using tbhalcon::PARAM_REAL;
using tbhalcon::PARAM_TEXT;

// The channel used for grabbing calls in this file. Its ID is also added to the base identifiers
// of the per-channel grabber parameters.
const TbChannel kChannel(0, TbString(""));
constexpr ULONG kDataGenerator = 27;  // device parameter: the image generator

// Value, type tag and count are set together, so the tag matches the member of par that was
// filled. The integer is cast to INT and has to fit it.
void Answer(Hcpar* aValue, INT* aCount, LONGLONG aInteger) {
  aValue->par.l = static_cast<INT>(aInteger);
  aValue->type = PARAM_INTEGER;
  *aCount = 1;
}
void AnswerReal(Hcpar* aValue, INT* aCount, double aReal) {
  aValue->par.d = aReal;
  aValue->type = PARAM_REAL;
  *aCount = 1;
}
// Just the pointer goes into the answer, not a copy. Callers therefore pass class members or
// function statics; a local string would be gone before the host reads it.
void AnswerText(Hcpar* aValue, INT* aCount, const TbString& aText) {
  aValue->par.s = const_cast<char*>(aText.c_str_ascii());
  aValue->type = PARAM_TEXT;
  *aCount = 1;
}

// Matches the prefix followed by exactly one digit below aCount. With "gpio_config_i" and 8,
// "gpio_config_i3" gives index 3, while "gpio_config_i8", "gpio_config_i12" and the bare prefix
// fail. aIndex is written on success alone. The length test also keeps "gpio_function_select_get"
// from matching "gpio_function_select".
bool StartsWith(const std::string& aName, const char* aPrefix, int* aIndex, int aCount) {
  const std::size_t lLength = std::strlen(aPrefix);
  if (aName.size() != lLength + 1 || aName.compare(0, lLength, aPrefix) != 0) return false;
  // Characters below '0' give a negative index and letters one of 17 or more, so the range test
  // rejects both.
  const int lIndex = aName[lLength] - '0';
  if (lIndex < 0 || lIndex >= aCount) return false;
  *aIndex = lIndex;
  return true;
}

// The names whose set changes the image format or the camera's state.
bool MarksFormat(const std::string& aName) {
  // SetParam uses the answer to decide whether mDirty is touched. A new name in SetNamed that must
  // reach ApplySettings before the next grab needs an entry here. Names that just fill cached
  // members, such as camera_gain_index or pulse_gen_delay, are left out.
  static const char* const kNames[] = {
      "line_scan", "image_width", "image_height", "start_row", "start_column", "horizontal_resolution",
      "vertical_resolution", "horizontal_binning", "vertical_binning", "bits_per_channel", "color_space",
      "tap_quantity", "black_level", "external_trigger", "external_trigger_type", "exposure_time", "frame_rate",
      "camera_gain", "camera_offset", "digital_shift", "camera_pattern", "image_flip", "normalized", "interlaced",
      "force_single_shot", "grabber_test_pattern", "frame_skip"};
  for (const char* lName : kNames) {
    if (aName == lName) return true;
  }
  return false;
}

}  // namespace

// Copies the five cached pulse settings to the device or back, for the generator chosen in
// mPulseGenerator. The extension block sits between the two: a save fills its fields and then
// sends them, a load fetches the block first and then reads its fields. Both directions must keep
// the same field numbers and value types.
ULONG TbFGInstance::PulseGenerator(bool aSave) {
  TbDevice& lDevice = mGrabber.GetDevice();
  // Every generator has its own extension type, counted up from the base: generator 2 is the base
  // plus 2. SetNamed has checked the index against the number of generators.
  TbDeviceExtension& lBlock = lDevice.GetExtension(TbDeviceExtension::TYPE_PULSE_GENERATOR + mPulseGenerator);
  ULONG lResult = TB_RESULT_OK;
  if (aSave) {
    lBlock.SetParameter(ULONG{0}, USHORT{mPulseWidth}, false);
    lBlock.SetParameter(ULONG{1}, USHORT{mPulseDelay}, false);
    lBlock.SetParameter(ULONG{2}, UCHAR{mPulseGranularity}, false);
    lBlock.SetParameter(ULONG{3}, mPulsePeriodic, false);
    // The trigger kind travels as a byte, not as a bool. On loading, 1 means level triggered and
    // any other value does not.
    lBlock.SetParameter(ULONG{4}, static_cast<UCHAR>(mPulseLevelTriggered ? 1 : 0), false);
    lResult = lBlock.SaveToDevice();
  } else {
    lResult = lBlock.LoadFromDevice();
    // The members are overwritten after a successful load; a failed one leaves the cached settings
    // as they were.
    if (lResult == TB_RESULT_OK) {
      UCHAR lTrigger = 0;
      lBlock.GetParameter(ULONG{0}, mPulseWidth);
      lBlock.GetParameter(ULONG{1}, mPulseDelay);
      lBlock.GetParameter(ULONG{2}, mPulseGranularity);
      lBlock.GetParameter(ULONG{3}, mPulsePeriodic);
      lBlock.GetParameter(ULONG{4}, lTrigger);
      mPulseLevelTriggered = lTrigger == 1;
    }
  }
  // The error arises in the extension block, so it is passed to the device, whose SetErrorInfo
  // supplies the code returned.
  if (lResult != TB_RESULT_OK) return lDevice.SetErrorInfo(lBlock);
  return TB_RESULT_OK;
}

// Moves the eight cached input settings to or from fields 0 to 7 of the look-up table block. Field
// 8 of the same block holds the table text, which SetNamed writes on its own for
// "gpio_look_up_table".
ULONG TbFGInstance::GpioConfiguration(bool aSave) {
  TbDevice& lDevice = mGrabber.GetDevice();
  TbDeviceExtension& lBlock = lDevice.GetExtension(TbDeviceExtension::TYPE_GPIO_LOOK_UP_TABLE);
  ULONG lResult = TB_RESULT_OK;
  if (aSave) {
    for (ULONG i = 0; i < 8; ++i) lBlock.SetParameter(i, UCHAR{mGPIOConfig[i]}, false);
    lResult = lBlock.SaveToDevice();
  } else {
    lResult = lBlock.LoadFromDevice();
    // The result does not change inside the loop; the test makes a failed load skip it, so the
    // cached values survive.
    for (ULONG i = 0; i < 8 && lResult == TB_RESULT_OK; ++i) lBlock.GetParameter(i, mGPIOConfig[i]);
  }
  if (lResult != TB_RESULT_OK) return lDevice.SetErrorInfo(lBlock);
  return TB_RESULT_OK;
}

// Moves the four cached function selections to or from fields 0 to 3 of the function block. The
// fields in kOthers have no member here: a save sets them to zero. Field 8 is in neither group and
// is not touched.
ULONG TbFGInstance::GpioFunction(bool aSave) {
  TbDevice& lDevice = mGrabber.GetDevice();
  TbDeviceExtension& lBlock = lDevice.GetExtension(TbDeviceExtension::TYPE_GPIO_FUNCTION);
  static const ULONG kOthers[] = {4, 5, 6, 7, 9, 10, 11, 12};
  ULONG lResult = TB_RESULT_OK;
  if (aSave) {
    for (ULONG i = 0; i < 4; ++i) lBlock.SetParameter(i, UCHAR{mGPIOFunctionSelect[i]}, false);
    for (ULONG lOther : kOthers) lBlock.SetParameter(lOther, UCHAR{0}, false);
    lResult = lBlock.SaveToDevice();
  } else {
    lResult = lBlock.LoadFromDevice();
    for (ULONG i = 0; i < 4 && lResult == TB_RESULT_OK; ++i) lBlock.GetParameter(i, mGPIOFunctionSelect[i]);
    // These fields are read into a local and dropped. Nothing of them is kept, so a load followed
    // by a save does not restore them but writes zeros.
    for (ULONG lOther : kOthers) {
      UCHAR lDropped = 0;
      if (lResult == TB_RESULT_OK) lBlock.GetParameter(lOther, lDropped);
    }
  }
  if (lResult != TB_RESULT_OK) return lDevice.SetErrorInfo(lBlock);
  return TB_RESULT_OK;
}

// Changes one aspect of the synchronization mode while keeping the other, so it has to read the
// current mode first. Modes 0 and 1 are treated as free running, 2, 3 and 4 as triggered. The
// order of calls matters: from mode 0, switching the trigger on gives 3 and then
// "level_controlled" gives 2, but "level_controlled" first gives 1, and switching on then gives 4.
ULONG TbFGInstance::SetTrigger(const Hcpar& aValue, bool aByType) {
  ULONG lMode = 0;
  mCamera->GetParameter(TB_CAMERA_SYNCHRONIZATION_MODE, lMode);
  ULONG lNew = lMode;
  if (!aByType) {
    const bool lOn = aValue.par.l != 0;
    // Switching toggles between 1 and 4 here, and between 0 and 3 in the last branch. Mode 2 stays
    // when switched on and goes to 1 when switched off.
    if (lMode == 1 || lMode == 4) {
      lNew = lOn ? 4 : 1;
    } else if (lMode == 2) {
      lNew = lOn ? 2 : 1;
    } else {
      lNew = lOn ? 3 : 0;
    }
  } else {
    // Choosing a type does not start triggering: a free-running mode moves to 0 or 1, a triggered
    // one to 2, 3 or 4. While free running, level and edge control share mode 1.
    const bool lFreeRun = lMode == 0 || lMode == 1;
    // A std::string must not be built from a null pointer, hence the check.
    const std::string lText = aValue.par.s != nullptr ? aValue.par.s : "";
    if (lText == "level_controlled") {
      lNew = lFreeRun ? 1 : 2;
    } else if (lText == "programmable") {
      lNew = lFreeRun ? 0 : 3;
    } else if (lText == "edge_controlled") {
      lNew = lFreeRun ? 1 : 4;
    } else {
      return TB_RESULT_INVALID_ARGUMENT;
    }
  }
  return mCamera->SetParameter(TB_CAMERA_SYNCHRONIZATION_MODE, lNew, false);
}

// Sets a camera parameter that has no entry in the tables of this interface. aType is the type the
// camera itself reports for the name. The host knows just integer, real and text, so each case
// first checks for the fitting kind and then casts to the exact type, which selects the matching
// SetParameter overload.
ULONG TbFGInstance::SetPassThrough(const std::string& aName, ULONG aType, const Hcpar& aValue) {
  const TbString lName(aName.c_str());
  const bool lInteger = aValue.type == PARAM_INTEGER;
  switch (aType) {
    case TB_PARAMETER_STRING:
      if (aValue.type != PARAM_TEXT) return TB_RESULT_INVALID_ARGUMENT;
      return mCamera->SetParameter(lName, TbString(aValue.par.s != nullptr ? aValue.par.s : ""), false);
    // The kinds are not converted into each other: an integer 5 for a floating-point parameter is
    // refused, not read as 5.0.
    case TB_PARAMETER_DOUBLE:
      if (aValue.type != PARAM_REAL) return TB_RESULT_INVALID_ARGUMENT;
      return mCamera->SetParameter(lName, aValue.par.d, false);
    case TB_PARAMETER_FLOAT:
      if (aValue.type != PARAM_REAL) return TB_RESULT_INVALID_ARGUMENT;
      return mCamera->SetParameter(lName, static_cast<float>(aValue.par.d), false);
    case TB_PARAMETER_BOOL:
      if (!lInteger) return TB_RESULT_INVALID_ARGUMENT;
      return mCamera->SetParameter(lName, aValue.par.l != 0, false);
    case TB_PARAMETER_UCHAR:
      // The casts of the narrow integer cases keep the low bits: 300 for a UCHAR arrives as 44.
      if (!lInteger) return TB_RESULT_INVALID_ARGUMENT;
      return mCamera->SetParameter(lName, static_cast<UCHAR>(aValue.par.l), false);
    case TB_PARAMETER_CHAR:
      if (!lInteger) return TB_RESULT_INVALID_ARGUMENT;
      return mCamera->SetParameter(lName, static_cast<char>(aValue.par.l), false);
    case TB_PARAMETER_SHORT:
      if (!lInteger) return TB_RESULT_INVALID_ARGUMENT;
      return mCamera->SetParameter(lName, static_cast<SHORT>(aValue.par.l), false);
    case TB_PARAMETER_USHORT:
      if (!lInteger) return TB_RESULT_INVALID_ARGUMENT;
      return mCamera->SetParameter(lName, static_cast<USHORT>(aValue.par.l), false);
    case TB_PARAMETER_INT:
    case TB_PARAMETER_LONG:
      if (!lInteger) return TB_RESULT_INVALID_ARGUMENT;
      return mCamera->SetParameter(lName, static_cast<LONG>(aValue.par.l), false);
    case TB_PARAMETER_UINT:
    case TB_PARAMETER_ULONG:
      if (!lInteger) return TB_RESULT_INVALID_ARGUMENT;
      return mCamera->SetParameter(lName, static_cast<ULONG>(aValue.par.l), false);
    case TB_PARAMETER_ENUM:
      // The position in the enumeration.
      if (!lInteger) return TB_RESULT_INVALID_ARGUMENT;
      // LONGLONG sets this call apart from the LONG and ULONG cases above, which pass plain
      // numbers.
      return mCamera->SetParameter(lName, static_cast<LONGLONG>(aValue.par.l), false);
    default:
      return TB_RESULT_INVALID_ARGUMENT;
  }
}

// The counterpart of SetPassThrough: reads the parameter into a local of a suitable type and
// widens it to the host's integer, real or text. The answer is filled in after a successful read,
// so on failure aValue keeps its old content.
ULONG TbFGInstance::GetPassThrough(const std::string& aName, ULONG aType, Hcpar* aValue) {
  const TbString lName(aName.c_str());
  INT lCount = 0;
  ULONG lResult = TB_RESULT_OK;
  switch (aType) {
    case TB_PARAMETER_STRING:
      // The text is kept in a member because the answer points to it. The next text query through
      // this method overwrites it.
      lResult = mCamera->GetParameter(lName, mPassThroughText);
      if (lResult == TB_RESULT_OK) AnswerText(aValue, &lCount, mPassThroughText);
      return lResult;
    case TB_PARAMETER_DOUBLE:
    case TB_PARAMETER_FLOAT: {
      // A float parameter is also read through a double, the one real type the host has.
      double lReal = 0;
      lResult = mCamera->GetParameter(lName, lReal);
      if (lResult == TB_RESULT_OK) AnswerReal(aValue, &lCount, lReal);
      return lResult;
    }
    case TB_PARAMETER_BOOL: {
      bool lFlag = false;
      lResult = mCamera->GetParameter(lName, lFlag);
      if (lResult == TB_RESULT_OK) Answer(aValue, &lCount, lFlag ? 1 : 0);
      return lResult;
    }
    case TB_PARAMETER_UCHAR: {
      UCHAR lByte = 0;
      lResult = mCamera->GetParameter(lName, lByte);
      if (lResult == TB_RESULT_OK) Answer(aValue, &lCount, lByte);
      return lResult;
    }
    case TB_PARAMETER_USHORT: {
      USHORT lWord = 0;
      lResult = mCamera->GetParameter(lName, lWord);
      if (lResult == TB_RESULT_OK) Answer(aValue, &lCount, lWord);
      return lResult;
    }
    case TB_PARAMETER_CHAR: {
      char lByte = 0;
      lResult = mCamera->GetParameter(lName, lByte);
      // Whether plain char is signed depends on the compiler. The cast settles it, so the byte
      // 0xFF is answered as -1.
      if (lResult == TB_RESULT_OK) Answer(aValue, &lCount, static_cast<signed char>(lByte));
      return lResult;
    }
    case TB_PARAMETER_SHORT: {
      SHORT lWord = 0;
      lResult = mCamera->GetParameter(lName, lWord);
      if (lResult == TB_RESULT_OK) Answer(aValue, &lCount, lWord);
      return lResult;
    }
    case TB_PARAMETER_INT:
    case TB_PARAMETER_LONG:
    case TB_PARAMETER_UINT:
    case TB_PARAMETER_ULONG:
    case TB_PARAMETER_ENUM: {
      // LONGLONG holds the full range of the signed and unsigned types grouped here; Answer then
      // narrows the number to INT.
      LONGLONG lInteger = 0;
      lResult = mCamera->GetParameter(lName, lInteger);
      if (lResult == TB_RESULT_OK) Answer(aValue, &lCount, lInteger);
      return lResult;
    }
    default:
      return TB_RESULT_INVALID_ARGUMENT;
  }
}

// Carries out a set for a name found in the tables, by going down the names until one matches.
// Some names change cached members, some go straight to grabber, camera or device, and the "_get"
// and "_set" names move whole groups of cached members. aError is refined where a more exact code
// exists, and aFormat reports whether the name concerns the image format. SetParam has already
// compared the value's type with the table.
ULONG TbFGInstance::SetNamed(FGInstance* aRecord, const std::string& aName, const Hcpar& aValue, Herror* aError,
                             bool* aFormat) {
  // Holds a usable number for integer names alone; text and real names read par.s or par.d
  // themselves.
  const INT v = aValue.par.l;
  TbCameraInterface& lCamera = *mCamera;
  int lIndex = 0;
  *aFormat = MarksFormat(aName);
  auto lRange = [&](LONGLONG aMinimum, LONGLONG aMaximum) { return v >= aMinimum && v <= aMaximum; };
  if (aName == "pulse_gen_get" || aName == "pulse_gen_set") {
    const ULONG lCount = mGrabber.GetDevice().GetExtensionCountByType(TbDeviceExtension::TYPE_PULSE_GENERATOR);
    // Valid numbers run from 0 to one below the count, so a device without pulse generators
    // refuses every number.
    if (v < 0 || static_cast<ULONG>(v) >= lCount) return TB_RESULT_INVALID_ARGUMENT;
    // The value of these two names is the generator number, and it stays selected. To program
    // generator 1, first set width, delay and the other fields, then set "pulse_gen_set" to 1.
    mPulseGenerator = static_cast<USHORT>(v);
    return PulseGenerator(aName == "pulse_gen_set");
  }
  if (aName == "pulse_gen_delay" || aName == "pulse_gen_width") {
    // Kept in the member until "pulse_gen_set" sends it; a "pulse_gen_get" in between replaces it
    // with the device's value.
    if (!lRange(0, 65535)) return TB_RESULT_INVALID_ARGUMENT;
    (aName == "pulse_gen_delay" ? mPulseDelay : mPulseWidth) = static_cast<USHORT>(v);
    return TB_RESULT_OK;
  }
  if (aName == "pulse_gen_granularity") {
    if (!lRange(1, 256)) return TB_RESULT_INVALID_ARGUMENT;
    // Stored less one so that the range of 1 to 256 fits a byte: 256 is kept as 255. GetParam adds
    // the one again.
    mPulseGranularity = static_cast<UCHAR>(v - 1);
    return TB_RESULT_OK;
  }
  if (aName == "pulse_gen_periodic" || aName == "pulse_gen_level_triggered") {
    if (!lRange(0, 1)) return TB_RESULT_INVALID_ARGUMENT;
    (aName == "pulse_gen_periodic" ? mPulsePeriodic : mPulseLevelTriggered) = v != 0;
    return TB_RESULT_OK;
  }
  if (aName == "gpio_configuration_get" || aName == "gpio_configuration_set") {
    // The value given with these names is ignored; the name alone starts the transfer.
    return GpioConfiguration(aName == "gpio_configuration_set");
  }
  if (StartsWith(aName, "gpio_config_i", &lIndex, 8)) {
    // Inputs 0 to 5 accept 0 or 1, while inputs 6 and 7 accept just 0.
    if (!lRange(0, lIndex < 6 ? 1 : 0)) return TB_RESULT_INVALID_ARGUMENT;
    mGPIOConfig[lIndex] = static_cast<UCHAR>(v);
    return TB_RESULT_OK;
  }
  if (aName == "gpio_function_select_get" || aName == "gpio_function_select_set") {
    return GpioFunction(aName == "gpio_function_select_set");
  }
  if (StartsWith(aName, "gpio_function_select", &lIndex, 4)) {
    if (!lRange(0, 1)) return TB_RESULT_INVALID_ARGUMENT;
    mGPIOFunctionSelect[lIndex] = static_cast<UCHAR>(v);
    return TB_RESULT_OK;
  }
  if (aName == "gpio_look_up_table") {
    TbDevice& lDevice = mGrabber.GetDevice();
    TbDeviceExtension& lBlock = lDevice.GetExtension(TbDeviceExtension::TYPE_GPIO_LOOK_UP_TABLE);
    // Unlike the single gpio_config_i settings, the table text goes to the device at once, without
    // a separate "_set" call.
    ULONG lResult = lBlock.SetParameter(ULONG{8}, TbString(aValue.par.s != nullptr ? aValue.par.s : ""), false);
    if (lResult == TB_RESULT_OK) lResult = lBlock.SaveToDevice();
    // A table the device did not take is no success.
    if (lResult != TB_RESULT_OK) return lDevice.SetErrorInfo(lBlock);
    return TB_RESULT_OK;
  }
  if (aName == "line_scan") return mGrabber.SetParameter(TB_GRABBER_LINE_SCAN + kChannel.GetID(), v != 0, false);
  // In this and the following groups aError is set before the call and stays set on success, so it
  // has a meaning only together with a failing result.
  if (aName == "image_width" || aName == "image_height" || aName == "start_row" || aName == "start_column") {
    *aError = tbhalcon::ERROR_WRONG_SIZE;
    if (aName == "image_width") return lCamera.SetParameter(TB_CAMERA_SIZE_X, static_cast<ULONG>(v), false);
    if (aName == "image_height") return lCamera.SetParameter(TB_CAMERA_SIZE_Y, ULONG{static_cast<USHORT>(v)}, false);
    // Rows count down the image: a row is an offset in Y, a column one in X.
    if (aName == "start_row") return lCamera.SetParameter(TB_CAMERA_OFFSET_Y, static_cast<ULONG>(v), false);
    return lCamera.SetParameter(TB_CAMERA_OFFSET_X, static_cast<ULONG>(v), false);
  }
  if (aName == "horizontal_resolution" || aName == "vertical_resolution" || aName == "horizontal_binning" ||
      aName == "vertical_binning") {
    *aError = tbhalcon::ERROR_WRONG_RESOLUTION;
    // The four names differ in their identifier alone; what remains after three tests is
    // "vertical_binning". ApplySettings reads the same four parameters back to work out the buffer
    // size.
    const ULONG lIdentifier = aName == "horizontal_resolution" ? TB_CAMERA_DECIMATION_X
                              : aName == "vertical_resolution" ? TB_CAMERA_DECIMATION_Y
                              : aName == "horizontal_binning"  ? TB_CAMERA_BINNING_X
                                                               : TB_CAMERA_BINNING_Y;
    return lCamera.SetParameter(lIdentifier, static_cast<USHORT>(v), false);
  }
  if (aName == "bits_per_channel") {
    *aError = tbhalcon::ERROR_WRONG_BITS_PER_CHANNEL;
    // The depth is stored in the grabber, not the camera. ComputePixelType reads it back and
    // combines it with the colour space at the next grab.
    return mGrabber.SetParameter(TB_GRABBER_PIXEL_DEPTH, static_cast<USHORT>(v), false);
  }
  if (aName == "color_space") {
    *aError = tbhalcon::ERROR_WRONG_COLOR_SPACE;
    const std::string lText = aValue.par.s != nullptr ? aValue.par.s : "";
    // Unknown words are refused before the record is changed, so it keeps its earlier colour
    // space. An accepted one is stored in the record for ComputePixelType and not sent to the
    // camera here.
    if (lText != "gray" && lText != "yuv" && lText != "rgb") return TB_RESULT_INVALID_ARGUMENT;
    std::strncpy(aRecord->color_space, lText.c_str(), sizeof aRecord->color_space - 1);
    // strncpy writes no terminator when the text fills the space it is given.
    aRecord->color_space[sizeof aRecord->color_space - 1] = '\0';
    return TB_RESULT_OK;
  }
  if (aName == "tap_quantity") return lCamera.SetParameter(TB_CAMERA_TAP_QUANTITY, static_cast<UCHAR>(v), false);
  if (aName == "black_level") return lCamera.SetParameter(TB_CAMERA_BLACK_LEVEL, static_cast<USHORT>(v), false);
  if (aName == "external_trigger") return SetTrigger(aValue, false);
  if (aName == "external_trigger_type") return SetTrigger(aValue, true);
  if (aName == "exposure_time") return lCamera.SetParameter(TB_CAMERA_EXPOSURE_TIME, static_cast<ULONG>(v), false);
  if (aName == "frame_rate") return lCamera.SetParameter(TB_CAMERA_FRAME_RATE, aValue.par.d, false);
  if (aName == "camera_gain_index") {
    // Remembered for later "camera_gain" calls and not sent to the camera, so the index must be
    // set before the gain it is meant for.
    mGainIndex = static_cast<USHORT>(v);
    return TB_RESULT_OK;
  }
  if (aName == "camera_offset_index") {
    mOffsetIndex = static_cast<USHORT>(v);
    return TB_RESULT_OK;
  }
  // The index is added to the base identifier: with index 1 the call addresses TB_CAMERA_GAIN + 1.
  // Offsets work the same way with an index of their own.
  if (aName == "camera_gain") return lCamera.SetParameter(TB_CAMERA_GAIN + mGainIndex, static_cast<LONG>(v), false);
  if (aName == "camera_offset") return lCamera.SetParameter(TB_CAMERA_OFFSET + mOffsetIndex, static_cast<LONG>(v), false);
  if (aName == "digital_shift") return lCamera.SetParameter(TB_CAMERA_DIGITAL_SHIFT, static_cast<USHORT>(v), false);
  if (aName == "camera_pattern") return lCamera.SetParameter(TB_CAMERA_TEST_PATTERN, static_cast<USHORT>(v), false);
  if (aName == "image_flip") return lCamera.SetParameter(TB_CAMERA_IMAGE_FLIP, v != 0, false);
  if (aName == "normalized") return mGrabber.SetParameter(TB_GRABBER_NORMALIZED, v != 0, false);
  if (aName == "interlaced") return mGrabber.SetParameter(TB_GRABBER_INTERLACED, v != 0, false);
  if (aName == "force_single_shot") {
    return mGrabber.SetParameter(TB_GRABBER_FORCE_SINGLE_SHOT + kChannel.GetID(), v != 0, false);
  }
  if (aName == "grabber_test_pattern") return mGrabber.GetDevice().SetParameter(kDataGenerator, v != 0, false);
  if (aName == "frame_skip") {
    return mGrabber.SetParameter(TB_GRABBER_FRAME_SKIP + kChannel.GetID(), static_cast<USHORT>(v), false);
  }
  if (aName == "continuous") {
    const ULONG lResult = v != 0 ? mGrabber.StartContinuous(kChannel, false, 0) : mGrabber.StopContinuous(kChannel);
    // Follows successful calls alone, because the destructor uses the flag to decide whether
    // continuous mode must be stopped.
    if (lResult == TB_RESULT_OK) mContinuous = v != 0;
    return lResult;
  }
  // Reached by a name that has a table entry but no setter above.
  return TB_RESULT_NOT_FOUND;
}

// The entry point for all sets. A name listed in one of the two tables is checked against its type
// there and goes to SetNamed; any other is looked up in the camera and goes to SetPassThrough. Of
// several values just the first is used.
ULONG TbFGInstance::SetParam(FGInstance* aRecord, const char* aName, const Hcpar* aValue, INT aCount, Herror* aError) {
  *aError = tbhalcon::ERROR_WRONG_PARAMETER;
  if (aName == nullptr || aValue == nullptr || aCount < 1 || mCamera == nullptr) return TB_RESULT_INVALID_ARGUMENT;
  const std::string lName = aName;
  const TbFGTable& lDefaults = TbFGDefaultValues();
  const TbFGTable& lParameters = TbFGParameters();
  const TbFGParameterEntry* lEntry = nullptr;
  // The defaults are searched first, so for a name in both tables their type counts.
  if (auto lAt = lDefaults.find(lName); lAt != lDefaults.end()) {
    lEntry = &lAt->second;
  } else if (auto lAt2 = lParameters.find(lName); lAt2 != lParameters.end()) {
    lEntry = &lAt2->second;
  }
  ULONG lResult = TB_RESULT_OK;
  bool lFormat = false;
  if (lEntry != nullptr) {
    // Refused before SetNamed runs, so a value of the wrong kind changes nothing.
    if (lEntry->mType != aValue->type) return TB_RESULT_INVALID_ARGUMENT;
    lResult = SetNamed(aRecord, lName, *aValue, aError, &lFormat);
  } else {
    const ULONG lType = mCamera->GetParameterType(TbString(aName));
    if (lType == TB_PARAMETER_INVALID) return TB_RESULT_INVALID_ARGUMENT;
    // Nothing is known here about what a camera's own parameter affects, so each one is treated as
    // a change of format.
    lFormat = true;
    lResult = SetPassThrough(lName, lType, *aValue);
  }
  // After a successful change the next QueueGrab runs ApplySettings. Names that do not concern the
  // format leave the flag as it is.
  if (lFormat) mDirty = lResult == TB_RESULT_OK;
  return lResult;
}

// Wraps the number as an integer value and takes the normal path, so a name whose table type is
// not integer is refused here too.
ULONG TbFGInstance::SetLongParam(FGInstance* aRecord, const char* aName, INT aValue, Herror* aError) {
  Hcpar lValue{};
  lValue.par.l = aValue;
  lValue.type = PARAM_INTEGER;
  return SetParam(aRecord, aName, &lValue, 1, aError);
}

ULONG TbFGInstance::SetTextParam(FGInstance* aRecord, const char* aName, const char* aValue, Herror* aError) {
  Hcpar lValue{};
  // The value structure wants a non-const pointer, but the setters just read the text. A null
  // pointer is allowed, since they test for it.
  lValue.par.s = const_cast<char*>(aValue);
  lValue.type = PARAM_TEXT;
  return SetParam(aRecord, aName, &lValue, 1, aError);
}

// Answers a query from cached members, the grabber, the device or the camera, depending on the
// name. Names outside the tables go to GetPassThrough. A failed read returns its code and leaves
// aValue and aCount as they were.
ULONG TbFGInstance::GetParam(FGInstance* aRecord, const char* aName, Hcpar* aValue, INT* aCount) {
  (void)aRecord;
  if (aName == nullptr || aValue == nullptr || aCount == nullptr || mCamera == nullptr) return TB_RESULT_INVALID_ARGUMENT;
  const std::string lName = aName;
  // Names with a default can be set but are not answered here. The test has to come before the
  // pass-through, which would otherwise ask the camera for a default name missing from the other
  // table.
  if (TbFGDefaultValues().count(lName) != 0) return TB_RESULT_NOT_FOUND;
  const TbCameraInterface& lCamera = *mCamera;
  int lIndex = 0;
  if (TbFGParameters().count(lName) == 0) {
    const ULONG lType = mCamera->GetParameterType(TbString(aName));
    if (lType == TB_PARAMETER_INVALID) return TB_RESULT_INVALID_ARGUMENT;
    return GetPassThrough(lName, lType, aValue);
  }
  auto lGrabberFlag = [&](ULONG aIdentifier) {
    bool lFlag = false;
    const ULONG lResult = mGrabber.GetParameter(aIdentifier, lFlag);
    if (lResult == TB_RESULT_OK) Answer(aValue, aCount, lFlag ? 1 : 0);
    return lResult;
  };
  auto lCameraWord = [&](ULONG aIdentifier) {
    USHORT lWord = 0;
    const ULONG lResult = lCamera.GetParameter(aIdentifier, lWord);
    if (lResult == TB_RESULT_OK) Answer(aValue, aCount, lWord);
    return lResult;
  };
  // aKept must be a member, as the answer points into it. Each text has a member of its own, so a
  // query for the model does not disturb an earlier answer for the vendor.
  auto lCameraText = [&](ULONG aIdentifier, TbString& aKept) {
    const ULONG lResult = lCamera.GetParameter(aIdentifier, aKept);
    if (lResult == TB_RESULT_OK) AnswerText(aValue, aCount, aKept);
    return lResult;
  };
  if (lName == "pulse_gen_count") {
    Answer(aValue, aCount, mGrabber.GetDevice().GetExtensionCountByType(TbDeviceExtension::TYPE_PULSE_GENERATOR));
  } else if (lName == "pulse_gen_delay") {
    // The pulse and GPIO answers show the cached members. They match the device after the
    // corresponding "_get" name has been set, not by themselves.
    Answer(aValue, aCount, mPulseDelay);
  } else if (lName == "pulse_gen_width") {
    Answer(aValue, aCount, mPulseWidth);
  } else if (lName == "pulse_gen_granularity") {
    // Undoes the shift made when setting. The sum is an int, so a stored 255 gives 256 instead of
    // wrapping to 0.
    Answer(aValue, aCount, mPulseGranularity + 1);
  } else if (lName == "pulse_gen_periodic") {
    Answer(aValue, aCount, mPulsePeriodic ? 1 : 0);
  } else if (lName == "pulse_gen_level_triggered") {
    Answer(aValue, aCount, mPulseLevelTriggered ? 1 : 0);
  } else if (StartsWith(lName, "gpio_config_i", &lIndex, 8)) {
    Answer(aValue, aCount, mGPIOConfig[lIndex]);
  } else if (StartsWith(lName, "gpio_function_select", &lIndex, 4)) {
    Answer(aValue, aCount, mGPIOFunctionSelect[lIndex]);
  } else if (lName == "line_scan") {
    return lGrabberFlag(TB_GRABBER_LINE_SCAN + kChannel.GetID());
  } else if (lName == "force_single_shot") {
    return lGrabberFlag(TB_GRABBER_FORCE_SINGLE_SHOT + kChannel.GetID());
  } else if (lName == "normalized") {
    return lGrabberFlag(TB_GRABBER_NORMALIZED);
  } else if (lName == "interlaced") {
    return lGrabberFlag(TB_GRABBER_INTERLACED);
  } else if (lName == "frame_skip") {
    USHORT lSkip = 0;
    const ULONG lResult = mGrabber.GetParameter(TB_GRABBER_FRAME_SKIP + kChannel.GetID(), lSkip);
    if (lResult == TB_RESULT_OK) Answer(aValue, aCount, lSkip);
    return lResult;
  } else if (lName == "grabber_test_pattern") {
    bool lOn = false;
    const ULONG lResult = mGrabber.GetDevice().GetParameter(kDataGenerator, lOn);
    if (lResult == TB_RESULT_OK) Answer(aValue, aCount, lOn ? 1 : 0);
    return lResult;
  } else if (lName == "horizontal_binning") {
    return lCameraWord(TB_CAMERA_BINNING_X);
  } else if (lName == "vertical_binning") {
    return lCameraWord(TB_CAMERA_BINNING_Y);
  } else if (lName == "black_level") {
    return lCameraWord(TB_CAMERA_BLACK_LEVEL);
  } else if (lName == "digital_shift") {
    return lCameraWord(TB_CAMERA_DIGITAL_SHIFT);
  } else if (lName == "camera_pattern") {
    return lCameraWord(TB_CAMERA_TEST_PATTERN);
  } else if (lName == "tap_quantity") {
    UCHAR lTaps = 0;
    const ULONG lResult = lCamera.GetParameter(TB_CAMERA_TAP_QUANTITY, lTaps);
    if (lResult == TB_RESULT_OK) Answer(aValue, aCount, lTaps);
    return lResult;
  } else if (lName == "image_flip") {
    bool lFlip = false;
    const ULONG lResult = lCamera.GetParameter(TB_CAMERA_IMAGE_FLIP, lFlip);
    if (lResult == TB_RESULT_OK) Answer(aValue, aCount, lFlip ? 1 : 0);
    return lResult;
  } else if (lName == "exposure_time") {
    ULONG lTime = 0;
    const ULONG lResult = lCamera.GetParameter(TB_CAMERA_EXPOSURE_TIME, lTime);
    if (lResult == TB_RESULT_OK) Answer(aValue, aCount, lTime);
    return lResult;
  } else if (lName == "frame_rate") {
    double lRate = 0;
    const ULONG lResult = lCamera.GetParameter(TB_CAMERA_FRAME_RATE, lRate);
    if (lResult == TB_RESULT_OK) AnswerReal(aValue, aCount, lRate);
    return lResult;
  } else if (lName == "external_trigger_type") {
    ULONG lMode = 0;
    const ULONG lResult = lCamera.GetParameter(TB_CAMERA_SYNCHRONIZATION_MODE, lMode);
    if (lResult != TB_RESULT_OK) return lResult;
    // Static because the answer holds a pointer to the text, which must still exist after the
    // return.
    static const TbString kEdge("edge_controlled");
    static const TbString kLevel("level_controlled");
    static const TbString kProgrammable("programmable");
    // Modes 1 and 4 read as edge controlled and 2 as level controlled; 0 and 3 end up as
    // programmable.
    AnswerText(aValue, aCount, lMode == 1 || lMode == 4 ? kEdge : lMode == 2 ? kLevel : kProgrammable);
  } else if (lName == "camera_gain_index") {
    Answer(aValue, aCount, mGainIndex);
  } else if (lName == "camera_offset_index") {
    Answer(aValue, aCount, mOffsetIndex);
  } else if (lName == "camera_gain" || lName == "camera_offset") {
    // A signed type, so negative gains and offsets keep their sign. The value belongs to the index
    // set last.
    SHORT lValue = 0;
    const ULONG lIdentifier = lName == "camera_gain" ? TB_CAMERA_GAIN + mGainIndex : TB_CAMERA_OFFSET + mOffsetIndex;
    const ULONG lResult = lCamera.GetParameter(lIdentifier, lValue);
    if (lResult == TB_RESULT_OK) Answer(aValue, aCount, lValue);
    return lResult;
  } else if (lName == "camera_vendor") {
    return lCameraText(TB_CAMERA_VENDOR, mVendor);
  } else if (lName == "camera_model") {
    return lCameraText(TB_CAMERA_MODEL, mModel);
  } else if (lName == "camera_product_id") {
    return lCameraText(TB_CAMERA_PRODUCT_ID, mProductID);
  } else if (lName == "camera_serial_number") {
    return lCameraText(TB_CAMERA_SERIAL_NUMBER, mSerialNumber);
  } else if (lName == "grab_frame_rate") {
    // Comes from the grabber's performance monitor, whereas "frame_rate" returns the camera's own
    // setting.
    AnswerReal(aValue, aCount, mGrabber.GetPerformanceMonitor(kChannel).GetFrameRate());
  } else if (lName == "continuous") {
    // Reports the last successful start or stop made through SetNamed; the grabber is not asked.
    Answer(aValue, aCount, mContinuous ? 1 : 0);
  } else {
    // The name is in the parameter table but has no reader above.
    return TB_RESULT_NOT_FOUND;
  }
  return TB_RESULT_OK;
}
