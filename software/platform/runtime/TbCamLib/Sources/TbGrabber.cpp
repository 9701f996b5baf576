// The grabber over one TbDevice: connection, the standard parameters and their transfer to the
// device's grabber module registers, XML, extensions, performance monitors and camera links.
// The image acquisition operations are in TbGrabberAcquisition.cpp.
#include "TbGrabber.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "TbCameraInterface.h"
#include "TbChannel.h"
#include "TbDevice.h"
#include "TbGrabberData.h"
#include "TbGrabberExtension.h"
#include "TbGrabberRegisters.h"
#include "TbParameterAccess.h"
#include "TbPerfMonitor.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

const char* const ELEMENT_GRABBER = "grabber";

struct TbGrabberParameter {
  const char* mName;
  ULONG mIdentifier;
  ULONG mType;
  // The limits are 64 bits wide so that one table can hold both the signed minimum -0x80000000 and
  // the unsigned maximum 0xFFFFFFFF.
  LONGLONG mMinimum;
  LONGLONG mMaximum;
  LONGLONG mDefault;
};

// The standard parameters every grabber carries; the per-channel ones follow per channel.
const TbGrabberParameter STANDARD[] = {
    {"SizeX", TB_GRABBER_SIZE_X, TB_PARAMETER_ULONG, 1, TbGrabber::SIZE_X_MAX, 640},
    {"SizeY", TB_GRABBER_SIZE_Y, TB_PARAMETER_ULONG, 1, TbGrabber::SIZE_Y_MAX, 480},
    {"UndefinedSizeX", TB_GRABBER_UNDEFINED_SIZE_X, TB_PARAMETER_BOOL, 0, 1, 0},
    {"UndefinedSizeY", TB_GRABBER_UNDEFINED_SIZE_Y, TB_PARAMETER_BOOL, 0, 1, 0},
    {"OffsetX", TB_GRABBER_OFFSET_X, TB_PARAMETER_ULONG, 0, TbGrabber::SIZE_X_MAX, 0},
    {"OffsetY", TB_GRABBER_OFFSET_Y, TB_PARAMETER_ULONG, 0, TbGrabber::SIZE_Y_MAX, 0},
    {"DecimationX", TB_GRABBER_DECIMATION_X, TB_PARAMETER_USHORT, 1, 256, 1},
    {"DecimationY", TB_GRABBER_DECIMATION_Y, TB_PARAMETER_USHORT, 1, 256, 1},
    {"DecimationBlockX", TB_GRABBER_DECIMATION_BLOCK_X, TB_PARAMETER_USHORT, 1, 256, 1},
    {"DecimationBlockY", TB_GRABBER_DECIMATION_BLOCK_Y, TB_PARAMETER_USHORT, 1, 256, 1},
    {"PixelDepth", TB_GRABBER_PIXEL_DEPTH, TB_PARAMETER_USHORT, 8, 64, 8},
    {"TapQuantity", TB_GRABBER_TAP_QUANTITY, TB_PARAMETER_USHORT, 1, 16, 1},
    {"RGBEnabled", TB_GRABBER_RGB_ENABLED, TB_PARAMETER_BOOL, 0, 1, 0},
    {"LineScan", TB_GRABBER_LINE_SCAN, TB_PARAMETER_BOOL, 0, 1, 0},
    {"Interlaced", TB_GRABBER_INTERLACED, TB_PARAMETER_BOOL, 0, 1, 0},
    {"Normalized", TB_GRABBER_NORMALIZED, TB_PARAMETER_BOOL, 0, 1, 0},
    {"Packed", TB_GRABBER_PACKED, TB_PARAMETER_BOOL, 0, 1, 0},
    {"InterlacedFieldMode", TB_GRABBER_INTERLACED_FIELD_MODE, TB_PARAMETER_UCHAR, 0, 2, 0},
    {"ImageSequenceInData", TB_GRABBER_IMAGE_SEQUENCE_IN_DATA, TB_PARAMETER_BOOL, 0, 1, 0},
    {"WaterLevel", TB_GRABBER_WATER_LEVEL, TB_PARAMETER_UCHAR, 0, 255, 0},
    {"BadImagePassthrough", TB_GRABBER_BAD_IMAGE_PASSTHROUGH, TB_PARAMETER_BOOL, 0, 1, 0},
    {"IgnoreMissingPackets", TB_GRABBER_IGNORE_MISSING_PACKETS, TB_PARAMETER_BOOL, 0, 1, 0},
    {"Parameter22", TB_GRABBER_PARAMETER_22, TB_PARAMETER_INT, -0x80000000LL, 0x7FFFFFFF, 0},
    {"PixelShifting", TB_GRABBER_PIXEL_SHIFTING, TB_PARAMETER_UCHAR, 0, 15, 0},
    {"PixelInversion", TB_GRABBER_PIXEL_INVERSION, TB_PARAMETER_BOOL, 0, 1, 0},
    {"PortMapping", TB_GRABBER_PORT_MAPPING, TB_PARAMETER_INT, 0, 0x7FFFFFFFFFFFFFFFLL, 0},
    {"ImageSize", TB_GRABBER_IMAGE_SIZE, TB_PARAMETER_ULONG, 0, 0xFFFFFFFFLL, 640 * 480},
    {"ChannelCount", TB_GRABBER_CHANNEL_COUNT, TB_PARAMETER_ULONG, 1, 16, 1},
    {"VideoChannels", TB_GRABBER_VIDEO_CHANNELS, TB_PARAMETER_BOOL, 0, 1, 0},
    {"MaximumPendingResends", TB_GRABBER_MAXIMUM_PENDING_RESENDS, TB_PARAMETER_ULONG, 0, 15, 0},
    {"Parameter36", TB_GRABBER_PARAMETER_36, TB_PARAMETER_BOOL, 0, 1, 0},
    {"Parameter37", TB_GRABBER_PARAMETER_37, TB_PARAMETER_BOOL, 0, 1, 0},
    {"Parameter38", TB_GRABBER_PARAMETER_38, TB_PARAMETER_BOOL, 0, 1, 0},
    {"Parameter39", TB_GRABBER_PARAMETER_39, TB_PARAMETER_LONG, -0x80000000LL, 0x7FFFFFFF, 0},
    {"Parameter40", TB_GRABBER_PARAMETER_40, TB_PARAMETER_LONG, -0x80000000LL, 0x7FFFFFFF, 0},
    {"Parameter41", TB_GRABBER_PARAMETER_41, TB_PARAMETER_LONG, -0x80000000LL, 0x7FFFFFFF, 0},
    {"Parameter42", TB_GRABBER_PARAMETER_42, TB_PARAMETER_LONG, -0x80000000LL, 0x7FFFFFFF, 0},
};

