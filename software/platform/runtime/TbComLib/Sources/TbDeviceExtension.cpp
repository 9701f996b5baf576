// Hardware blocks: the parameter table of each family and the transfers to the device.
#include "TbDeviceExtension.h"

#include "TbDevice.h"
#include "TbDeviceProtocol.h"

namespace {

// One row of a family's table. mIdentifier is both the parameter's ID in the repository and the ID
// of its value in a block transfer, so changing a number changes the exchange with the device.
// SaveToDevice narrows it to one byte, so it has to stay within 0 to 255.
struct BlockParameter {
  ULONG mIdentifier;
  const char* mName;
  // One of the TB_PARAMETER_ codes. It sets the range with which the parameter is registered and
  // decides whether SaveToDevice sends text, a real number or an integer.
  ULONG mType;
  // Fetched from the device whenever it is read: the hardware changes it by itself.
  bool mLive;
  // There only when the device reports it: the inputs of a camera that tells its kind on the
  // module's lines (an Indigo camera on modules 12 and 13, in block 0).
  bool mOptional = false;
};

// A numbered family covers FAMILY_SIZE consecutive types from mBase on, one for each block of its
// kind. Without mNumbered the family is the single type mBase.
struct Family {
  ULONG mBase;
  bool mNumbered;
  std::vector<BlockParameter> mParameters;
};

// The table is built on the first call and lives until the program ends, so the pointers that
// FamilyOf and ParameterOf return into it stay valid and belong to nobody.
const std::vector<Family>& Families() {
  // Identifiers may have gaps: the GPIO functions go from 7 to 9 and the rescaler from 7 to 9 as
  // well. A row's position is therefore not its identifier, and lookups have to compare
  // mIdentifier.
  static const std::vector<Family> kFamilies = {
      {TbDeviceExtension::TYPE_PULSE_GENERATOR, true,
       {{0, "Width", TB_PARAMETER_ULONG, false},
        {1, "Delay", TB_PARAMETER_ULONG, false},
        {2, "Granularity", TB_PARAMETER_ULONG, false},
        {3, "Periodic", TB_PARAMETER_BOOL, false},
        {4, "TriggerMode", TB_PARAMETER_UCHAR, false},
        {7, "CameraInput7", TB_PARAMETER_BOOL, true, true},
        {11, "CameraInput11", TB_PARAMETER_BOOL, true, true},
        {12, "CameraInput12", TB_PARAMETER_BOOL, true, true},
        {13, "CameraInput13", TB_PARAMETER_BOOL, true, true}}},
      {TbDeviceExtension::TYPE_RESCALER, true,
       {{0, "Granularity", TB_PARAMETER_UCHAR, false},
        {1, "Multiplicator", TB_PARAMETER_UCHAR, false},
        {2, "Divider", TB_PARAMETER_ULONG, false},
        {3, "Input", TB_PARAMETER_UCHAR, false},
        {4, "BackupEnabled", TB_PARAMETER_BOOL, false},
        {5, "BackupWindow", TB_PARAMETER_USHORT, false},
        {6, "BackupInput", TB_PARAMETER_UCHAR, false},
        {7, "InputFrequency", TB_PARAMETER_DOUBLE, true},
        {9, "TargetFrequency", TB_PARAMETER_DOUBLE, false},
        {10, "BestGranularity", TB_PARAMETER_UCHAR, true},
        {11, "BestMultiplicator", TB_PARAMETER_UCHAR, true},
        {12, "BestDivider", TB_PARAMETER_ULONG, true}}},
      {TbDeviceExtension::TYPE_COUNTER, true,
       {{0, "UpEvent", TB_PARAMETER_UCHAR, false},
        {1, "DownEvent", TB_PARAMETER_UCHAR, false},
        {2, "ClearEvent", TB_PARAMETER_UCHAR, false},
        {3, "ClearInput", TB_PARAMETER_UCHAR, false},
        {4, "CompareValue", TB_PARAMETER_ULONG, false},
        {5, "CurrentValue", TB_PARAMETER_ULONG, true}}},
      {TbDeviceExtension::TYPE_DELAYER, true,
       {{0, "Delay", TB_PARAMETER_USHORT, false},
        {1, "Reference", TB_PARAMETER_UCHAR, false},
        {2, "Input", TB_PARAMETER_UCHAR, false}}},
      {TbDeviceExtension::TYPE_GPIO_LOOK_UP_TABLE, false,
       {{0, "LI0", TB_PARAMETER_UCHAR, false},
        {1, "LI1", TB_PARAMETER_UCHAR, false},
        {2, "LI2", TB_PARAMETER_UCHAR, false},
        {3, "LI3", TB_PARAMETER_UCHAR, false},
        {4, "LI4", TB_PARAMETER_UCHAR, false},
        {5, "LI5", TB_PARAMETER_UCHAR, false},
        {6, "LI6", TB_PARAMETER_UCHAR, false},
        {7, "LI7", TB_PARAMETER_UCHAR, false},
        {8, "Program", TB_PARAMETER_STRING, false}}},
      {TbDeviceExtension::TYPE_INPUT_DEBOUNCING, false,
       {{0, "Input0", TB_PARAMETER_USHORT, false},
        {1, "Input1", TB_PARAMETER_USHORT, false},
        {2, "Input2", TB_PARAMETER_USHORT, false},
        {3, "Input3", TB_PARAMETER_USHORT, false}}},
      {TbDeviceExtension::TYPE_GPIO_FUNCTION, false,
       {{0, "GPIO0", TB_PARAMETER_UCHAR, false},
        {1, "GPIO1", TB_PARAMETER_UCHAR, false},
        {2, "GPIO2", TB_PARAMETER_UCHAR, false},
        {3, "GPIO3", TB_PARAMETER_UCHAR, false},
        {4, "GPIO4", TB_PARAMETER_UCHAR, false},
        {5, "GPIO5", TB_PARAMETER_UCHAR, false},
        {6, "GPIO6", TB_PARAMETER_UCHAR, false},
        {7, "GPIO7", TB_PARAMETER_UCHAR, false},
        {9, "CC1", TB_PARAMETER_UCHAR, false},
        {10, "CC2", TB_PARAMETER_UCHAR, false},
        {11, "CC3", TB_PARAMETER_UCHAR, false},
        {12, "CC4", TB_PARAMETER_UCHAR, false}}},
      {TbDeviceExtension::TYPE_TIMESTAMP_COUNTER, false,
       {{0, "Granularity", TB_PARAMETER_UCHAR, false},
        {1, "SetMode", TB_PARAMETER_UCHAR, false},
        {2, "SetInput", TB_PARAMETER_UCHAR, false},
        {3, "ClearMode", TB_PARAMETER_UCHAR, false},
        {4, "ClearInput", TB_PARAMETER_UCHAR, false},
        {5, "CounterSelect", TB_PARAMETER_UCHAR, false},
        {7, "Broadcast", TB_PARAMETER_BOOL, false},
        {8, "SetValue", TB_PARAMETER_ULONG, false},
        {9, "CurrentValue", TB_PARAMETER_ULONG, true}}},
      {TbDeviceExtension::TYPE_TIMESTAMP_TRIGGERS, false,
       {{0, "FIFOFull", TB_PARAMETER_BOOL, true},
        {1, "FIFOEmpty", TB_PARAMETER_BOOL, true},
        {2, "Mask", TB_PARAMETER_USHORT, false},
        {3, "Counter", TB_PARAMETER_UCHAR, false},
        {4, "Time", TB_PARAMETER_ULONG, false},
        {5, "WriteTrigger", TB_PARAMETER_BOOL, false}}},
      {TbDeviceExtension::TYPE_GPIO_PORT, false,
       {{0, "Set", TB_PARAMETER_USHORT, false},
        {1, "Clear", TB_PARAMETER_USHORT, false},
        {2, "Broadcast", TB_PARAMETER_BOOL, false},
        {3, "WriteAction", TB_PARAMETER_LONG, false},
        {4, "OutputState", TB_PARAMETER_USHORT, true},
        {5, "InputState", TB_PARAMETER_USHORT, true}}},
      {TbDeviceExtension::TYPE_GPIO_INTERRUPTS, false,
       {{0, "Input0", TB_PARAMETER_BOOL, false},
        {1, "Input1", TB_PARAMETER_BOOL, false},
        {2, "Input2", TB_PARAMETER_BOOL, false},
        {3, "Input3", TB_PARAMETER_BOOL, false}}},
      {TbDeviceExtension::TYPE_INTER_PACKET_DELAY, false,
       {{0, "Delay", TB_PARAMETER_USHORT, false}}},
  };
  return kFamilies;
}

// Finds the family among the general tables only; the overload with aDecoder puts the decoder
// tables in front. The first match wins, and a type that no family covers gives null.
const Family* FamilyOf(ULONG aType) {
  for (const Family& lFamily : Families()) {
    if (lFamily.mNumbered ? aType >= lFamily.mBase &&
                                aType < lFamily.mBase + TbDeviceExtension::FAMILY_SIZE
                          : aType == lFamily.mBase) {
      return &lFamily;
    }
  }
  return nullptr;
}

// The video decoder modules (SAA 7113 and 7115) use the types 0x10 to 0x7F for the decoder
// blocks of each channel (block base + channel) instead of the rescalers, counters and delayers.
const std::vector<Family>& DecoderFamilies() {
  // The bases lie 0x10 apart and the search takes the first match, so a FAMILY_SIZE above 0x10
  // would let one block claim the types of the next.
  static const std::vector<Family> kFamilies = {
      {0x10, true,
       {{0, "video_source", TB_PARAMETER_UCHAR, false},
        {1, "progressive mode", TB_PARAMETER_BOOL, false},
        {2, "progressive_output_level", TB_PARAMETER_BOOL, false},
        {3, "progressive_ire_black_level", TB_PARAMETER_BOOL, false},
        {4, "automatic_field_detection", TB_PARAMETER_BOOL, false},
        {5, "field_selection", TB_PARAMETER_UCHAR, false},
        {6, "horizontal_time_constant", TB_PARAMETER_UCHAR, false},
        {7, "vertical_noise_reduction", TB_PARAMETER_UCHAR, false},
        {8, "fast_colour_time_constant", TB_PARAMETER_BOOL, false},
        {9, "colour_detection_standard", TB_PARAMETER_UCHAR, false},
        {10, "automatic_chroma_detection", TB_PARAMETER_UCHAR, false},
        {11, "auto input switching mask", TB_PARAMETER_ULONG, false}}},
      {0x20, true,
       {{0, "brightness", TB_PARAMETER_UCHAR, false},
        {1, "contrast", TB_PARAMETER_UCHAR, false},
        {2, "saturation", TB_PARAMETER_UCHAR, false},
        {3, "hue", TB_PARAMETER_UCHAR, false}}},
      {0x30, true,
       {{0, "automatic_gain_control", TB_PARAMETER_BOOL, false},
        {1, "static_gain_control", TB_PARAMETER_BOOL, false},
        {2, "static_gain_control1", TB_PARAMETER_USHORT, false},
        {3, "static_gain_control2", TB_PARAMETER_USHORT, false},
        {4, "automatic_chroma_gain_control", TB_PARAMETER_BOOL, false},
        {5, "chroma_gain", TB_PARAMETER_USHORT, false}}},
      {0x40, true,
       {{0, "luma_filter", TB_PARAMETER_UCHAR, false},
        {1, "chroma_trap_comb_filter_bypass", TB_PARAMETER_BOOL, false},
        {2, "luma_comb_filter", TB_PARAMETER_BOOL, false},
        {3, "chroma_comb_filter", TB_PARAMETER_BOOL, false},
        {4, "large_chroma_luma_bandwidth", TB_PARAMETER_BOOL, false},
        {5, "chroma_luma_bandwidth_adjust", TB_PARAMETER_UCHAR, false},
        {6, "secam_color_killer_level", TB_PARAMETER_UCHAR, false},
        {7, "pal_ntsc_color_killer_level", TB_PARAMETER_UCHAR, false}}},
      {0x50, true,
       {{0, "aperture_factor", TB_PARAMETER_UCHAR, false},
        {1, "aperture_bandpass", TB_PARAMETER_UCHAR, false},
        {2, "prefilter_active", TB_PARAMETER_BOOL, false},
        {3, "chroma_trap_bypass", TB_PARAMETER_BOOL, false},
        {4, "chrominance_bandwidth", TB_PARAMETER_UCHAR, false},
        {5, "automatic_color_killer", TB_PARAMETER_BOOL, false}}},
      {0x60, true,
       {{0, "Vsync", TB_PARAMETER_BOOL, false},
        {1, "vsync_start", TB_PARAMETER_ULONG, false},
        {2, "vsync_stop", TB_PARAMETER_ULONG, false}}},
      {0x70, true,
       {{0, "standard", TB_PARAMETER_UCHAR, true},
        {1, "status1", TB_PARAMETER_BOOL, true},
        {2, "status2", TB_PARAMETER_BOOL, true},
        {3, "status3", TB_PARAMETER_BOOL, true},
        {4, "status4", TB_PARAMETER_BOOL, true},
        {5, "status5", TB_PARAMETER_BOOL, true},
        {6, "status6", TB_PARAMETER_BOOL, true},
        {7, "interlaced", TB_PARAMETER_BOOL, true}}},
  };
  return kFamilies;
}

// Module type 0 is not among these, so the constructor's starting value selects the general tables
// unless the device object supplies another one.
bool IsDecoderModule(UCHAR aModule) { return aModule == 4 || aModule == 8 || aModule == 10; }

// The same type number means different blocks on different modules: 0x10 has the video_source
// table on a decoder module and whatever the general tables hold for it elsewhere. Types outside
// 0x10 to 0x7F, and those that no decoder family covers, fall through to the general tables.
const Family* FamilyOf(ULONG aType, bool aDecoder) {
  if (aDecoder && aType >= 0x10 && aType < 0x80) {
    for (const Family& lFamily : DecoderFamilies()) {
      if (aType >= lFamily.mBase && aType < lFamily.mBase + TbDeviceExtension::FAMILY_SIZE) return &lFamily;
    }
  }
  return FamilyOf(aType);
}

// Accepts a null family, so the result of FamilyOf can be passed on unchecked; an unknown type and
// an unknown identifier both end as null.
const BlockParameter* ParameterOf(const Family* aFamily, ULONG aIdentifier) {
  if (aFamily == nullptr) return nullptr;
  for (const BlockParameter& lParameter : aFamily->mParameters) {
    if (lParameter.mIdentifier == aIdentifier) return &lParameter;
  }
  return nullptr;
}

// The upper limit of the integer types, returned in 64 bits because the ULONG limit of 4294967295
// does not fit into a LONG. TB_PARAMETER_ULONG is handled by the default case. Strings and doubles
// are registered without this function.
LONGLONG MaximumOf(ULONG aType) {
  switch (aType) {
    case TB_PARAMETER_BOOL: return 1;
    case TB_PARAMETER_UCHAR: return 0xFF;
    case TB_PARAMETER_USHORT: return 0xFFFF;
    case TB_PARAMETER_LONG: return 0x7FFFFFFF;
    default: return 0xFFFFFFFFLL;
  }
}

}  // namespace

