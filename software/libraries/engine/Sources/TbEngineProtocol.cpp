#include "TbEngineProtocol.h"

#include <cstring>

bool TbReadCommandHeader(const UCHAR* aData, ULONG aSize, Hdr_Command& aHeader) {
  if (aData == nullptr || aSize < Hdr_Command::SIZE) return false;
  aHeader.mType = aData[Hdr_Command::OFFSET_TYPE];
  aHeader.mFlags = aData[Hdr_Command::OFFSET_FLAGS];
  aHeader.mRequestID = TbGetLE16(aData + Hdr_Command::OFFSET_REQUEST_ID);
  aHeader.mLength = TbGetLE16(aData + Hdr_Command::OFFSET_LENGTH);
  aHeader.mAddress = TbGetLE32(aData + Hdr_Command::OFFSET_ADDRESS);
  return true;
}

void TbWriteCommandHeader(const Hdr_Command& aHeader, UCHAR aOut[Hdr_Command::SIZE]) {
  aOut[Hdr_Command::OFFSET_TYPE] = aHeader.mType;
  aOut[Hdr_Command::OFFSET_FLAGS] = aHeader.mFlags;
  TbPutLE16(aOut + Hdr_Command::OFFSET_REQUEST_ID, aHeader.mRequestID);
  TbPutLE16(aOut + Hdr_Command::OFFSET_LENGTH, aHeader.mLength);
  TbPutLE32(aOut + Hdr_Command::OFFSET_ADDRESS, aHeader.mAddress);
}

void TbWriteIdentifyAnswer(const TbIdentifyAnswer& aAnswer, UCHAR aOut[TB_IDENTIFY_ANSWER_SIZE]) {
  namespace F = TbIdentifyField;
  std::memset(aOut, 0, TB_IDENTIFY_ANSWER_SIZE);
  Hdr_Command lHeader;
  lHeader.mType = TB_CMD_ACTION;
  lHeader.mFlags = 0;
  lHeader.mRequestID = aAnswer.mRequestID;
  lHeader.mLength = TB_IDENTIFY_ANSWER_LENGTH;
  lHeader.SetAction(TB_ACTION_IDENTIFY);
  TbWriteCommandHeader(lHeader, aOut);
  aOut[F::DEVICE_ID] = aAnswer.mDeviceID;
  aOut[F::MODULE_ID] = aAnswer.mModuleID;
  aOut[F::SUB_ID] = aAnswer.mSubID;
  aOut[F::VENDOR_ID] = aAnswer.mVendorID;
  aOut[F::VERSION_MINOR] = aAnswer.mVersionMinor;
  aOut[F::VERSION_MAJOR] = aAnswer.mVersionMajor;
  std::memcpy(aOut + F::ETHERNET, aAnswer.mEthernet, F::ETHERNET_SIZE);
  std::memcpy(aOut + F::IP, aAnswer.mIP, F::IP_SIZE);
  std::memcpy(aOut + F::MULTICAST, aAnswer.mMulticast, F::MULTICAST_SIZE);
  aOut[F::CHANNELS] = aAnswer.mChannelsMinusOne;
  aOut[F::TRANSMISSION] = aAnswer.mTransmissionMode;
  std::memcpy(aOut + F::NAME, aAnswer.mName, F::NAME_SIZE);
}
