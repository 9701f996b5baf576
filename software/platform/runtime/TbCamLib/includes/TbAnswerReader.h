// Reading one answer from a camera's serial port. A UART hands out what has arrived, so an
// answer may come in any number of pieces and a read may end in the middle of it: the reader
// gathers the pieces until the answer's rule says it is whole, all within one deadline on the
// clock seam. Every plug-in reads its answers through it; what the reader ends with is mapped
// by the plug-in to its own code and text.
//
// The rule says when the bytes so far make a whole answer (a terminator, an expected token, a
// count, a length field) and how many bytes the next read may take at most, so an answer of
// known length never reads into the next one. A terminated answer reads what has arrived up
// to the buffer's capacity: its protocol empties the queue before each command.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Win32Clock.h"
#include "Win32Types.h"

class TbDevice;
class TbErrorInterface;

namespace tbcamlib {

enum class AnswerEnd {
  Whole,         // the rule was met: mSize is the answer's length
  TimedOut,      // the deadline passed first: mSize bytes came (0 for a silent camera)
  Overlong,      // the buffer filled without the rule being met
  DeviceFailed,  // the device failed a read: mDeviceCode, its error left in the device
};

struct AnswerResult {
  AnswerEnd mEnd = AnswerEnd::TimedOut;
  UINT mSize = 0;
  ULONG mDeviceCode = 0;

  bool IsWhole() const { return mEnd == AnswerEnd::Whole; }
  // Nothing at all came before the deadline.
  bool IsSilent() const { return mEnd == AnswerEnd::TimedOut && mSize == 0; }
};

struct AnswerRule {
  // The whole answer's length when aBytes[0 .. aSize) hold one, else 0.
  std::function<UINT(const UCHAR* aBytes, UINT aSize)> mWhole;
  // At most how many more bytes the next read may take (0: as many as the buffer holds).
  std::function<UINT(const UCHAR* aBytes, UINT aSize)> mMostNext;
  // Once whole, read on until a read brings nothing: a report whose tail follows the part the
  // rule looks for is taken with its tail, so none of it is left to spoil the next answer.
  bool mUntilQuiet = false;
};

// Whole through the first aEnd (a line end, or an expected token).
AnswerRule TerminatedBy(std::string aEnd);
// Whole through the first of several endings (an answer or the protocol's refusal).
AnswerRule TerminatedByAny(std::vector<std::string> aEnds);
// Whole at aCount bytes.
AnswerRule CountOf(UINT aCount);
// Whole once the byte at aAt is there and aBytes[aAt] + aExtra bytes have come.
AnswerRule LengthField(UINT aAt, UINT aExtra);

// Reads one answer from aPort into aBuffer (aCapacity bytes) until aRule says it is whole or
// aDeadline passes; at least one read is made, so a deadline already past gives the single
// short read of a protocol that looks once.
AnswerResult ReadAnswer(TbDevice& aDevice, ULONG aPort, UCHAR* aBuffer, UINT aCapacity, const AnswerRule& aRule,
                        tbplatform::Nanoseconds aDeadline);
// The same within aWaitMs from now.
AnswerResult ReadAnswerWithin(TbDevice& aDevice, ULONG aPort, UCHAR* aBuffer, UINT aCapacity,
                              const AnswerRule& aRule, DWORD aWaitMs);

// A short answer of aCount bytes joined over reads within aWaitMs: 0 with aReceived bytes (at
// least one, fewer when the camera stopped early); 30 when nothing came; the device's code as
// it failed. Nothing is recorded in a camera here.
ULONG ReceiveJoined(TbDevice& aDevice, ULONG aPort, UCHAR* aBuffer, UINT aCount, UINT& aReceived, DWORD aWaitMs);

// Copies the device's error into aCamera and returns its code; a device that recorded nothing
// leaves aCode with "No response from camera", so a failure never reads as success.
ULONG CopyDeviceError(const TbErrorInterface& aCamera, TbDevice& aDevice, ULONG aCode);

}  // namespace tbcamlib