// Registers the parameters of the type's family with zero or empty values. The block itself is not
// read here, so those values stand until a set or LoadFromDevice replaces them. A null device is
// accepted: the general tables apply, and both transfers then end with TB_RESULT_NOT_FOUND. A type
// without a family gets no parameters.
TbDeviceExtension::TbDeviceExtension(TbDevice* aDevice, ULONG aType)
    : TbParameterRepository("TbDeviceExtension", aType), mDevice(aDevice), mType(aType) {
  if (aDevice != nullptr) {
    UCHAR lModule = 0;
    aDevice->GetParameter(ULONG{TbDevice::ID_MODULE_TYPE}, lModule);
    // Has to be known before the family is looked up. The transfers and the hooks use the same
    // flag later, so they find the table from which the parameters were registered.
    mDecoder = IsDecoderModule(lModule);
  }
  const Family* lFamily = FamilyOf(aType, mDecoder);
  if (lFamily == nullptr) return;
  for (const BlockParameter& lParameter : lFamily->mParameters) {
    // LoadFromDevice registers these when the device first reports them; until then the repository
    // does not have them.
    if (lParameter.mOptional) continue;
    if (lParameter.mType == TB_PARAMETER_STRING) {
      TbParameterRepository::AddParameter(lParameter.mName, lParameter.mType,
                                          lParameter.mIdentifier, TbString());
    } else if (lParameter.mType == TB_PARAMETER_DOUBLE) {
      // The limits only satisfy the ranged registration; in practice they leave a double
      // unrestricted.
      TbParameterRepository::AddParameter(lParameter.mName, lParameter.mType, -1e300, 1e300,
                                          lParameter.mIdentifier, 0.0);
    } else {
      // LONG runs from -2147483648 to 2147483647, the other integer types start at 0. The LL
      // suffix is needed: a plain 0x80000000 is an unsigned 32-bit literal, and its negation is
      // 2147483648 again.
      const LONGLONG lMinimum = lParameter.mType == TB_PARAMETER_LONG ? -0x80000000LL : 0;
      TbParameterRepository::AddParameter(lParameter.mName, lParameter.mType, lMinimum,
                                          MaximumOf(lParameter.mType), lParameter.mIdentifier,
                                          LONGLONG{0});
    }
  }
}