// Rounds up to whole bytes: 8 bits take 1 byte, 10 and 12 bits take 2, and 24 bits take 3.
ULONG BytesPerPixel(ULONG aBits) { return (aBits + 7) / 8; }

// The format flags of register 0x54 and the grabber parameters they carry.
struct TbFormatFlag {
  // SaveConfig sets this bit when the parameter is non-zero and LoadConfig tests the same bit, so
  // an entry added to the table works in both directions.
  ULONG mBit;
  ULONG mIdentifier;
};
const TbFormatFlag FORMAT_FLAGS[] = {
    {TB_FORMAT_NORMALIZED, TB_GRABBER_NORMALIZED},
    {TB_FORMAT_PACKED, TB_GRABBER_PACKED},
    {TB_FORMAT_RGB, TB_GRABBER_RGB_ENABLED},
    {TB_FORMAT_INTERLACED, TB_GRABBER_INTERLACED},
    {TB_FORMAT_LINE_SCAN, TB_GRABBER_LINE_SCAN},
    {TB_FORMAT_PIXEL_INVERSION, TB_GRABBER_PIXEL_INVERSION},
};

// Packs two 16-bit values into one register word, the first in the low half: Pair(2, 4) is
// 0x00040002. Higher bits of either value are cut off. LoadConfig takes the halves apart again.
ULONG Pair(ULONG aLow, ULONG aHigh) { return (aLow & 0xFFFF) | ((aHigh & 0xFFFF) << 16); }

}  // namespace

TbGrabber::TbGrabber(bool aOwnDevice, ULONG aFlags)
    : TbPersistentRepository("Grabber", 0), mData(new TbGrabberData) {
  (void)aOwnDevice;
  mData->mFlags = aFlags;
  mData->mOwnedDevice = std::make_unique<TbDevice>();
  // All device access goes through mDevice. mOwnedDevice is set only while the grabber holds a
  // device of its own.
  mData->mDevice = mData->mOwnedDevice.get();
  for (const TbGrabberParameter& lParameter : STANDARD) {
    AddParameter(lParameter.mName, lParameter.mType, lParameter.mMinimum, lParameter.mMaximum,
                 lParameter.mIdentifier, lParameter.mDefault);
  }
  // Channel 0 gets its parameters at once, so they can be set before a device is connected.
  // Further channels follow in RegisterConditionalParameters.
  AddChannelParameters(0);
}

