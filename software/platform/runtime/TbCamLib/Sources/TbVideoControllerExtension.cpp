/*
 * Transfers one byte between the host and a video controller register through the grabber's
 * device. The setters only store the address, data and direction; Save then performs the write and
 * Load the read, so both depend on what was set before. GetData returns the stored byte, which is
 * the register's content only after a successful Load.
 */
#include "TbVideoControllerExtension.h"

#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbGrabberRegisters.h"
#include "TbResultCodes.h"

TbVideoControllerExtension::TbVideoControllerExtension() = default;

TbVideoControllerExtension::~TbVideoControllerExtension() = default;

ULONG TbVideoControllerExtension::SetAddress(UCHAR aAddress) {
  // A refused address leaves the previous one in place.
  if (aAddress >= TB_VIDEO_CONTROLLER_REGISTERS) {
    return SetErrorInfo("Invalid video controller register", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  mAddress = aAddress;
  return TB_RESULT_OK;
}

ULONG TbVideoControllerExtension::SetData(UCHAR aData) {
  mData = aData;
  return TB_RESULT_OK;
}

ULONG TbVideoControllerExtension::SetWrite(bool aWrite) {
  mWrite = aWrite;
  return TB_RESULT_OK;
}

ULONG TbVideoControllerExtension::SetRead(bool aRead) {
  mRead = aRead;
  return TB_RESULT_OK;
}

ULONG TbVideoControllerExtension::GetData(UCHAR& aData) const {
  aData = mData;
  return TB_RESULT_OK;
}

ULONG TbVideoControllerExtension::Register() const {
  // Registers lie 4 apart: address 3 gives the base plus 12.
  return TB_REGISTER_VIDEO_CONTROLLER + 4 * static_cast<ULONG>(mAddress);
}

ULONG TbVideoControllerExtension::Save(TbGrabber& aGrabber) {
  if (!mWrite && !mRead) {
    return SetErrorInfo("Neither a read nor a write transfer", TB_RESULT_STATE_ERROR, __FILE__, __LINE__, 0);
  }
  if (!aGrabber.IsConnected()) {
    return SetErrorInfo("Grabber is not connected", TB_RESULT_NOT_CONNECTED, __FILE__, __LINE__, 0);
  }
  // With only mRead set, nothing is sent and Save succeeds; the transfer is left to Load.
  if (mWrite && aGrabber.GetDevice().WriteRegister(Register(), mData) != TB_RESULT_OK) {
    return SetErrorInfo(aGrabber.GetDevice());
  }
  return TB_RESULT_OK;
}

ULONG TbVideoControllerExtension::Load(TbGrabber& aGrabber) {
  if (!mRead) return SetErrorInfo("Not a read transfer", TB_RESULT_STATE_ERROR, __FILE__, __LINE__, 0);
  if (!aGrabber.IsConnected()) {
    return SetErrorInfo("Grabber is not connected", TB_RESULT_NOT_CONNECTED, __FILE__, __LINE__, 0);
  }
  ULONG lValue = 0;
  if (aGrabber.GetDevice().ReadRegisters(Register(), &lValue, 1) != TB_RESULT_OK) {
    return SetErrorInfo(aGrabber.GetDevice());
  }
  // Keeps the low byte, so 0x1A5 becomes 0xA5. It replaces the byte from SetData, and a later
  // writing Save would send it.
  mData = static_cast<UCHAR>(lValue & 0xFF);
  return TB_RESULT_OK;
}
