/*
 * Gives Camera Link cameras a TbBaslerCam on the grabber's device and, through it, identity texts,
 * reset and the transfer of gains and offsets. The command object does not exist after
 * construction: OpenCommandObject has to succeed before the channel methods may be used. Identity
 * and reset check for it themselves and answer with a result code.
 */
#include "TbBaslerSerialCamera.h"

#include "TbBaslerCam.h"
#include "TbGrabber.h"
#include "TbResultCodes.h"
#include "Win32Error.h"

namespace {

// Eight data bits, no parity and one stop bit at 9600 baud.
constexpr const char* PORT_SETTINGS = "8N1-9600";

}  // namespace

TbBaslerSerialCamera::TbBaslerSerialCamera(TbGrabber* aGrabber, const TbCameraLimits& aLimits)
    : TbCameraLink(aGrabber, aLimits, true, true, 1, false, false, false, false, false, false, false, false, false,
                   false, false, false, 0, false, 0, false),
      mBaslerCam(nullptr) {}

// This object owns the command object.
TbBaslerSerialCamera::~TbBaslerSerialCamera() {
  delete mBaslerCam;
  mBaslerCam = nullptr;
}

bool TbBaslerSerialCamera::OpenCommandObject() {
  mBaslerCam = new (__FILE__, __LINE__) TbBaslerCam(GetGrabber().GetDevice(), TbString(PORT_SETTINGS));
  if (mBaslerCam != nullptr) return true;
  SetErrorInfo("Not enough Memory", TB_RESULT_NOT_ENOUGH_MEMORY, __FILE__, __LINE__, GetLastError());
  return false;
}

// The slave check comes first, so a multicast slave reports a state error whether or not it has a
// command object.
ULONG TbBaslerSerialCamera::ReadIdentity(UCHAR aCommandID, TbString& aText) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_STATE_ERROR;
  if (mBaslerCam == nullptr) return TB_RESULT_NOT_ENOUGH_MEMORY;
  return mBaslerCam->ReadString(aCommandID, aText);
}

ULONG TbBaslerSerialCamera::GetVendor(TbString& aVendor) const {
  return ReadIdentity(TbBaslerCam::ID_VENDOR, aVendor);
}
ULONG TbBaslerSerialCamera::GetCameraModel(TbString& aModel) const {
  return ReadIdentity(TbBaslerCam::ID_MODEL, aModel);
}
ULONG TbBaslerSerialCamera::GetProductID(TbString& aProductID) const {
  return ReadIdentity(TbBaslerCam::ID_PRODUCT_ID, aProductID);
}
ULONG TbBaslerSerialCamera::GetSerialNumber(TbString& aSerialNumber) const {
  return ReadIdentity(TbBaslerCam::ID_SERIAL_NUMBER, aSerialNumber);
}

ULONG TbBaslerSerialCamera::ResetCamera() {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_STATE_ERROR;
  if (mBaslerCam == nullptr) return TB_RESULT_NOT_ENOUGH_MEMORY;
  return mBaslerCam->ResetCamera();
}

// Needs mBaslerCam to be set. Channels count from 1 but the register table from 0. A register that
// cannot be read leaves its setting as it was, and a gain below aMinimumGain is raised to it: 4
// with a minimum of 10 is set as 10.
void TbBaslerSerialCamera::ReadChannels(const TbChannelRegisters* aChannels, USHORT aCount, LONG aMinimumGain) {
  USHORT lValue = 0;
  for (USHORT lChannel = 1; lChannel <= aCount; ++lChannel) {
    if (mBaslerCam->ReadUShort(aChannels[lChannel - 1].mGain, lValue) == TB_RESULT_OK) {
      SetGain(lChannel, lValue < aMinimumGain ? aMinimumGain : lValue);
    }
  }
  for (USHORT lChannel = 1; lChannel <= aCount; ++lChannel) {
    if (mBaslerCam->ReadUShort(aChannels[lChannel - 1].mOffset, lValue) == TB_RESULT_OK) SetOffset(lChannel, lValue);
  }
}

// Also needs mBaslerCam. The first failure ends the transfer, and channels already written keep
// their new values.
ULONG TbBaslerSerialCamera::WriteChannels(const TbChannelRegisters* aChannels, USHORT aCount) const {
  ULONG lResult = TB_RESULT_OK;
  for (USHORT lChannel = 1; lChannel <= aCount; ++lChannel) {
    USHORT lGain = 0;
    if ((lResult = GetGain(lChannel, lGain)) != TB_RESULT_OK) return lResult;
    if ((lResult = mBaslerCam->WriteUShort(aChannels[lChannel - 1].mGain, lGain)) != TB_RESULT_OK) return lResult;
  }
  for (USHORT lChannel = 1; lChannel <= aCount; ++lChannel) {
    SHORT lOffset = 0;
    if ((lResult = GetOffset(lChannel, lOffset)) != TB_RESULT_OK) return lResult;
    // The cast keeps the bit pattern, so an offset of -1 goes out as 0xFFFF.
    if ((lResult = mBaslerCam->WriteUShort(aChannels[lChannel - 1].mOffset, static_cast<USHORT>(lOffset))) !=
        TB_RESULT_OK) {
      return lResult;
    }
  }
  return TB_RESULT_OK;
}
