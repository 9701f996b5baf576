/*
 * Answers an identify request with the device's module, version, MAC, IP address, multicast group
 * and name, sent from the command port to whoever asked. OnAction returns false for a packet with
 * another action or an unreadable header, and sends nothing then.
 */
#include "VidletIdentity.h"

#include <algorithm>
#include <cstring>

#include "TbEngineProtocol.h"
#include "VidletDevice.h"

namespace tbhardware {

VidletIdentity::VidletIdentity(VidletDevice& aDevice) : mDevice(aDevice) {}

VidletIdentity::~VidletIdentity() = default;

bool VidletIdentity::OnAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort) {
  Hdr_Command lHeader;
  if (!TbReadCommandHeader(aData, aSize, lHeader) || lHeader.GetAction() != TB_ACTION_IDENTIFY) {
    return false;
  }
  TbIdentifyAnswer lAnswer;
  lAnswer.mRequestID = lHeader.mRequestID;
  lAnswer.mModuleID = mDevice.GetModuleID();
  lAnswer.mSubID = mDevice.GetSubID();
  lAnswer.mVersionMinor = mDevice.GetVersionMinor();
  lAnswer.mVersionMajor = mDevice.GetVersionMajor();
  std::memcpy(lAnswer.mEthernet, mDevice.GetMAC(), 6);
  TbPutLE32(lAnswer.mIP, mDevice.GetAddress());
  // Group g stands for 224.64.(g & 0xFF).(g >> 8); the answer carries those two numbers.
  USHORT lGroup = mDevice.GetMulticastGroup();
  // Group 0x0102 gives the bytes 2 and 1, which stand for 224.64.2.1.
  lAnswer.mMulticast[0] = static_cast<UCHAR>(lGroup & 0xFF);
  lAnswer.mMulticast[1] = static_cast<UCHAR>(lGroup >> 8);
  const std::string& lName = mDevice.GetName();
  // A longer name is cut at the field's size, without a terminating zero; a shorter one leaves the
  // field's remaining bytes as they were.
  std::memcpy(lAnswer.mName, lName.data(),
              std::min<std::size_t>(lName.size(), TB_IDENTIFY_NAME_SIZE));
  UCHAR lBytes[TB_IDENTIFY_ANSWER_SIZE];
  TbWriteIdentifyAnswer(lAnswer, lBytes);
  mDevice.SendFromDevice(lBytes, sizeof(lBytes), aSrcAddr, aSrcPort, TB_ENGINE_CMD_PORT);
  return true;
}

}  // namespace tbhardware