// The delegated constructor makes a device first, which is dropped here in favour of the caller's.
// With mOwnedDevice empty, the destructor neither disconnects nor deletes that device, so it has
// to outlive the grabber.
TbGrabber::TbGrabber(TbDevice& aDevice, bool aOwnDevice, ULONG aFlags) : TbGrabber(aOwnDevice, aFlags) {
  mData->mOwnedDevice.reset();
  mData->mDevice = &aDevice;
}

TbGrabber::~TbGrabber() {
  // Acquisition has to end while the device and mData still exist, so this comes before the
  // disconnect and the delete.
  StopAll();
  if (mData->mOwnedDevice != nullptr && mData->mOwnedDevice->IsConnected()) {
    mData->mOwnedDevice->Disconnect();
  }
  delete mData;
}

// Adds one set of parameters for a channel, with the number appended to each name and added to
// each base identifier. Channel 2 gets "FrameSkip2" under TB_GRABBER_FRAME_SKIP + 2. Connecting
// can add channels 0 to 15, so the base identifiers must lie at least 16 apart.
void TbGrabber::AddChannelParameters(ULONG aChannel) {
  const std::string lSuffix = std::to_string(aChannel);
  const auto lAdd = [&](const char* aName, ULONG aBase, ULONG aType, LONGLONG aMaximum) {
    // Connect calls this again for channels that already have their parameters; skipping them
    // keeps the values set earlier.
    if (HasParameter(aBase + aChannel)) return;
    AddParameter((std::string(aName) + lSuffix).c_str(), aType, LONGLONG{0}, aMaximum,
                 aBase + aChannel, LONGLONG{0});
  };
  lAdd("ForceSingleShot", TB_GRABBER_FORCE_SINGLE_SHOT, TB_PARAMETER_BOOL, 1);
  lAdd("FrameSkip", TB_GRABBER_FRAME_SKIP, TB_PARAMETER_USHORT, 0xFFFF);
  lAdd("GPIOTrigger", TB_GRABBER_GPIO_TRIGGER, TB_PARAMETER_BOOL, 1);
  lAdd("AutoInternalRetrigger", TB_GRABBER_AUTO_INTERNAL_RETRIGGER, TB_PARAMETER_BOOL, 1);
  lAdd("PipeCount", TB_GRABBER_PIPE_COUNT, TB_PARAMETER_ULONG, 256);
}

ULONG TbGrabber::SaveToXML(TbXMLDocument& aDocument) const { return InternalSave(aDocument); }

ULONG TbGrabber::LoadFromXML(TbXMLDocument& aDocument) { return InternalLoad(aDocument); }