TbDeviceExtension::~TbDeviceExtension() = default;

// No device is at hand here, so this asks the general tables alone; the decoder tables do not
// count.
bool TbDeviceExtension::IsKnownType(ULONG aType) { return FamilyOf(aType) != nullptr; }

// Gives the base for each type of a numbered family and returns an unknown type unchanged, so the
// result does not tell whether the type is known. Like IsKnownType it looks at the general tables
// alone.
ULONG TbDeviceExtension::GetFamily(ULONG aType) {
  const Family* lFamily = FamilyOf(aType);
  return lFamily != nullptr ? lFamily->mBase : aType;
}

// Fetches the whole block with one request and stores each value that the table knows. The first
// value that the repository refuses ends the loop and gives the result; the values before it stay
// stored.
ULONG TbDeviceExtension::LoadFromDevice() {
  if (mDevice == nullptr) {
    return SetErrorInfo("The device has no such extension", TB_RESULT_NOT_FOUND, __FILE__,
                        __LINE__, 0);
  }
  // The request is the block type alone, lowest byte first: type 0x21 goes out as 21 00 00 00.
  UCHAR lRequest[4];
  TbPutLE32(lRequest, mType);
  std::vector<UCHAR> lAnswer;
  ULONG lResult = mDevice->Action(TB_ACTION_BLOCK_LOAD, lRequest, sizeof(lRequest), &lAnswer);
  if (lResult != TB_RESULT_OK) return SetErrorInfo(*mDevice);
  ULONG lType = 0;
  std::vector<tbprotocol::BlockValue> lValues;
  // The type in the answer has to be the one asked for. Identifier 0 exists in every table, so the
  // values of another block would be stored here without notice.
  if (!tbprotocol::ReadBlock(lAnswer.data(), static_cast<ULONG>(lAnswer.size()), lType, lValues) ||
      lType != mType) {
    return SetErrorInfo("Invalid answer from the device", TB_RESULT_DEVICE_ERROR, __FILE__,
                        __LINE__, 0);
  }
  const Family* lFamily = FamilyOf(mType, mDecoder);
  // Keeps the earlier state instead of assuming false, so that a transfer within another one does
  // not lift the outer one's flag. While the flag is set, OnParameterGet and OnParameterSet return
  // at once; otherwise storing or reading values here could start further transfers.
  const bool lPrevious = mTransferring;
  mTransferring = true;
  for (const tbprotocol::BlockValue& lValue : lValues) {
    const BlockParameter* lParameter = ParameterOf(lFamily, lValue.mIdentifier);
    if (lParameter == nullptr) continue;  // a parameter this library does not know
    // HasParameter keeps a second load from registering the parameter again. Once added it stays,
    // even when a later answer no longer carries it.
    if (lParameter->mOptional && !HasParameter(lParameter->mIdentifier)) {
      TbParameterRepository::AddParameter(lParameter->mName, lParameter->mType, LONGLONG{0},
                                          MaximumOf(lParameter->mType), lParameter->mIdentifier,
                                          LONGLONG{0});
    }
    // The kind given in the answer picks the overload, not the type in the table.
    if (lValue.mKind == TB_VALUE_TEXT) {
      lResult = TbParameterRepository::SetParameter(lParameter->mIdentifier,
                                                    TbString(lValue.mText.c_str()), false);
    } else if (lValue.mKind == TB_VALUE_REAL) {
      lResult = TbParameterRepository::SetParameter(lParameter->mIdentifier, lValue.mReal, false);
    } else {
      lResult =
          TbParameterRepository::SetParameter(lParameter->mIdentifier, lValue.mInteger, false);
    }
    // Leaves the loop instead of returning, so that mTransferring is restored below.
    if (lResult != TB_RESULT_OK) break;
  }
  mTransferring = lPrevious;
  return lResult;
}

