/*
 * Gives access to the decoder chip's registers by two routes: I2C commands sent to the device, or
 * a video controller reached through TbVideoControllerExtension. Reset and Init are shared, and
 * Init goes through Write, so its sequence takes the route of the concrete class. On the
 * controller route an access names the chip register, starts the transfer and polls a status
 * register. Errors are returned at the first step that fails.
 */
#include "VideoDecoderInterface.h"

#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbResultCodes.h"
#include "TbThread.h"
#include "TbVideoControllerExtension.h"

namespace {

constexpr ULONG kResetRegister = 0x68;
constexpr ULONG kResetAsserted = 0x10000000;
constexpr ULONG kResetWaitMs = 25;
constexpr ULONG kPortI2C = 3;

}  // namespace

// Sets the reset value, clears it again, then sleeps 25 ms before returning, so callers can go on
// to Init without a wait of their own. A failed write returns without the pause.
ULONG VideoDecoderInterface::Reset(TbGrabber& aGrabber) {
  ULONG lResult = aGrabber.GetDevice().WriteRegister(kResetRegister, kResetAsserted, 0);
  if (lResult != TB_RESULT_OK) return lResult;
  lResult = aGrabber.GetDevice().WriteRegister(kResetRegister, 0, 0);
  if (lResult != TB_RESULT_OK) return lResult;
  TbThread::Sleep(kResetWaitMs);
  return TB_RESULT_OK;
}

ULONG VideoDecoderInterface::Init(TbGrabber& aGrabber, UCHAR aAddress) {
  // Pairs of register and value, written in this order. The value for 0x0D comes from
  // OutputControl(). A failure stops the sequence with the earlier registers already written.
  const UCHAR lSequence[][2] = {{0xC2, 0x05}, {0xC0, 0xFF}, {0x0D, OutputControl()}, {0x03, 0x9B},
                                {0x01, 0x15}, {0x1A, 0x08}, {0x25, 0x01}};
  for (const auto& lStep : lSequence) {
    const ULONG lResult = Write(aGrabber, aAddress, lStep[0], lStep[1]);
    if (lResult != TB_RESULT_OK) return lResult;
  }
  return TB_RESULT_OK;
}

ULONG VideoDecoderI2C::Write(TbGrabber& aGrabber, UCHAR aAddress, UCHAR aSubAddress, UCHAR aValue) {
  // Register number and value travel in one two-byte command, the number first.
  const UCHAR lBytes[2] = {aSubAddress, aValue};
  return aGrabber.GetDevice().SendCommand(kPortI2C, lBytes, 2, aAddress);
}

ULONG VideoDecoderI2C::Read(TbGrabber& aGrabber, UCHAR aAddress, UCHAR aSubAddress, UCHAR& aValue) {
  // A read takes two steps: this command selects the register, then ReceiveAnswer fetches its
  // byte. The byte goes through a local, so aValue changes only on success.
  ULONG lResult = aGrabber.GetDevice().SendCommand(kPortI2C, &aSubAddress, 1, aAddress);
  if (lResult != TB_RESULT_OK) return lResult;
  UCHAR lByte = 0;
  UINT lSize = 1;
  lResult = aGrabber.GetDevice().ReceiveAnswer(kPortI2C, &lByte, &lSize, aAddress, 0);
  if (lResult != TB_RESULT_OK) return lResult;
  aValue = lByte;
  return TB_RESULT_OK;
}

ULONG VideoDecoderRegister::WriteController(TbGrabber& aGrabber, UCHAR aIndex, UCHAR aValue) {
  TbVideoControllerExtension lTransfer;
  const ULONG lResult = lTransfer.SetAddress(aIndex);
  if (lResult != TB_RESULT_OK) return lResult;
  lTransfer.SetData(aValue);
  lTransfer.SetWrite(true);
  return lTransfer.Save(aGrabber);
}

ULONG VideoDecoderRegister::ReadController(TbGrabber& aGrabber, UCHAR aIndex, UCHAR& aValue) {
  TbVideoControllerExtension lTransfer;
  lTransfer.SetRead(true);
  ULONG lResult = lTransfer.SetAddress(aIndex);
  // The saved request tells the controller which register to read; only the Load after it brings
  // the data back.
  if (lResult == TB_RESULT_OK) lResult = lTransfer.Save(aGrabber);
  if (lResult == TB_RESULT_OK) lResult = lTransfer.Load(aGrabber);
  if (lResult != TB_RESULT_OK) return lResult;
  lTransfer.GetData(aValue);
  return TB_RESULT_OK;
}

// aLimit 0: one status read, acknowledged whether the transfer is done or not.
ULONG VideoDecoderRegister::WaitForTransfer(TbGrabber& aGrabber, ULONG aLimit) {
  for (ULONG lReads = 0;; ++lReads) {
    // With a limit of 3 the status is read three times, and the fourth pass gives up with a device
    // error. A limit of 0 never gets here twice, because the first read already returns.
    if (aLimit != 0 && lReads == aLimit) return TB_RESULT_DEVICE_ERROR;
    UCHAR lStatus = 0;
    const ULONG lResult = ReadController(aGrabber, TbVideoControllerExtension::REGISTER_STATUS, lStatus);
    if (lResult != TB_RESULT_OK) return lResult;
    if ((lStatus & TbVideoControllerExtension::STATUS_ERROR) != 0) return TB_RESULT_DEVICE_ERROR;
    // Writing STATUS_DONE back acknowledges the transfer. A flag left standing would end the next
    // wait at its first read.
    if ((lStatus & TbVideoControllerExtension::STATUS_DONE) != 0 || aLimit == 0) {
      return WriteController(aGrabber, TbVideoControllerExtension::REGISTER_STATUS,
                             TbVideoControllerExtension::STATUS_DONE);
    }
  }
}

// The chip address is unused on this route. The register number must be written before the data.
// Registers from FAST_REGISTERS upwards get a single status read instead of polling up to
// STATUS_READS times.
ULONG VideoDecoderRegister::Write(TbGrabber& aGrabber, UCHAR, UCHAR aSubAddress, UCHAR aValue) {
  ULONG lResult = WriteController(aGrabber, TbVideoControllerExtension::REGISTER_CHIP_ADDRESS, aSubAddress);
  if (lResult == TB_RESULT_OK) lResult = WriteController(aGrabber, TbVideoControllerExtension::REGISTER_DATA, aValue);
  if (lResult != TB_RESULT_OK) return lResult;
  return WaitForTransfer(aGrabber, aSubAddress < FAST_REGISTERS ? STATUS_READS : 0);
}

ULONG VideoDecoderRegister::Read(TbGrabber& aGrabber, UCHAR, UCHAR aSubAddress, UCHAR& aValue) {
  ULONG lResult = WriteController(aGrabber, TbVideoControllerExtension::REGISTER_CHIP_ADDRESS, aSubAddress);
  // The data register is read only after this wait, so that it holds the byte of the requested
  // register.
  if (lResult == TB_RESULT_OK) lResult = WaitForTransfer(aGrabber, aSubAddress < FAST_REGISTERS ? STATUS_READS : 0);
  if (lResult != TB_RESULT_OK) return lResult;
  return ReadController(aGrabber, TbVideoControllerExtension::REGISTER_DATA, aValue);
}
