// The serial protocol of the Cohu 7700 and 7800 series cameras on the camera serial port
// (port 1): a command is 02, address 01, group 'c', a letter, its ASCII data, a check value
// (TbXorBcc4High over address, group, letter and data) and 03; queries are answered in the same
// frame. Every command is followed by a 200 ms wait for the camera. The two series speak two
// dialects of it, chosen at construction.
#pragma once

#include "TbString.h"
#include "Win32Types.h"

class TbDevice;

struct Cohu_Command {
  UCHAR mStart = 0x02;
  UCHAR mAddress = 0x01;
  UCHAR mGroup = 0x63;
  UCHAR mLetter = 0;
  TbString mData;
  UCHAR mChecksum = 0;
  UCHAR mEnd = 0x03;
};

class CohuCam {
 public:
  static constexpr DWORD COMMAND_WAIT_MS = 200;
  static constexpr UINT ANSWER_CAPACITY = 128;
  // The 7700 windows lines only; a last line of 0 is its last line, 1004.
  static constexpr USHORT LAST_LINE_7700 = 1004;

  // a7700: the 7700 series' dialect, else the 7800 series'.
  CohuCam(TbDevice& aDevice, const TbString& aLine, bool a7700);
  ~CohuCam();
  CohuCam(const CohuCam&) = delete;
  CohuCam& operator=(const CohuCam&) = delete;

  static void ComputeChecksum(Cohu_Command& aCommand);
  ULONG SendCommand(const Cohu_Command& aCommand) const;
  ULONG ReceiveAnswer(Cohu_Command& aAnswer) const;

  ULONG SetContinuous(bool aContinuous) const;
  ULONG GetContinuous(bool& aContinuous) const;
  ULONG SetExposureTime(UCHAR aIndex) const;
  ULONG GetExposureTime(UCHAR& aIndex) const;
  ULONG SetTrigger(bool aFirst, bool aSecond) const;
  ULONG GetTrigger(bool& aFirst, bool& aSecond) const;
  ULONG SetWindowing(USHORT aOffsetX, USHORT aOffsetY, USHORT aWidth, USHORT aHeight) const;
  ULONG GetWindowing(USHORT& aOffsetX, USHORT& aOffsetY, USHORT& aWidth, USHORT& aHeight) const;
  // 16 bits in the 7700 dialect (its gain runs to 320, its offset to 1023); 8 in the 7800's.
  ULONG SetGain(USHORT aGain) const;
  ULONG GetGain(USHORT& aGain) const;
  ULONG SetOffset(USHORT aOffset) const;
  ULONG GetOffset(USHORT& aOffset) const;
  ULONG GetProductID(TbString& aProductID) const;
  ULONG ResetCamera() const;
  ULONG ApplyChanges() const;

  bool IsPortReady() const { return mPortReady; }

 private:
  ULONG BuildCommand(UCHAR** aFrame, USHORT& aSize, const Cohu_Command& aCommand) const;
  ULONG VerifyCommand(const Cohu_Command& aCommand) const;
  // One command with aLetter and aData.
  ULONG Send(char aLetter, const char* aData) const;
  // The query aLetter, its answer's data in aData: 34 for an answer to another letter.
  ULONG Query(char aLetter, std::string& aData) const;

  TbDevice& mDevice;
  bool mPortReady;
  bool m7700;
};