// Sends the block as a whole: every parameter that is not live goes out, changed or not.
// Parameters that were neither set nor loaded go out with the zeros of the constructor, so load
// the block first when only one value should change.
ULONG TbDeviceExtension::SaveToDevice() {
  if (mDevice == nullptr) {
    return SetErrorInfo("The device has no such extension", TB_RESULT_NOT_FOUND, __FILE__,
                        __LINE__, 0);
  }
  const Family* lFamily = FamilyOf(mType, mDecoder);
  std::vector<tbprotocol::BlockValue> lValues;
  const bool lPrevious = mTransferring;
  mTransferring = true;
  // One branch is a temporary, so the expression yields a copy of the table that lives until the
  // loop ends. An unknown type gives an empty list instead of a null access.
  for (const BlockParameter& lParameter : lFamily != nullptr ? lFamily->mParameters
                                                             : std::vector<BlockParameter>()) {
    // This also passes over the optional parameters, which are all live in the tables and may not
    // be registered at all.
    if (lParameter.mLive) continue;  // the hardware's own values are not written back
    tbprotocol::BlockValue lValue;
    lValue.mIdentifier = static_cast<UCHAR>(lParameter.mIdentifier);
    if (lParameter.mType == TB_PARAMETER_STRING) {
      TbString lText;
      TbParameterRepository::GetParameter(lParameter.mIdentifier, lText);
      lValue.mKind = TB_VALUE_TEXT;
      lValue.mText = lText.c_str_ascii();
    } else if (lParameter.mType == TB_PARAMETER_DOUBLE) {
      lValue.mKind = TB_VALUE_REAL;
      TbParameterRepository::GetParameter(lParameter.mIdentifier, lValue.mReal);
    } else {
      lValue.mKind = TB_VALUE_INTEGER;
      TbParameterRepository::GetParameter(lParameter.mIdentifier, lValue.mInteger);
    }
    lValues.push_back(std::move(lValue));
  }
  mTransferring = lPrevious;
  // One packet is the limit, as the block is not split over several requests.
  std::vector<UCHAR> lPayload(TB_PROTOCOL_MAX_PACKET);
  const ULONG lSize =
      tbprotocol::WriteBlock(lPayload.data(), static_cast<ULONG>(lPayload.size()), mType, lValues);
  // A size of 0 is the sign that the values did not fit; nothing has been sent then.
  if (lSize == 0) {
    return SetErrorInfo("The extension's values do not fit into one request",
                        TB_RESULT_ARGUMENT_TOO_LONG, __FILE__, __LINE__, 0);
  }
  if (mDevice->Action(TB_ACTION_BLOCK_SAVE, lPayload.data(), lSize, nullptr) != TB_RESULT_OK) {
    return SetErrorInfo(*mDevice);
  }
  return TB_RESULT_OK;
}

