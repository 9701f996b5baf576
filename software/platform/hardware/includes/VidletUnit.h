// A whole Vidlet: the device stand-in with its peripherals, the serial ports bridged to camera
// peers, the I2C bus, the hardware blocks with GPIO interrupts, the flash and the describe
// action (docs/device-protocol.md), and the image source: the grabber module with a
// test-pattern generator streaming through the image sender.
#pragma once

#include <mutex>

#include "TbDeviceProtocol.h"
#include "VidletDecoderPort.h"
#include "VidletDevice.h"
#include "VidletGpio.h"
#include "VidletGrabber.h"
#include "VidletI2CBus.h"
#include "VidletImageDrop.h"
#include "VidletImageGenerator.h"
#include "VidletImageSender.h"
#include "VidletMulticast.h"
#include "VidletSerialBridge.h"

namespace tbhardware {

class VidletUnit : public VidletDevice {
 public:
  explicit VidletUnit(const VidletSettings& aSettings);
  ~VidletUnit() override;

  VidletSerialBridge& GetSerialBridge() { return mSerial; }
  VidletI2CBus& GetI2CBus() { return mI2C; }
  VidletGpio& GetGpio() { return mGpio; }
  // The video decoder's reset line and video controller.
  VidletDecoderPort& GetDecoderPort() { return mDecoder; }
  VidletImageSender& GetImageSender() { return mSender; }
  VidletGrabber& GetGrabber() { return mGrabber; }
  VidletImageGenerator& GetImageGenerator() { return mGenerator; }
  // Whole images left out of the stream (none unless set).
  VidletImageDrop& GetImageDrop() { return mImageDrop; }
  // The master and the transmission mode.
  VidletMulticast& GetMulticast() { return mMulticast; }

  // Binds the ports and starts the engine thread and the image generator.
  using VidletDevice::Connect;
  ULONG Connect(ULONG aIndex) override;
  ULONG Disconnect() override;
  // One image block through the image sender; aEvent is signalled when it has been sent, or
  // at once when the image drop leaves it out (its block ID is taken all the same).
  ULONG SendData(const void* aBuffer, ULONG aSize, ULONG aAddress, USHORT aPort,
                 TbResultEvent* aEvent, TbEngineSharedMemory* aShared, bool aConcurrent) override;
  // What the last flash save stored.
  tbprotocol::FlashSave GetFlash() const;

 protected:
  ULONG ReceivePacket(UCHAR* aData, ULONG* aDataSize, USHORT* aDstPort, ULONG* aSrcAddr,
                      USHORT* aSrcPort) override;

 private:
  // The describe and flash actions.
  class Board : public TbEngineExtension {
   public:
    explicit Board(VidletUnit& aUnit) : mUnit(aUnit) {}
    bool OnAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort) override;

   private:
    VidletUnit& mUnit;
  };

  // Whether the engine may take a packet: a slave's trigger and its write to a stream
  // register do not act (the write is answered with the refusal).
  bool TakesFromPeer(const UCHAR* aData, ULONG aSize, USHORT aDstPort, ULONG aSrcAddr,
                     USHORT aSrcPort);

  VidletMulticast mMulticast;
  VidletSerialBridge mSerial;
  VidletI2CBus mI2C;
  VidletDecoderPort mDecoder;
  VidletGpio mGpio;
  Board mBoard;
  VidletImageSender mSender;
  VidletImageDrop mImageDrop;
  VidletGrabber mGrabber;
  VidletImageGenerator mGenerator;
  mutable std::mutex mFlashLock;
  tbprotocol::FlashSave mFlash;
};

}  // namespace tbhardware
