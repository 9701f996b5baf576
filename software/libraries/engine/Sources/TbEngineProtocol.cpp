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
  std::memset(aOut, 0, TB_IDENTIFY_ANSWER_SIZE);
  Hdr_Command lHeader;
  lHeader.mType = TB_CMD_ACTION;
  lHeader.mFlags = 0;
  lHeader.mRequestID = aAnswer.mRequestID;
  lHeader.mLength = TB_IDENTIFY_ANSWER_LENGTH;
  lHeader.SetAction(TB_ACTION_IDENTIFY);
  TbWriteCommandHeader(lHeader, aOut);
  aOut[10] = aAnswer.mDeviceID;
  aOut[11] = aAnswer.mModuleID;
  aOut[12] = aAnswer.mSubID;
  aOut[13] = aAnswer.mVendorID;
  aOut[14] = aAnswer.mVersionMinor;
  aOut[15] = aAnswer.mVersionMajor;
  std::memcpy(aOut + 16, aAnswer.mEthernet, 6);
  std::memcpy(aOut + 22, aAnswer.mIP, 4);
  std::memcpy(aOut + 26, aAnswer.mMulticast, 2);
  aOut[28] = aAnswer.mChannelsMinusOne;
  aOut[29] = aAnswer.mTransmissionMode;
  std::memcpy(aOut + 30, aAnswer.mName, TB_IDENTIFY_NAME_SIZE);
}