// Reading a live parameter reloads the whole block first, so that the repository holds the current
// value. The load stores each known value of the answer: reading a counter's CurrentValue also
// replaces the local CompareValue with the reported one. Other parameters are read without
// contacting the device.
ULONG TbDeviceExtension::OnParameterGet(ULONG, ULONG aIdentifier, const TbString&) {
  // The transfers use the repository themselves; without this check a load could start another
  // load.
  if (mTransferring || mDevice == nullptr) return TB_RESULT_OK;
  const BlockParameter* lParameter = ParameterOf(FamilyOf(mType, mDecoder), aIdentifier);
  if (lParameter == nullptr || !lParameter->mLive) return TB_RESULT_OK;
  return LoadFromDevice();
}

// A set normally changes the local value only, and the device sees it with the next SaveToDevice.
// The exception is WriteAction of the GPIO port, identifier 3 in its table.
ULONG TbDeviceExtension::OnParameterSet(ULONG, ULONG aIdentifier, const TbString&,
                                        bool aNotifyOnly, const TbString&, LONGLONG aValue,
                                        double) {
  if (mTransferring || aNotifyOnly || mDevice == nullptr) return TB_RESULT_OK;
  // The GPIO port's write action drives the outputs at once.
  if (mType == TYPE_GPIO_PORT && aIdentifier == 3) {
    // SaveToDevice takes its values from the repository, so the new one has to be stored before it
    // runs. The flag keeps this inner set from entering the same branch again. The save sends Set,
    // Clear and Broadcast along with the action, so these have to be set beforehand.
    const bool lPrevious = mTransferring;
    mTransferring = true;
    TbParameterRepository::SetParameter(ULONG{3}, static_cast<LONG>(aValue), false);
    mTransferring = lPrevious;
    return SaveToDevice();
  }
  return TB_RESULT_OK;
}
