/*
 * Lays out an identify answer as a fixed-size packet: the command header goes first, then each
 * field of the answer is copied to its offset from TbIdentifyField.
 */
#include "TbEngineProtocol.h"

#include <cstring>

void TbWriteIdentifyAnswer(const TbIdentifyAnswer& aAnswer, UCHAR aOut[TB_IDENTIFY_ANSWER_SIZE]) {
  namespace F = TbIdentifyField;
  // Bytes that no field covers go out as 0, not as leftovers from the caller's buffer.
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
  // Copies the full field width and does not stop at a terminator.
  std::memcpy(aOut + F::NAME, aAnswer.mName, F::NAME_SIZE);
}
