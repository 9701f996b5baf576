/*
 * Describes faults for a serial device's answers and applies them to frames that start with a
 * given prefix. A fault is built by chained calls and added to the list. Judge then picks at most
 * one fault for a frame and decides whether the device handles it, and Shape alters the answer the
 * device gave. The counters live in the stored faults, so the order of frames decides which of
 * them are hit.
 */
#include "VidletSerialFaults.h"

#include <algorithm>

namespace tbhardware {

VidletSerialFault VidletSerialFault::On(const std::string& aPrefix) {
  return On(VidletBytes(aPrefix.begin(), aPrefix.end()));
}

VidletSerialFault VidletSerialFault::On(const VidletBytes& aPrefix) {
  VidletSerialFault lFault;
  lFault.mPrefix = aPrefix;
  return lFault;
}

VidletSerialFault& VidletSerialFault::NoAnswer() {
  mKind = Kind::NO_ANSWER;
  return *this;
}

VidletSerialFault& VidletSerialFault::AnswerOnAttempt(ULONG aAttempt) {
  mKind = Kind::NO_ANSWER;
  // The attempts before the wanted one go unanswered: for attempt 3 the count is 2, so two
  // matching frames are dropped and the third is answered.
  mCount = aAttempt > 1 ? aAttempt - 1 : 0;
  // A count of 0 would mean no limit in Judge and silence every attempt; kind NONE makes Add drop
  // the fault instead.
  if (aAttempt <= 1) mKind = Kind::NONE;
  return *this;
}

VidletSerialFault& VidletSerialFault::ReplyWith(const VidletBytes& aReply) {
  mKind = Kind::REPLY_WITH;
  mReply = aReply;
  return *this;
}

VidletSerialFault& VidletSerialFault::ReplyWith(const std::string& aReply) {
  return ReplyWith(VidletBytes(aReply.begin(), aReply.end()));
}

VidletSerialFault& VidletSerialFault::Refuse() {
  mKind = Kind::REFUSE;
  return *this;
}

VidletSerialFault& VidletSerialFault::BreakChecksum(ULONG aFromEnd) {
  mKind = Kind::BREAK_CHECKSUM;
  // Places count from 1, the last byte of the answer, so 0 is taken as 1.
  mValue = aFromEnd == 0 ? 1 : aFromEnd;
  return *this;
}

VidletSerialFault& VidletSerialFault::Split(const std::vector<ULONG>& aSizes, ULONG aGapMs) {
  mKind = Kind::SPLIT;
  mSizes = aSizes;
  mValue = aGapMs;
  return *this;
}

VidletSerialFault& VidletSerialFault::Late(ULONG aDelayMs) {
  mKind = Kind::LATE;
  mValue = aDelayMs;
  return *this;
}

VidletSerialFault& VidletSerialFault::Times(ULONG aCount) {
  // 0 sets no limit. Called after AnswerOnAttempt, this replaces the count worked out there.
  mCount = aCount;
  return *this;
}

VidletSerialFault& VidletSerialFault::After(ULONG aSkip) {
  mSkip = aSkip;
  return *this;
}

void VidletSerialFaults::Add(const VidletSerialFault& aFault) {
  if (aFault.mKind != VidletSerialFault::Kind::NONE) mFaults.push_back(aFault);
}

void VidletSerialFaults::Clear() { mFaults.clear(); }

VidletSerialFaults::Verdict VidletSerialFaults::Judge(const VidletBytes& aFrame, const VidletBytes& aRefusal) {
  Verdict lVerdict;
  for (VidletSerialFault& lFault : mFaults) {
    // The size check must come first, as the comparison reads as many frame bytes as the prefix
    // has. An empty prefix matches every frame.
    if (lFault.mPrefix.size() > aFrame.size() ||
        !std::equal(lFault.mPrefix.begin(), lFault.mPrefix.end(), aFrame.begin())) {
      continue;
    }
    // Counted for every matching fault, even when an earlier one already has the frame, so that
    // mSkip counts matching frames and not free turns.
    const ULONG lIndex = lFault.mSeen++;
    // The first fault in the order of adding wins; a later one does not use up a hit on this
    // frame.
    if (lVerdict.mFault != nullptr || lIndex < lFault.mSkip) continue;
    if (lFault.mCount != 0 && lFault.mHits >= lFault.mCount) continue;
    ++lFault.mHits;
    // Points into mFaults, so the verdict must be used up before the list is changed.
    lVerdict.mFault = &lFault;
    switch (lFault.mKind) {
      case VidletSerialFault::Kind::NO_ANSWER:
        lVerdict.mTaken = false;
        break;
      case VidletSerialFault::Kind::REPLY_WITH:
        lVerdict.mTaken = false;
        lVerdict.mReply = lFault.mReply;
        break;
      case VidletSerialFault::Kind::REFUSE:
        lVerdict.mTaken = false;
        lVerdict.mReply = aRefusal;
        break;
      // The remaining kinds need the device's real answer and do their work in Shape.
      default:
        break;
    }
  }
  return lVerdict;
}

VidletReply VidletSerialFaults::Shape(const Verdict& aVerdict, VidletReply aReply) {
  if (aVerdict.mFault == nullptr || aReply.empty()) return aReply;
  const VidletSerialFault& lFault = *aVerdict.mFault;
  switch (lFault.mKind) {
    case VidletSerialFault::Kind::BREAK_CHECKSUM: {
      // The place counts from the end of the whole answer, across its chunks.
      ULONG lFromEnd = lFault.mValue;
      // With chunks of 3 and 2 bytes and place 4, the last chunk is passed and 2 remain, which is
      // the middle byte of the first chunk. A place beyond the whole answer changes nothing.
      for (auto lChunk = aReply.rbegin(); lChunk != aReply.rend(); ++lChunk) {
        if (lFromEnd <= lChunk->mBytes.size()) {
          UCHAR& lByte = lChunk->mBytes[lChunk->mBytes.size() - lFromEnd];
          lByte = static_cast<UCHAR>(~lByte);
          break;
        }
        lFromEnd -= static_cast<ULONG>(lChunk->mBytes.size());
      }
      return aReply;
    }
    case VidletSerialFault::Kind::SPLIT: {
      VidletBytes lAll;
      for (const VidletReplyChunk& lChunk : aReply) lAll.insert(lAll.end(), lChunk.mBytes.begin(), lChunk.mBytes.end());
      VidletReply lSplit;
      size_t lAt = 0;
      // Sizes 2 and 3 cut a 9-byte answer into 2, 3 and 4 bytes, the rest going out as one last
      // chunk. The first keeps the answer's own delay and the others get the gap; delays of the
      // old later chunks are lost.
      for (ULONG lSize : lFault.mSizes) {
        if (lAt >= lAll.size()) break;
        const size_t lEnd = std::min(lAll.size(), lAt + lSize);
        lSplit.push_back({VidletBytes(lAll.begin() + static_cast<std::ptrdiff_t>(lAt), lAll.begin() + static_cast<std::ptrdiff_t>(lEnd)),
                          lSplit.empty() ? aReply.front().mDelayMs : lFault.mValue});
        lAt = lEnd;
      }
      if (lAt < lAll.size()) {
        lSplit.push_back({VidletBytes(lAll.begin() + static_cast<std::ptrdiff_t>(lAt), lAll.end()),
                          lSplit.empty() ? aReply.front().mDelayMs : lFault.mValue});
      }
      return lSplit;
    }
    case VidletSerialFault::Kind::LATE:
      // Delays add up from chunk to chunk when sent, so moving the first one moves the whole
      // answer.
      aReply.front().mDelayMs += lFault.mValue;
      return aReply;
    default:
      return aReply;
  }
}

}  // namespace tbhardware