ULONG TbGrabber::InternalSave(TbXMLDocument& aDocument) const {
  // One element per grabber: an earlier save's element goes first.
  while (aDocument.GotoElement(ELEMENT_GRABBER) == TB_RESULT_OK) {
    if (aDocument.DeleteElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  }
  if (aDocument.CreateElement(ELEMENT_GRABBER) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  ULONG lResult = SaveParametersToXML(aDocument);
  // The cursor goes back to the parent even after a failed save, so the caller continues where it
  // was. The save's own error takes precedence over one from this step.
  if (aDocument.GotoParentElement() != TB_RESULT_OK && lResult == TB_RESULT_OK) {
    lResult = SetErrorInfo(aDocument);
  }
  return lResult;
}

ULONG TbGrabber::InternalLoad(TbXMLDocument& aDocument) {
  // A document without the element is an error and leaves the parameters as they were.
  if (aDocument.GotoElement(ELEMENT_GRABBER) != TB_RESULT_OK) {
    return SetErrorInfo("No grabber settings in XML", TB_RESULT_CORRUPTED_FILE, __FILE__, __LINE__, 0);
  }
  ULONG lResult = LoadParametersFromXML(aDocument);
  if (aDocument.GotoParentElement() != TB_RESULT_OK && lResult == TB_RESULT_OK) {
    lResult = SetErrorInfo(aDocument);
  }
  return lResult;
}

ULONG TbGrabber::LinkTo(TbCameraInterface& aCamera) {
  // The list holds plain pointers and no ownership, so a camera has to unlink itself before it is
  // destroyed. Linking twice keeps one entry, so a single UnlinkFrom is enough.
  if (!IsLinkedTo(aCamera)) mData->mCameras.push_back(&aCamera);
  return TB_RESULT_OK;
}

ULONG TbGrabber::UnlinkFrom(const TbCameraInterface& aCamera) {
  auto& lCameras = mData->mCameras;
  const auto lAt = std::find(lCameras.begin(), lCameras.end(), &aCamera);
  if (lAt == lCameras.end()) {
    return SetErrorInfo("Camera is not linked to the grabber", TB_RESULT_NOT_FOUND, __FILE__, __LINE__, 0);
  }
  lCameras.erase(lAt);
  return TB_RESULT_OK;
}

bool TbGrabber::IsLinkedTo(const TbCameraInterface& aCamera) const {
  const auto& lCameras = mData->mCameras;
  return std::find(lCameras.begin(), lCameras.end(), &aCamera) != lCameras.end();
}

ULONG TbGrabber::GetExtension(TbGrabberExtension& aExtension) {
  if (!IsConnected()) return SetErrorInfo("Grabber is not connected", TB_RESULT_NOT_CONNECTED, __FILE__, __LINE__, 0);
  if (!GetDevice().HasExtension(aExtension.GetType())) {
    return SetErrorInfo("The device has no such extension", TB_RESULT_NOT_FOUND, __FILE__, __LINE__, 0);
  }
  TbDeviceExtension& lBlock = GetDevice().GetExtension(aExtension.GetType());
  // The block is read from the device first, so the caller's extension gets the present register
  // values and not those copied at connection.
  if (lBlock.LoadFromDevice() != TB_RESULT_OK) return SetErrorInfo(lBlock);
  const ULONG lResult = aExtension.CopyFrom(lBlock);
  return lResult == TB_RESULT_OK ? lResult : SetErrorInfo(aExtension);
}

ULONG TbGrabber::SetExtension(const TbGrabberExtension& aExtension) {
  if (!IsConnected()) return SetErrorInfo("Grabber is not connected", TB_RESULT_NOT_CONNECTED, __FILE__, __LINE__, 0);
  if (!GetDevice().HasExtension(aExtension.GetType())) {
    return SetErrorInfo("The device has no such extension", TB_RESULT_NOT_FOUND, __FILE__, __LINE__, 0);
  }
  TbDeviceExtension& lBlock = GetDevice().GetExtension(aExtension.GetType());
  // The values pass through the device's block: they are copied into it first and then written
  // out. A failure is reported from the object in which it happened.
  if (aExtension.CopyTo(lBlock) != TB_RESULT_OK) return SetErrorInfo(aExtension);
  if (lBlock.SaveToDevice() != TB_RESULT_OK) return SetErrorInfo(lBlock);
  return TB_RESULT_OK;
}

ULONG TbGrabber::GetExtensionCount() const { return static_cast<ULONG>(mData->mExtensions.size()); }

// The grabber keeps ownership. The pointer is valid only until the next Disconnect or Connect,
// since both clear the list.
TbGrabberExtension* TbGrabber::GetExtensionByIndex(ULONG aIndex) const {
  return aIndex < mData->mExtensions.size() ? mData->mExtensions[aIndex].get() : nullptr;
}

bool TbGrabber::HasExtension(ULONG aType) const {
  for (const auto& lExtension : mData->mExtensions) {
    if (lExtension->GetType() == aType) return true;
  }
  return false;
}

// Returns the grabber's own copy, made at connection; unlike the overload that takes an extension,
// it does not read the device. Call HasExtension first to tell a real extension from an empty one.
TbGrabberExtension& TbGrabber::GetExtension(ULONG aType) const {
  for (const auto& lExtension : mData->mExtensions) {
    if (lExtension->GetType() == aType) return *lExtension;
  }
  // A type the device lacks: an empty stand-in, kept until the grabber ends.
  std::unique_ptr<TbGrabberExtension>& lMissing = mData->mMissingExtensions[aType];
  // One object is made per missing type and then reused. It lives outside mExtensions, so
  // HasExtension and the counts still treat the type as absent.
  if (lMissing == nullptr) {
    lMissing = std::make_unique<TbGrabberExtension>(aType);
    lMissing->SetGrabber(const_cast<TbGrabber*>(this));
  }
  return *lMissing;
}

ULONG TbGrabber::GetExtensionCountByType(ULONG aBase) const {
  // Counts consecutive types from the base and stops at the first gap: with base, base + 1 and
  // base + 3 present the result is 2.
  ULONG lCount = 0;
  while (lCount < TbDeviceExtension::FAMILY_SIZE && HasExtension(aBase + lCount)) ++lCount;
  return lCount;
}

// Sends the grabber's parameters to the device's registers, the reverse of LoadConfig. A register
// added here needs its counterpart there.
ULONG TbGrabber::SaveConfig() {
  if (!IsConnected()) return SetErrorInfo("Grabber is not connected", TB_RESULT_NOT_CONNECTED, __FILE__, __LINE__, 0);
  const auto lValue = [&](ULONG aIdentifier) { return TbGetParameterValue(*this, aIdentifier); };
  const ULONG lSizeX = lValue(TB_GRABBER_SIZE_X);
  const ULONG lSizeY = lValue(TB_GRABBER_SIZE_Y);
  const ULONG lBytes = BytesPerPixel(lValue(TB_GRABBER_PIXEL_DEPTH));
  // The size uses whole bytes per pixel: 640 by 480 at 12 bits is 640 * 480 * 2 = 614400.
  const ULONG lImageSize = lSizeX * lSizeY * lBytes;
  ULONG lFormat = 0;
  for (const TbFormatFlag& lFlag : FORMAT_FLAGS) {
    if (lValue(lFlag.mIdentifier) != 0) lFormat |= lFlag.mBit;
  }
  // Pairs of register and value, written one by one in this order.
  const ULONG lValues[][2] = {
      {TB_REGISTER_IMAGE_SIZE, lImageSize},
      {TB_REGISTER_WIDTH, lSizeX & 0xFFFF},
      {TB_REGISTER_HEIGHT, lSizeY & 0xFFFF},
      {TB_REGISTER_DEPTH, TbDepthCode(lBytes)},
      {TB_REGISTER_OFFSET_X, lValue(TB_GRABBER_OFFSET_X)},
      {TB_REGISTER_OFFSET_Y, lValue(TB_GRABBER_OFFSET_Y)},
      {TB_REGISTER_DECIMATION, Pair(lValue(TB_GRABBER_DECIMATION_X), lValue(TB_GRABBER_DECIMATION_Y))},
      {TB_REGISTER_DECIMATION_BLOCK,
       Pair(lValue(TB_GRABBER_DECIMATION_BLOCK_X), lValue(TB_GRABBER_DECIMATION_BLOCK_Y))},
      {TB_REGISTER_TAPS, lValue(TB_GRABBER_TAP_QUANTITY)},
      {TB_REGISTER_FORMAT, lFormat},
      {TB_REGISTER_PIXEL_SHIFT, lValue(TB_GRABBER_PIXEL_SHIFTING)},
  };
  for (const auto& lRegister : lValues) {
    if (GetDevice().WriteRegister(lRegister[0], lRegister[1]) != TB_RESULT_OK) {
      // Stops at the first failed write. Registers written before it keep their new values, and
      // the image size parameter is not updated.
      return SetErrorInfo(GetDevice());
    }
  }
  return SetParameter(TB_GRABBER_IMAGE_SIZE, lImageSize, false);
}

ULONG TbGrabber::LoadConfig() {
  if (!IsConnected()) return SetErrorInfo("Grabber is not connected", TB_RESULT_NOT_CONNECTED, __FILE__, __LINE__, 0);
  ULONG lGeometry[4] = {};
  // Filled by position from consecutive registers: offset X, offset Y, decimation, decimation
  // block, taps, format and pixel shift. The geometry array holds image size, width, height and
  // depth code. The indices below depend on this order.
  ULONG lTaking[7] = {};
  if (GetDevice().ReadRegisters(TB_REGISTER_IMAGE_SIZE, lGeometry, 4) != TB_RESULT_OK ||
      GetDevice().ReadRegisters(TB_REGISTER_OFFSET_X, lTaking, 7) != TB_RESULT_OK) {
    return SetErrorInfo(GetDevice());
  }
  const ULONG lChannels = std::max<ULONG>(1, GetDevice().GetChannelCount());
  // A device that reports no geometry keeps the grabber's values; one that never had the
  // registers from 0x40 written (decimation 0) keeps the grabber's way of taking pixels.
  ULONG lResult = TB_RESULT_OK;
  // After the first failure the remaining calls do nothing, so the result is that of the first
  // parameter that was refused.
  const auto lSet = [&](ULONG aIdentifier, auto aValue) {
    if (lResult == TB_RESULT_OK) lResult = SetParameter(aIdentifier, aValue, false);
  };
  if (lGeometry[1] != 0 && lGeometry[2] != 0) {
    lSet(TB_GRABBER_SIZE_X, lGeometry[1]);
    lSet(TB_GRABBER_SIZE_Y, lGeometry[2]);
    // The register describes whole bytes, so the depth that comes back is a multiple of 8 even if
    // a value such as 10 or 12 was saved.
    lSet(TB_GRABBER_PIXEL_DEPTH, static_cast<USHORT>(8 * TbBytesOfDepthCode(lGeometry[3])));
    // Comes last in this group, because OnParameterSet recalculates the image size when a
    // dimension or the depth is set and would replace the device's own figure.
    lSet(TB_GRABBER_IMAGE_SIZE, lGeometry[0]);
  }
  // X is in the low half and Y in the high half: 0x00020001 means decimation 1 in X and 2 in Y.
  // Zero in either half skips the whole group, including offsets, taps and format.
  const ULONG lDecimation = lTaking[2];
  if ((lDecimation & 0xFFFF) != 0 && (lDecimation >> 16) != 0) {
    lSet(TB_GRABBER_OFFSET_X, lTaking[0]);
    lSet(TB_GRABBER_OFFSET_Y, lTaking[1]);
    lSet(TB_GRABBER_DECIMATION_X, static_cast<USHORT>(lDecimation & 0xFFFF));
    lSet(TB_GRABBER_DECIMATION_Y, static_cast<USHORT>(lDecimation >> 16));
    lSet(TB_GRABBER_DECIMATION_BLOCK_X, static_cast<USHORT>(lTaking[3] & 0xFFFF));
    lSet(TB_GRABBER_DECIMATION_BLOCK_Y, static_cast<USHORT>(lTaking[3] >> 16));
    lSet(TB_GRABBER_TAP_QUANTITY, static_cast<USHORT>(lTaking[4]));
    for (const TbFormatFlag& lFlag : FORMAT_FLAGS) lSet(lFlag.mIdentifier, (lTaking[5] & lFlag.mBit) != 0);
    lSet(TB_GRABBER_PIXEL_SHIFTING, static_cast<UCHAR>(lTaking[6]));
  }
  // Set whether or not the device reported geometry or decimation, as the count comes from the
  // device object and not from these registers.
  lSet(TB_GRABBER_CHANNEL_COUNT, lChannels);
  return lResult;
}

TbDevice& TbGrabber::GetDevice() const { return *mData->mDevice; }

TbPerfMonitor& TbGrabber::GetPerformanceMonitor(const TbChannel& aChannel) const {
  // Guards the lookup and the creation only; the monitor is used after the lock is released. It is
  // held by pointer, so its address stays the same when monitors for other channels are added.
  std::lock_guard lGuard(mData->mLock);
  std::unique_ptr<TbPerfMonitor>& lMonitor = mData->mMonitors[aChannel.GetID()];
  if (lMonitor == nullptr) lMonitor = std::make_unique<TbPerfMonitor>();
  return *lMonitor;
}

ULONG TbGrabber::Connect(const TbConfig& aConfig, ULONG aFlags) {
  if (IsConnected()) return SetErrorInfo("Grabber is already connected", TB_RESULT_STATE_ERROR, __FILE__, __LINE__, 0);
  // The low flags are the device's.
  if (GetDevice().Connect(aConfig, aFlags & 0x00FFFFFFu & ~FLAG_REUSE_SETTINGS) != TB_RESULT_OK) {
    return SetErrorInfo(GetDevice());
  }
  // Has to follow the device's connection, because the channel count and the extensions are read
  // from it. If this or the next step fails, the device is still connected, and the caller must
  // Disconnect before trying again.
  ULONG lResult = RegisterConditionalParameters();
  if (lResult == TB_RESULT_OK) {
    // With FLAG_REUSE_SETTINGS the grabber's values are written to the device; without it the
    // device's values replace the grabber's.
    lResult = (aFlags & FLAG_REUSE_SETTINGS) != 0 ? SaveConfig() : LoadConfig();
  }
  return lResult;
}

ULONG TbGrabber::RegisterConditionalParameters() {
  // Keeps the count between 1 and 16: a reported 0 becomes 1, and 20 becomes 16.
  const ULONG lChannels = std::min<ULONG>(16, std::max<ULONG>(1, GetDevice().GetChannelCount()));
  for (ULONG lChannel = 0; lChannel < lChannels; ++lChannel) AddChannelParameters(lChannel);
  // The list is rebuilt for each connection; entries left from an earlier one would otherwise
  // appear twice or belong to another device.
  mData->mExtensions.clear();
  const ULONG lCount = GetDevice().GetExtensionCount();
  for (ULONG lIndex = 0; lIndex < lCount; ++lIndex) {
    TbDeviceExtension& lBlock = GetDevice().GetExtensionByIndex(lIndex);
    auto lExtension = std::make_unique<TbGrabberExtension>(lBlock.GetType());
    lExtension->SetGrabber(this);
    // An extension joins the list only after its values were copied. On a failure, those added
    // before it stay in the list.
    if (lExtension->CopyFrom(lBlock) != TB_RESULT_OK) return SetErrorInfo(*lExtension);
    mData->mExtensions.push_back(std::move(lExtension));
  }
  return TB_RESULT_OK;
}

ULONG TbGrabber::Disconnect() {
  if (!IsConnected()) return SetErrorInfo("Grabber is not connected", TB_RESULT_NOT_CONNECTED, __FILE__, __LINE__, 0);
  // Acquisition stops while the device can still be reached. The extensions are dropped next, so
  // they are gone even if the device then fails to disconnect.
  StopAll();
  mData->mExtensions.clear();
  if (GetDevice().Disconnect() != TB_RESULT_OK) return SetErrorInfo(GetDevice());
  return TB_RESULT_OK;
}

bool TbGrabber::IsConnected() const { return GetDevice().IsConnected(); }

// True only if the transmission mode is 1 and the device is not the multicast master. The camera's
// OnApply relies on this to leave the settings unsent.
bool TbGrabber::IsMulticastSlave() const {
  return TbGetParameterValue(GetDevice(), TbDevice::ID_TRANSMISSION_MODE) == 1 &&
         TbGetParameterValue(GetDevice(), TbDevice::ID_MULTICAST_MASTER) == 0;
}

ULONG TbGrabber::OnParameterSet(ULONG aIndex, ULONG aIdentifier, const TbString& aName,
                                bool aNotifyOnly, const TbString& aValueText, LONGLONG aValue,
                                double aRealValue) {
  const ULONG lResult = TbPersistentRepository::OnParameterSet(aIndex, aIdentifier, aName, aNotifyOnly,
                                                               aValueText, aValue, aRealValue);
  // A refused value or a pure notification must not change the image size.
  if (lResult != TB_RESULT_OK || aNotifyOnly) return lResult;
  // The image size follows the geometry and the depth.
  if (aIdentifier == TB_GRABBER_SIZE_X || aIdentifier == TB_GRABBER_SIZE_Y ||
      aIdentifier == TB_GRABBER_PIXEL_DEPTH) {
    ULONG lSizeX = TbGetParameterValue(*this, TB_GRABBER_SIZE_X);
    ULONG lSizeY = TbGetParameterValue(*this, TB_GRABBER_SIZE_Y);
    ULONG lBits = TbGetParameterValue(*this, TB_GRABBER_PIXEL_DEPTH);
    // The new value comes from the argument, so the result does not depend on whether the
    // repository already holds it at this point.
    if (aIdentifier == TB_GRABBER_SIZE_X) lSizeX = static_cast<ULONG>(aValue);
    if (aIdentifier == TB_GRABBER_SIZE_Y) lSizeY = static_cast<ULONG>(aValue);
    if (aIdentifier == TB_GRABBER_PIXEL_DEPTH) lBits = static_cast<ULONG>(aValue);
    // Changing the width from 640 to 800 with height 480 and 12 bits gives 800 * 480 * 2 = 768000.
    // Setting the image size may enter this method again, but its identifier is none of the three
    // above, so the recursion ends there.
    SetParameter(TB_GRABBER_IMAGE_SIZE, lSizeX * lSizeY * BytesPerPixel(lBits), false);
  }
  return TB_RESULT_OK;
}
