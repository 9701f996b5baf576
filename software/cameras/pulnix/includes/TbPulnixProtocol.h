// The register protocol of the TMC-6700CL and TMC-1000-CL: every setting is an 8-bit camera
// register in one of four RAM banks, reached over serial port 1.
//
//   bank select     0xA8 + bank (0 to 3)                 no answer
//   register write  register | 0x40, value, 0xA8 | bank  no answer; checked by a read-back
//   register read   register, 0xA8 | bank                one byte, the register's value
//
// A cache keeps the last value known of each register in each bank, so an unchanged register
// is not sent again; a bank change therefore never hides a write to the new bank. A write whose
// read-back differs gives 19 and leaves what the camera reported in the cache. The object only
// returns result codes; the camera records the texts. With a port that could not be set up
// every register operation gives 23.
#pragma once

#include "TbCameraSilence.h"
#include "TbString.h"
#include "Win32Types.h"

class TbDevice;

class TbPulnixProtocol {
 public:
  static constexpr UCHAR BANK_BYTE = 0xA8;
  static constexpr UCHAR WRITE_FLAG = 0x40;
  static constexpr ULONG BANK_COUNT = 4;
  static constexpr USHORT NOT_CACHED = 0xFFFF;

  TbPulnixProtocol(TbDevice& aDevice, const TbString& aPortSettings);
  ~TbPulnixProtocol();
  TbPulnixProtocol(const TbPulnixProtocol&) = delete;
  TbPulnixProtocol& operator=(const TbPulnixProtocol&) = delete;

  // aBank 1 to 4, else 18 and nothing sent.
  ULONG SelectBank(UCHAR aBank);
  // The camera cannot be asked: always bank 1.
  ULONG QueryBank(UCHAR& aBank) const;
  UCHAR GetBank() const { return static_cast<UCHAR>(mBank + 1); }
  ULONG WriteRegister(UCHAR aRegister, UCHAR aValue);
  ULONG ReadRegister(UCHAR aRegister, UCHAR& aValue);
  void ClearCache();
  bool IsPortConnected() const { return mPortConnected; }
  // Within a sequence of it (the constructor's reading), a camera that answered no read makes
  // every later read and write give 30 at once, sending nothing.
  const tbcamlib::TbCameraSilence& Silence() const { return mSilence; }

 private:
  ULONG Send(const UCHAR* aBytes, UINT aCount);

  TbDevice& mDevice;
  UCHAR mBank;
  bool mPortConnected;
  USHORT mRegisterCache[BANK_COUNT][256];
  tbcamlib::TbCameraSilence mSilence;
};
