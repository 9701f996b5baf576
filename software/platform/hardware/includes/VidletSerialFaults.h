// Faults a test scripts into a camera peer: which frames they hit and what becomes of them.
//
//   mCamera.Faults().Add(VidletSerialFault::On("GA=").Refuse());
//   mCamera.Faults().Add(VidletSerialFault::On("BA?").AnswerOnAttempt(3));
//   mCamera.Faults().Add(VidletSerialFault::On("").Split({2, 3}, 15));
//
// A fault hits the frames that begin with its prefix (an empty prefix hits every frame): it
// skips the first aSkip of them (After), then hits as often as its count says (Times; every
// one by default). When several faults would hit one frame the first added decides; the frame
// still counts among the skipped ones of the others, not among their hits.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "VidletSerialFraming.h"

namespace tbhardware {

class VidletSerialFault {
 public:
  enum class Kind { NONE, NO_ANSWER, REPLY_WITH, REFUSE, BREAK_CHECKSUM, SPLIT, LATE };

  static VidletSerialFault On(const std::string& aPrefix);
  static VidletSerialFault On(const VidletBytes& aPrefix);

  // The camera does not take the frame (it never heard it) and answers nothing.
  VidletSerialFault& NoAnswer();
  // The frame is heard only at the aAttempt-th time it is sent: the ones before go unanswered.
  VidletSerialFault& AnswerOnAttempt(ULONG aAttempt);
  // The camera does not take the frame and answers these bytes instead.
  VidletSerialFault& ReplyWith(const VidletBytes& aReply);
  VidletSerialFault& ReplyWith(const std::string& aReply);
  // The camera refuses the frame with its protocol's refusal (the peer's RefusalOf).
  VidletSerialFault& Refuse();
  // The answer goes out with the byte aFromEnd places from its end inverted (1: the last).
  VidletSerialFault& BreakChecksum(ULONG aFromEnd = 1);
  // The answer goes out in chunks of these sizes (the rest in a last one), aGapMs apart.
  VidletSerialFault& Split(const std::vector<ULONG>& aSizes, ULONG aGapMs);
  // The answer goes out aDelayMs later than it would.
  VidletSerialFault& Late(ULONG aDelayMs);

  // It hits the first aCount matching frames after aSkip ones.
  VidletSerialFault& Times(ULONG aCount);
  VidletSerialFault& After(ULONG aSkip);

  Kind GetKind() const { return mKind; }

 private:
  friend class VidletSerialFaults;
  VidletBytes mPrefix;
  Kind mKind = Kind::NONE;
  VidletBytes mReply;
  std::vector<ULONG> mSizes;
  ULONG mValue = 0;     // gap, delay or place from the end
  ULONG mSkip = 0;
  ULONG mCount = 0;     // 0: every matching frame
  ULONG mSeen = 0;      // matching frames so far
  ULONG mHits = 0;      // frames it decided
};

// One chunk of an answer: bytes sent after a delay (ms) from the previous chunk.
struct VidletReplyChunk {
  VidletBytes mBytes;
  ULONG mDelayMs = 0;
};
using VidletReply = std::vector<VidletReplyChunk>;

class VidletSerialFaults {
 public:
  void Add(const VidletSerialFault& aFault);
  void Clear();

  // What a hitting fault makes of a frame: whether the camera takes it, and if not what it
  // answers (an empty answer is silence).
  struct Verdict {
    const VidletSerialFault* mFault = nullptr;  // null: no fault hit
    bool mTaken = true;
    VidletBytes mReply;
  };
  // Counts aFrame against every fault; aRefusal is the peer's refusal of it.
  Verdict Judge(const VidletBytes& aFrame, const VidletBytes& aRefusal);
  // What the fault of aVerdict makes of the answer the camera gave.
  static VidletReply Shape(const Verdict& aVerdict, VidletReply aReply);

 private:
  std::vector<VidletSerialFault> mFaults;
};

}  // namespace tbhardware
