// Image data of a connected device: the data channels and their receives.
#include "TbBuffer.h"
#include "TbDevice.h"
#include "TbParameterAccess.h"
#include "TbDataChannel.h"
#include "TbDeviceLink.h"

#define TB_DEVICE_FAIL(aText, aCode) SetErrorInfo((aText), (aCode), __FILE__, __LINE__, 0)

TbDataChannel* TbDevice::DataChannel(ULONG aId) {
  if (CheckConnected() != TB_RESULT_OK) return nullptr;
  if ((mFlags & FLAG_COMMAND_ONLY) != 0) {
    TB_DEVICE_FAIL("The device is connected for commands only", TB_RESULT_STATE_ERROR);
    return nullptr;
  }
  if (aId >= GetChannelCount()) {
    TB_DEVICE_FAIL("Invalid channel", TB_RESULT_INVALID_ARGUMENT);
    return nullptr;
  }
  std::lock_guard<std::mutex> lGuard(mChannelLock);
  if (mChannels.size() <= aId) mChannels.resize(aId + 1);
  if (!mChannels[aId]) {
    const ULONG lBase = TbGetParameterValue(*this, ID_PC_DATA_PORT);
    USHORT lPort = lBase == 0 ? USHORT{0} : static_cast<USHORT>(lBase + aId);
    // The group's stream of channel c arrives on port G + c.
    ULONG lMode = 0;
    mConfig.GetAccessMode(&lMode);
    const bool lJoins = ReceivesGroup() && lMode == TbConfig::MODE_UDP;
    if (ReceivesGroup()) lPort = static_cast<USHORT>(mGroup + aId);
    std::unique_ptr<TbDataChannel> lChannel =
        mLink->OpenDataChannel(aId, lPort, ReceivesGroup() ? mGroup : USHORT{0}, *this);
    if (!lChannel) return nullptr;
    if (lJoins && JoinGroup(aId) != TB_RESULT_OK) return nullptr;
    lChannel->SetTimeouts(TbGetParameterValue(*this, ID_FIRST_PACKET_TIMEOUT),
                          TbGetParameterValue(*this, ID_PACKET_TIMEOUT),
                          TbGetParameterValue(*this, ID_REQUEST_TIMEOUT));
    lChannel->SetPacketSize(TbGetParameterValue(*this, ID_PACKET_SIZE));
    mChannels[aId] = std::move(lChannel);
  }
  return mChannels[aId].get();
}

ULONG TbDevice::ReceiveData(const TbChannel& aChannel, void* aBuffer, ULONG aSize,
                            TbSharedMemory& aStatus, TbResultEvent& aEvent,
                            const DataReceiverSetting* aSetting) {
  TbDataChannel* lChannel = DataChannel(aChannel.GetID());
  if (lChannel == nullptr) return GetErrorInfo(nullptr);
  return lChannel->Receive(aBuffer, aSize, aStatus, aEvent, *this, aSetting);
}

ULONG TbDevice::Trigger(const TbChannel& aChannel, ULONG aTriggerWord) {
  TbDataChannel* lChannel = DataChannel(aChannel.GetID());
  if (lChannel == nullptr) return GetErrorInfo(nullptr);
  // A slave's start and stop are its own receiving only. On the master's host its channel
  // sends from the master's port G + c, where the device would take its trigger for the
  // master's.
  if (mTransmissionMode == 1 && !mMaster) return TB_RESULT_OK;
  return lChannel->Trigger(aTriggerWord, static_cast<USHORT>(mTriggerID.fetch_add(1) + 1), *this);
}

ULONG TbDevice::Grab(const TbChannel& aChannel, TbSimpleBuffer& aBuffer, ULONG aFlags) {
  ULONG lResult = ReceiveData(aChannel, aBuffer.GetData(), aBuffer.GetSize(),
                              aBuffer.GetSharedMemory(), aBuffer.GetResultEvent());
  if (lResult != TB_RESULT_OK || (aFlags & TbBuffer::FLAG_NO_WAIT) != 0) return lResult;
  // The receiver's own time-outs end every receive: the wait is bounded by them.
  lResult = aBuffer.GetResultEvent().WaitUntilSignaled(INFINITE);
  if (lResult != TB_RESULT_OK) return TB_DEVICE_FAIL("The image could not be received", lResult);
  return TB_RESULT_OK;
}

ULONG TbDevice::AbortReceiveData(const TbChannel& aChannel) {
  ULONG lResult = CheckConnected();
  if (lResult != TB_RESULT_OK) return lResult;
  std::lock_guard<std::mutex> lGuard(mChannelLock);
  if (aChannel.GetID() < mChannels.size() && mChannels[aChannel.GetID()]) {
    mChannels[aChannel.GetID()]->Abort();
  }
  return TB_RESULT_OK;
}
