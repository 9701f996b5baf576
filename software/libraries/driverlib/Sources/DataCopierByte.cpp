/*
 * Runs a small program of copies, reverse copies, moves and loops that spreads packet bytes over
 * the output, starting again at its first operation when it ends. Reset checks the program and
 * works out how much input one pass takes and how far it moves the output; the size conversions
 * and the seek build on these two figures. CopyPacket seeks to its packet's input offset each
 * time, so packets need not arrive in order, then runs operations until payload or output stops
 * it. Cursor, loop and remainder fields carry the state from the seek into the copy.
 */
#include <algorithm>
#include <climits>
#include <cstring>

#include "DataCopier.h"

namespace {

// Products of a 32-bit loop count and a 64-bit position change can exceed 64 bits, so the loop
// checks in Reset use this type.
__extension__ typedef __int128 Wide;

// The largest 32-bit count (a Windows ULONG; the C macro of that name is 64 bits here).
constexpr ULONGLONG kMax32 = 0xFFFFFFFFu;

// Applies one operation other than a loop to a simulated position; false when it breaks
// its operand rule there.
bool Simulate(UCHAR aCode, ULONG aOperand, LONGLONG& aPosition, ULONGLONG& aInput, LONGLONG& aMargin) {
  switch (aCode) {
    case DataCopierByte::OP_COPY:
      if (aOperand == 0) return false;
      aInput += aOperand;
      aPosition += aOperand;
      return true;
    case DataCopierByte::OP_COPY_BYTE:
    case DataCopierByte::OP_COPY_WORD:
    case DataCopierByte::OP_COPY_DWORD: {
      ULONG lSize = aCode == DataCopierByte::OP_COPY_BYTE ? 1 : aCode == DataCopierByte::OP_COPY_WORD ? 2 : 4;
      if (aOperand != lSize) return false;
      aInput += aOperand;
      aPosition += aOperand;
      return true;
    }
    case DataCopierByte::OP_COPY_REVERSE:
    case DataCopierByte::OP_BACK:
      if (aOperand == 0 || aPosition < static_cast<LONGLONG>(aOperand)) return false;
      // Remembers the lowest position a backward step reaches, from which Reset judges the later
      // iterations of a loop.
      aMargin = std::min<LONGLONG>(aMargin, aPosition - aOperand);
      if (aCode == DataCopierByte::OP_COPY_REVERSE) aInput += aOperand;
      aPosition -= aOperand;
      return true;
    case DataCopierByte::OP_FORWARD:
      if (aOperand == 0) return false;
      aPosition += aOperand;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool DataCopierByte::Reset() {
  mCursor = 0;
  mRemaining = 0;
  mLoopCount = 0;
  mLoopStart = NO_LOOP;
  // Stays 0 when the program is refused, which makes CopyPacket return at once instead of dividing
  // by it.
  mInputPerPass = 0;
  mOutputPerPass = 0;
  if (mSetting == nullptr) return false;
  ULONG lCount = mSetting->mCopyOpCount;
  if (lCount == 0 || lCount > DATA_RECEIVER_MAX_COPY_OPS) return false;
  LONGLONG lPosition = 0;
  ULONGLONG lInput = 0;
  for (ULONG i = 0; i < lCount;) {
    UCHAR lCode = Code(i);
    ULONG lOperand = Op(i).mOperand;
    if (lCode == OP_END_LOOP) return false;  // no loop open
    if (lCode != OP_LOOP) {
      LONGLONG lMargin = LLONG_MAX;
      if (!Simulate(lCode, lOperand, lPosition, lInput, lMargin)) return false;
      ++i;
      continue;
    }
    if (lOperand == 0) return false;
    // One iteration of the body; the others repeat it shifted by its position change, so
    // the rules hold for all when they hold for the first and (moving down) the last.
    LONGLONG lBodyPosition = lPosition;
    ULONGLONG lBodyInput = 0;
    LONGLONG lMargin = LLONG_MAX;
    ULONG j = i + 1;
    for (; j < lCount && Code(j) != OP_END_LOOP; ++j) {
      if (Code(j) == OP_LOOP) return false;  // loops do not nest
      if (!Simulate(Code(j), Op(j).mOperand, lBodyPosition, lBodyInput, lMargin)) return false;
    }
    if (j >= lCount || Op(j).mOperand != 0) return false;  // left open, or a bad end
    // A body that takes no input would spin through its iterations without progress.
    if (lBodyInput == 0) return false;
    LONGLONG lDelta = lBodyPosition - lPosition;
    // Each iteration shifts the lowest point by lDelta. From position 10, a body of back 4 and
    // copy 1 has margin 6 and delta -3: three iterations reach 6 - 6 = 0 and pass, a fourth would
    // reach -3 and is refused.
    if (lDelta < 0 && lMargin != LLONG_MAX && static_cast<Wide>(lMargin) + static_cast<Wide>(lOperand - 1) * lDelta < 0) {
      return false;
    }
    Wide lEnd = static_cast<Wide>(lPosition) + static_cast<Wide>(lOperand) * lDelta;
    Wide lTaken = static_cast<Wide>(lInput) + static_cast<Wide>(lOperand) * static_cast<Wide>(lBodyInput);
    if (lEnd < 0 || lEnd > kMax32 || lTaken > kMax32) return false;
    // Stored under the loop's own index, so that ComputeOutputOffset can skip iterations by
    // arithmetic instead of running them.
    mLoopBodyInput[i] = static_cast<ULONG>(lBodyInput);
    mLoopBodyDelta[i] = lDelta;
    mLoopEnd[i] = j;
    lPosition = static_cast<LONGLONG>(lEnd);
    lInput = static_cast<ULONGLONG>(lTaken);
    i = j + 1;
  }
  // Programs whose pass moves the output nowhere have no pass arithmetic: not taken.
  if (lInput == 0 || lInput > kMax32 || lPosition <= 0 || lPosition > static_cast<LONGLONG>(kMax32)) {
    return false;
  }
  mInputPerPass = static_cast<ULONG>(lInput);
  mOutputPerPass = static_cast<ULONG>(lPosition);
  return true;
}

// Scales by the pass figures: with copy 2, forward 2 a pass takes 2 bytes and moves 4, so 1000
// input bytes give 2000. Multiplying first in 64 bits keeps the fraction of a pass; the result is
// rounded down and capped at 32 bits.
ULONG DataCopierByte::ComputeOutputSize(ULONG aInputBytes) const {
  if (mInputPerPass == 0) return 0;
  ULONGLONG lPass = mOutputPerPass != 0 ? mOutputPerPass : mOutputSize;
  ULONGLONG lOutput = static_cast<ULONGLONG>(aInputBytes) * lPass / mInputPerPass;
  return static_cast<ULONG>(std::min<ULONGLONG>(lOutput, kMax32));
}

ULONG DataCopierByte::ComputeInputSize(ULONG aOutputBytes) const {
  ULONGLONG lPass = mOutputPerPass != 0 ? mOutputPerPass : mOutputSize;
  if (lPass == 0) return 0;
  ULONGLONG lInput = static_cast<ULONGLONG>(mInputPerPass) * aOutputBytes / lPass;
  return static_cast<ULONG>(std::min<ULONGLONG>(lInput, kMax32));
}

void DataCopierByte::SetInputSize(ULONG aInputBytes) {
  mOutputSize = ComputeOutputSize(aInputBytes);
  UpdateLastPacketId();
}

// Finds where an input byte lands and leaves the program state there for CopyPacket. For a loop of
// 3 over copy 2, forward 2, a pass takes 6 and moves 12. Offset 9 skips one pass (position 12, 3
// left), then one iteration (position 16, 1 left), and stops inside the copy at 17 with mRemaining
// 1.
ULONGLONG DataCopierByte::ComputeOutputOffset(ULONG aInputOffset) {
  mRemaining = 0;
  mLoopCount = 0;
  mLoopStart = NO_LOOP;
  mCursor = 0;
  // Reset accepted the program, so a pass takes input and moves the output forward.
  LONGLONG lPosition = static_cast<LONGLONG>(mOutputPerPass) * (aInputOffset / mInputPerPass);
  ULONG a = aInputOffset % mInputPerPass;
  ULONG lCount = ProgramLength();
  for (;;) {
    if (mCursor >= lCount) mCursor = 0;
    UCHAR lCode = Code(mCursor);
    ULONG lOperand = Op(mCursor).mOperand;
    switch (lCode) {
      case OP_COPY:
      case OP_COPY_BYTE:
      case OP_COPY_WORD:
      case OP_COPY_DWORD:
      case OP_COPY_REVERSE: {
        LONGLONG lSign = lCode == OP_COPY_REVERSE ? -1 : 1;
        // Strictly less: an offset at the end of a copy belongs to the next one, after the moves
        // between them.
        if (a < lOperand) {
          mCurrentOperation = lCode;
          mRemaining = lOperand - a;
          ++mCursor;
          return static_cast<ULONGLONG>(lPosition + lSign * a);
        }
        a -= lOperand;
        lPosition += lSign * lOperand;
        ++mCursor;
        break;
      }
      case OP_BACK: lPosition -= lOperand; ++mCursor; break;
      case OP_FORWARD: lPosition += lOperand; ++mCursor; break;
      case OP_LOOP: {
        ULONGLONG lBody = mLoopBodyInput[mCursor];
        LONGLONG lDelta = mLoopBodyDelta[mCursor];
        if (a >= lBody * lOperand) {
          a -= static_cast<ULONG>(lBody * lOperand);
          lPosition += lDelta * lOperand;
          mCursor = mLoopEnd[mCursor] + 1;
        } else {
          ULONG lSkipped = static_cast<ULONG>(a / lBody);
          a -= static_cast<ULONG>(lSkipped * lBody);
          lPosition += lDelta * lSkipped;
          // Counts the iteration being entered too, because OP_END_LOOP decrements before it
          // tests: 3 iterations with 1 skipped leave 2.
          mLoopCount = lOperand - lSkipped;
          mLoopStart = mCursor + 1;
          ++mCursor;
        }
        break;
      }
      default:  // OP_END_LOOP
        if (--mLoopCount > 0) {
          mCursor = mLoopStart;
        } else {
          mLoopStart = NO_LOOP;
          ++mCursor;
        }
        break;
    }
  }
}

bool DataCopierByte::CopyPacket(const UCHAR* aData, ULONG aCount, ULONG aInputOffset) {
  if (mInputPerPass == 0 || mBuffer == nullptr) return true;
  ULONGLONG lPosition = ComputeOutputOffset(aInputOffset);
  const ULONGLONG lLimit = OutputLimit();
  auto lFree = [&] { return lPosition >= lLimit ? 0 : lLimit - lPosition; };
  ULONG lCount = ProgramLength();
  for (;;) {
    UCHAR lCode;
    ULONG lOperand = 0;
    if (mRemaining != 0) {
      lCode = mCurrentOperation;
    } else {
      if (mCursor >= lCount) mCursor = 0;
      lCode = Code(mCursor);
      lOperand = Op(mCursor).mOperand;
      ++mCursor;
      // Relies on the copy operations being numbered up to OP_COPY_REVERSE and the moves and loop
      // marks above it.
      if (lCode <= OP_COPY_REVERSE) {
        mCurrentOperation = lCode;
        mRemaining = lOperand;
      }
    }
    switch (lCode) {
      case OP_COPY:
      case OP_COPY_BYTE:
      case OP_COPY_WORD:
      case OP_COPY_DWORD: {
        ULONGLONG lRoom = lFree();
        // Room is tested before payload: if an operation ends with both used up, the next copy
        // returns true for the full output, not false for missing data.
        if (lRoom == 0) return true;
        if (aCount == 0) return false;
        ULONG lTaken = static_cast<ULONG>(std::min<ULONGLONG>(std::min(mRemaining, aCount), lRoom));
        std::memcpy(mBuffer + lPosition, aData, lTaken);
        aData += lTaken;
        aCount -= lTaken;
        mRemaining -= lTaken;
        lPosition += lTaken;
        if (mRemaining != 0) return false;
        break;
      }
      case OP_COPY_REVERSE: {
        // Writes go below the position: it must lie inside the output.
        if (lPosition == 0 || lPosition > lLimit) return true;
        if (aCount == 0) return false;
        ULONG lTaken = static_cast<ULONG>(std::min<ULONGLONG>(std::min(mRemaining, aCount), lPosition));
        // The position is the end of the area, not its first byte: from position 8, three bytes
        // land at 7, 6 and 5.
        for (ULONG i = 0; i < lTaken; ++i) mBuffer[lPosition - 1 - i] = aData[i];
        aData += lTaken;
        aCount -= lTaken;
        mRemaining -= lTaken;
        lPosition -= lTaken;
        if (mRemaining != 0) return false;
        break;
      }
      case OP_BACK:
        if (lPosition == 0 || lOperand > lPosition) return true;
        lPosition -= lOperand;
        break;
      case OP_FORWARD:
        // Moving exactly to the limit is allowed, since a reverse copy or a move back can continue
        // from there; going farther ends the copy.
        if (lOperand > lFree()) return true;
        lPosition += lOperand;
        break;
      case OP_LOOP:
        mLoopCount = lOperand;
        // The cursor was already advanced past OP_LOOP, so this is the first operation of the
        // body.
        mLoopStart = mCursor;
        break;
      default:  // OP_END_LOOP
        if (--mLoopCount > 0) {
          mCursor = mLoopStart;
        } else {
          mLoopStart = NO_LOOP;
        }
        break;
    }
  }
}
