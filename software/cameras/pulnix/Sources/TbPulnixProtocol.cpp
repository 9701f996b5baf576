/*
 * Reads and writes banked camera registers over the serial port, with a cache of known values. The
 * constructor sets up the port; if that fails, later register and bank calls return "not
 * connected". SelectBank sets the bank that the following register calls use both in their
 * commands and as cache index. A write is confirmed by reading the register back, and calls block
 * while the camera settles.
 */
#include "TbPulnixProtocol.h"

#include "TbAnswerReader.h"
#include "TbDevice.h"
#include "TbPulnixVendor.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace {

// The camera's time to take a write or a bank select, and to answer a read.
constexpr DWORD SETTLE_MS = 75;
constexpr DWORD ANSWER_MS = 25;

}  // namespace

TbPulnixProtocol::TbPulnixProtocol(TbDevice& aDevice, const TbString& aPortSettings)
    : mDevice(aDevice), mBank(0), mPortConnected(false) {
  ClearCache();
  if (mDevice.ConfigPort(tbpulnix::PORT, aPortSettings) == TB_RESULT_OK &&
      mDevice.ResetAnswerQueue(tbpulnix::PORT) == TB_RESULT_OK) {
    mPortConnected = true;
  }
}

TbPulnixProtocol::~TbPulnixProtocol() = default;

// Entries are wider than a register byte, which leaves room for a mark outside the byte range.
void TbPulnixProtocol::ClearCache() {
  for (auto& lBank : mRegisterCache) {
    for (USHORT& lEntry : lBank) lEntry = NOT_CACHED;
  }
}

ULONG TbPulnixProtocol::Send(const UCHAR* aBytes, UINT aCount) {
  return mDevice.SendCommand(tbpulnix::PORT, aBytes, aCount, 0);
}

ULONG TbPulnixProtocol::SelectBank(UCHAR aBank) {
  if (!mPortConnected) return TB_RESULT_NOT_CONNECTED;
  if (aBank < 1 || aBank > BANK_COUNT) return TB_RESULT_INVALID_ARGUMENT;
  // Callers count banks from 1, the cache and the commands from 0.
  mBank = static_cast<UCHAR>(aBank - 1);
  const UCHAR lByte = static_cast<UCHAR>(BANK_BYTE + mBank);
  const ULONG lResult = Send(&lByte, 1);
  Sleep(SETTLE_MS);
  return lResult;
}

ULONG TbPulnixProtocol::QueryBank(UCHAR& aBank) const {
  aBank = 1;
  return TB_RESULT_OK;
}

ULONG TbPulnixProtocol::WriteRegister(UCHAR aRegister, UCHAR aValue) {
  if (!mPortConnected) return TB_RESULT_NOT_CONNECTED;
  // A value known to be in the register costs no traffic, even while the camera is silent.
  if (mRegisterCache[mBank][aRegister] == aValue) return TB_RESULT_OK;
  if (mSilence.IsSilent()) return TB_RESULT_TIMEOUT;
  const UCHAR lBytes[3] = {static_cast<UCHAR>(aRegister | WRITE_FLAG), aValue, static_cast<UCHAR>(BANK_BYTE | mBank)};
  const ULONG lSent = Send(lBytes, 3);
  Sleep(SETTLE_MS);
  // Starts as the complement, so a read that delivers nothing can't pass for a match.
  UCHAR lRead = static_cast<UCHAR>(~aValue);
  // A completed write sleeps at least 75 + 25 + 75 = 175 ms, counting this read. An error from
  // sending takes precedence over one from reading.
  const ULONG lReadBack = ReadRegister(aRegister, lRead);
  if (lSent != TB_RESULT_OK) return lSent;
  if (lReadBack != TB_RESULT_OK) return lReadBack;
  if (lRead != aValue) return TB_RESULT_NETWORK_ERROR;
  mRegisterCache[mBank][aRegister] = aValue;
  return TB_RESULT_OK;
}

// On failure aValue and the cache stay as they were.
ULONG TbPulnixProtocol::ReadRegister(UCHAR aRegister, UCHAR& aValue) {
  if (!mPortConnected) return TB_RESULT_NOT_CONNECTED;
  if (mSilence.IsSilent()) return TB_RESULT_TIMEOUT;
  const UCHAR lBytes[2] = {aRegister, static_cast<UCHAR>(BANK_BYTE | mBank)};
  const ULONG lSent = Send(lBytes, 2);
  if (lSent != TB_RESULT_OK) return lSent;
  Sleep(ANSWER_MS);
  // The camera's answer time has passed: one look for its byte.
  UCHAR lValue = 0;
  const tbcamlib::AnswerResult lAnswer =
      tbcamlib::ReadAnswer(mDevice, tbpulnix::PORT, &lValue, 1, tbcamlib::CountOf(1), tbplatform::Clock::Now());
  // Noted for failures too, since IsSilent decides whether later calls send anything.
  mSilence.Note(lAnswer);
  const ULONG lResult = lAnswer.mEnd == tbcamlib::AnswerEnd::DeviceFailed ? lAnswer.mDeviceCode
                        : lAnswer.IsWhole()                              ? TB_RESULT_OK
                                                                         : TB_RESULT_TIMEOUT;
  if (lResult == TB_RESULT_OK) {
    aValue = lValue;
    mRegisterCache[mBank][aRegister] = lValue;
  }
  Sleep(SETTLE_MS);
  return lResult;
}
