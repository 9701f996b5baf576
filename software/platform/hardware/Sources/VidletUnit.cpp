/*
 * Assembles a simulated device from its peripherals and stands between them and the engine's
 * packet traffic. Outgoing image blocks pass SendData, which takes the block ID, may leave the
 * block out, chooses the multicast group or the caller's address, and hands the rest to the
 * sender. Incoming packets pass ReceivePacket, which takes out interrupt acknowledgements and the
 * requests that a second controller may not make. The nested Board answers the describe and
 * flash-save actions from the state of the other peripherals. The flash block is shared through
 * mFlashLock.
 */
#include "VidletUnit.h"

#include "TbByteOrder.h"
#include "TbCommandHeader.h"
#include "TbResultCodes.h"
#include "TbResultEvent.h"

namespace tbhardware {

VidletUnit::VidletUnit(const VidletSettings& aSettings)
    : VidletDevice(aSettings),
      mMulticast(*this),
      mSerial(*this),
      mI2C(*this),
      mDecoder(*this),
      mGpio(*this),
      mBoard(*this),
      mSender(*this),
      mGenerator(*this, mGrabber) {
  // The order matters at both ends: the destructor walks the same extensions backwards, after
  // disconnecting the grabber, which is connected last here.
  for (TbEngineExtension* lExtension :
       std::initializer_list<TbEngineExtension*>{&mMulticast, &mSerial, &mI2C, &mDecoder, &mGpio, &mBoard, &mSender}) {
    lExtension->Connect(this);
  }
  mGrabber.Connect(*this);
}

ULONG VidletUnit::Connect(ULONG aIndex) {
  const ULONG lResult = VidletDevice::Connect(aIndex);
  // The generator runs only on a connected device, so a failed connect leaves it stopped.
  if (lResult == TB_RESULT_OK) mGenerator.Start();
  return lResult;
}

ULONG VidletUnit::Disconnect() {
  // The reverse of Connect: image generation stops before the device beneath it is disconnected.
  mGenerator.Stop();
  return VidletDevice::Disconnect();
}

ULONG VidletUnit::SendData(const void* aBuffer, ULONG aSize, ULONG aAddress, USHORT aPort,
                           TbResultEvent* aEvent, TbEngineSharedMemory*, bool) {
  const ULONG lBlockID = GetNextBlockID();
  // The block ID is already taken at this point. A left-out image therefore reports success to the
  // caller, while the receiver sees a gap: after block 7, with 8 dropped, block 9 arrives next.
  if (mImageDrop.Drops(lBlockID)) {
    if (aEvent != nullptr) aEvent->SignalResult(TB_RESULT_OK);
    return TB_RESULT_OK;
  }
  // In multicast mode the stream and its resends go to the group, whoever triggered.
  ULONG lGroupAddress = 0;
  USHORT lGroupPort = 0;
  if (mMulticast.GetGroupTarget(0, lGroupAddress, lGroupPort)) {
    aAddress = lGroupAddress;
    aPort = lGroupPort;
    mSender.SetResendTarget(lGroupAddress, lGroupPort);
  } else {
    // Clears the target, so that resends do not keep going to a group that was in use for an
    // earlier block.
    mSender.SetResendTarget(0, 0);
  }
  const ULONG lResult = mSender.Send(static_cast<const UCHAR*>(aBuffer), aSize, aAddress, aPort,
                                     lBlockID, GetPacketSize());
  if (lResult != TB_RESULT_OK) SetErrorInfo(mSender);
  // The event gets the same result that is returned, so a caller may wait on either; a null event
  // is allowed.
  if (aEvent != nullptr) aEvent->SignalResult(lResult);
  return lResult;
}

VidletUnit::~VidletUnit() {
  // The engine thread uses the peripherals: it ends before they go, however long that takes.
  DisconnectAndWait();
  mGrabber.Disconnect();
  for (TbEngineExtension* lExtension :
       std::initializer_list<TbEngineExtension*>{&mSender, &mBoard, &mGpio, &mDecoder, &mI2C, &mSerial, &mMulticast}) {
    lExtension->Disconnect();
  }
}

tbprotocol::FlashSave VidletUnit::GetFlash() const {
  // Returns a copy made under the lock, because Board::OnAction may replace the block at the same
  // time.
  std::lock_guard<std::mutex> lGuard(mFlashLock);
  return mFlash;
}

ULONG VidletUnit::ReceivePacket(UCHAR* aData, ULONG* aDataSize, USHORT* aDstPort,
                                ULONG* aSrcAddr, USHORT* aSrcPort) {
  // The out-parameters are read only after TB_RESULT_OK. A packet that is consumed here is
  // reported as TB_RESULT_DRIVER_ERROR, so the engine does not process its contents.
  const ULONG lResult = VidletDevice::ReceivePacket(aData, aDataSize, aDstPort, aSrcAddr, aSrcPort);
  if (lResult == TB_RESULT_OK && *aDstPort == TB_ENGINE_IRQ_PORT &&
      mGpio.OnInterruptPort(aData, *aDataSize, *aSrcAddr, *aSrcPort)) {
    return TB_RESULT_DRIVER_ERROR;  // an acknowledgement of ours: nothing for the engine
  }
  if (lResult == TB_RESULT_OK && !TakesFromPeer(aData, *aDataSize, *aDstPort, *aSrcAddr, *aSrcPort)) {
    return TB_RESULT_DRIVER_ERROR;
  }
  return lResult;
}

bool VidletUnit::TakesFromPeer(const UCHAR* aData, ULONG aSize, USHORT aDstPort, ULONG aSrcAddr,
                               USHORT aSrcPort) {
  Hdr_Command lHeader;
  // Only requests with a readable command header are judged. Everything else passes on to the
  // engine, whoever sent it.
  if (!TbReadCommandHeader(aData, aSize, lHeader) || lHeader.mFlags != TB_CMD_FLAGS_REQUEST) {
    return true;
  }
  // Resend requests are excluded from this test, so a slave can still ask for packets that it
  // missed.
  if (aDstPort == TB_ENGINE_DATA_PORT && lHeader.mType == TB_CMD_ACTION &&
      lHeader.GetAction() != VidletImageSender::ACTION_RESEND) {
    // A slave's start and stop are its own: the master's stream goes on.
    return mMulticast.MayTrigger(aSrcAddr, aSrcPort);
  }
  if (aDstPort == TB_ENGINE_CMD_PORT && lHeader.mType == TB_CMD_REGISTER_WRITE &&
      !mMulticast.MayWrite(lHeader.mAddress, aSrcAddr, aSrcPort)) {
    // The write's answer with a result word: the device has a master.
    Hdr_Command lOut = lHeader;
    // The answer is a copy of the request's header, so it keeps the request's other fields for the
    // peer to match. The length of 4 covers the single result word after the header.
    lOut.mFlags = 0;
    lOut.mLength = 4;
    UCHAR lAnswer[Hdr_Command::SIZE + 4];
    TbWriteCommandHeader(lOut, lAnswer);
    TbPutLE32(lAnswer + Hdr_Command::SIZE, VidletMulticast::RESULT_HAS_MASTER);
    SendFromDevice(lAnswer, sizeof(lAnswer), aSrcAddr, aSrcPort, TB_ENGINE_CMD_PORT);
    // False makes ReceivePacket withhold the write from the engine, so the register keeps its
    // value although the peer has its answer.
    return false;
  }
  return true;
}

bool VidletUnit::Board::OnAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr,
                                 USHORT aSrcPort) {
  // True means that the action was answered here, even if with an error; false leaves it
  // unhandled.
  VidletAction lAction;
  if (ReadVidletAction(aData, aSize, aSrcAddr, aSrcPort, TB_ACTION_DESCRIBE, TB_ACTION_DESCRIBE,
                       lAction)) {
    tbprotocol::Description lDescription;
    lDescription.mCapabilities = TB_CAPABILITY_FLASH | TB_CAPABILITY_GPIO_INTERRUPTS;
    if (mUnit.mSerial.HasPort(1)) lDescription.mCapabilities |= TB_CAPABILITY_SERIAL_1;
    if (mUnit.mSerial.HasPort(2)) lDescription.mCapabilities |= TB_CAPABILITY_SERIAL_2;
    if (!mUnit.mI2C.IsEmpty()) lDescription.mCapabilities |= TB_CAPABILITY_I2C;
    // Two channels are the default. Fitted decoders replace that count but add to the block types:
    // four decoder channels give a count of 4 and the GPIO types followed by the decoders' types.
    lDescription.mChannelCount = 2;
    lDescription.mBlockTypes = mUnit.mGpio.GetBlockTypes();
    // A module with decoder channels has as many video channels as decoders.
    if (const USHORT lDecoders = mUnit.mDecoder.GetChannelCount(); lDecoders != 0) {
      lDescription.mChannelCount = lDecoders;
      for (ULONG lType : mUnit.mDecoder.GetBlockTypes()) lDescription.mBlockTypes.push_back(lType);
    }
    UCHAR lPayload[16 + 4 * TB_PROTOCOL_MAX_BLOCKS];
    const ULONG lSize = tbprotocol::WriteDescription(lPayload, sizeof(lPayload), lDescription);
    AnswerVidletAction(mUnit, lAction, TB_RESULT_OK, lPayload, lSize);
    return true;
  }
  if (ReadVidletAction(aData, aSize, aSrcAddr, aSrcPort, TB_ACTION_FLASH_SAVE,
                       TB_ACTION_FLASH_SAVE, lAction)) {
    tbprotocol::FlashSave lSave;
    // The payload is parsed into a local first, so an invalid one is answered with an error and
    // the stored block stays as it was.
    if (!tbprotocol::ReadFlashSave(lAction.mPayload, lAction.mSize, lSave)) {
      AnswerVidletAction(mUnit, lAction, TB_RESULT_INVALID_ARGUMENT);
      return true;
    }
    {
      // The lock covers only the assignment and is released before the answer is sent.
      std::lock_guard<std::mutex> lGuard(mUnit.mFlashLock);
      mUnit.mFlash = lSave;
    }
    AnswerVidletAction(mUnit, lAction, TB_RESULT_OK);
    return true;
  }
  return false;
}

}  // namespace tbhardware
