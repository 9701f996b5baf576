// The rules of the five time-out words of IOCTL_SET_TIMEOUT, shared by both drivers.
#pragma once

#include <cstring>

#include "TbDriverControl.h"
#include "TbDriverRecords.h"

inline constexpr int TB_TIMEOUT_WORD_COUNT = 5;

struct TbTimeoutRule {
  bool mZeroAllowed;   // 0 is a value (else it is refused as invalid)
  ULONG mDefault;      // what IOCTL_TIMEOUT_DEFAULT sets
  bool mHasMaximum;    // IOCTL_TIMEOUT_MAXIMUM is allowed
  ULONG mMaximumValue; // what IOCTL_TIMEOUT_MAXIMUM sets
  ULONG mLowest;       // accepted range, compared unsigned
  ULONG mHighest;
};

// Answer, first packet, between packets (accepts less than its own maximum sets), whole
// request, interrupt wait.
inline constexpr TbTimeoutRule TB_TIMEOUT_RULES[TB_TIMEOUT_WORD_COUNT] = {
    {false, 1000, true, 32767, 1, 32767},
    {true, 0, true, 600000000, 0, 600000000},
    {true, 0, true, 600000000, 0, 60000000},
    {false, 60000, true, 600000000, 1, 600000000},
    {false, 1000, false, 0, 1, 5000},
};

// Applies one word to aTimeout; returns TB_STATUS_SUCCESS or the word's failure status.
inline ULONG TbApplyTimeoutWord(int aWord, LONG aValue, ULONG& aTimeout) {
  const TbTimeoutRule& lRule = TB_TIMEOUT_RULES[aWord];
  switch (aValue) {
    case IOCTL_TIMEOUT_UNCHANGED:
      return TB_STATUS_SUCCESS;
    case IOCTL_TIMEOUT_DEFAULT:
      aTimeout = lRule.mDefault;
      return TB_STATUS_SUCCESS;
    case IOCTL_TIMEOUT_INVALID:
      return TB_STATUS_INVALID_ARGUMENT;
    case IOCTL_TIMEOUT_MAXIMUM:
      if (!lRule.mHasMaximum) return TB_STATUS_INVALID_ARGUMENT;
      aTimeout = lRule.mMaximumValue;
      return TB_STATUS_SUCCESS;
    case 0:
      if (!lRule.mZeroAllowed) return TB_STATUS_INVALID_ARGUMENT;
      break;
    default:
      break;
  }
  ULONG lValue = static_cast<ULONG>(aValue);
  if (lValue < lRule.mLowest || lValue > lRule.mHighest) return TB_STATUS_INTERNAL_ERROR;
  aTimeout = lValue;
  return TB_STATUS_SUCCESS;
}

// Applies a whole request: 16 or more bytes (shorter: invalid argument); a word not supplied
// (or only partly supplied) reads as unchanged. Every valid word is applied; the status is that of the last failing one.
inline ULONG TbApplyTimeouts(const void* aInput, ULONG aLength,
                             ULONG (&aTimeouts)[TB_TIMEOUT_WORD_COUNT]) {
  if (aInput == nullptr || aLength < 16) return TB_STATUS_INVALID_ARGUMENT;
  LONG lWords[TB_TIMEOUT_WORD_COUNT] = {IOCTL_TIMEOUT_UNCHANGED, IOCTL_TIMEOUT_UNCHANGED,
                                        IOCTL_TIMEOUT_UNCHANGED, IOCTL_TIMEOUT_UNCHANGED,
                                        IOCTL_TIMEOUT_UNCHANGED};
  // Only whole words count; bytes beyond the record are ignored.
  ULONG lTaken = (aLength < sizeof(lWords) ? aLength : static_cast<ULONG>(sizeof(lWords))) & ~3u;
  std::memcpy(lWords, aInput, lTaken);
  ULONG lStatus = TB_STATUS_SUCCESS;
  for (int lWord = 0; lWord < TB_TIMEOUT_WORD_COUNT; ++lWord) {
    ULONG lResult = TbApplyTimeoutWord(lWord, lWords[lWord], aTimeouts[lWord]);
    if (lResult != TB_STATUS_SUCCESS) lStatus = lResult;
  }
  return lStatus;
}
