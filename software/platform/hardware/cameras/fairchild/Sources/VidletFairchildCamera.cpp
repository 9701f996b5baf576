/*
 * Simulates line-scan cameras that take each command as two frames. OnFrame remembers a known
 * mnemonic in mPending, and the next frame that is neither a mnemonic nor the reset goes with it
 * to Take. Take checks the numbers against the mCommands table, which the constructor fills per
 * Kind, then writes mValues or mPairs, or queues an answer for the query. Tests read and preset
 * the same maps through accessors that lock mLock.
 */
#include "VidletFairchildCamera.h"

#include <cstdio>
#include <sstream>

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sOsprey2K(VidletFairchildOsprey2KModel::NAME, [] {
  return std::make_unique<VidletFairchildOsprey2KModel>();
});
const VidletCameraRegistration sOsprey4K(VidletFairchildOsprey4KModel::NAME, [] {
  return std::make_unique<VidletFairchildOsprey4KModel>();
});
const VidletCameraRegistration sOwl(VidletFairchildOwlModel::NAME, [] {
  return std::make_unique<VidletFairchildOwlModel>();
});

// Stands in Range::mValues where other commands hold their count of arguments, and marks a command
// that takes one number and answers instead of storing.
constexpr int QUERY = 0;

}  // namespace

// The framer cuts the input at each carriage return and leaves it on the frame, which is why
// OnFrame drops the last byte.
VidletFairchildCamera::VidletFairchildCamera(Kind aKind)
    : VidletFramedPeer(std::make_unique<VidletTerminatedFramer>(VidletBytes{'\r'})), mKind(aKind) {
  SetCameraLine(VidletLineOf(LINE));
  // Each entry is minimum, maximum and number of arguments. With two arguments the range bounds
  // the second one; Take checks the first by itself.
  mCommands["SSM"] = {1, 4, 1};
  mCommands["SCM"] = {1, 6, 1};
  mCommands["LED"] = {0, 3, 1};
  mCommands["STP"] = {0, 6, 1};
  if (aKind == Kind::Owl) {
    mCommands["SLR"] = {204, 38610, 1};
    mCommands["SBS"] = {0, 2, 1};
    mCommands["SIT"] = {20, 4900, 1};
    mCommands["SDN"] = {0, 1023, 2};
    // Here 1 to 8 bounds the converter number, since a query carries no value.
    mCommands["GDN"] = {1, 8, QUERY};
  } else {
    mCommands["SLR"] = {25, aKind == Kind::Osprey4K ? 23800 : 45000, 1};
    mCommands["TDI"] = {1, 5, 1};
    mCommands["SGN"] = {0, 1023, 2};
    mCommands["SON"] = {0, 255, 2};
  }
  PowerOn();
}

// Empties both maps first, so values from PresetConverter are lost too. The reset count, the
// pending mnemonic and the answer delay stay as they are. It reads mKind, which must be set before
// the call.
void VidletFairchildCamera::PowerOn() {
  mValues.clear();
  mPairs.clear();
  mValues["SSM"] = 1;
  mValues["SCM"] = 5;
  mValues["LED"] = 0;
  mValues["STP"] = 0;
  if (mKind == Kind::Owl) {
    mValues["SLR"] = 8000;
    mValues["SBS"] = 0;
    mValues["SIT"] = 4900;
    for (long lConverter = 1; lConverter <= 8; ++lConverter) mPairs[{"SDN", lConverter}] = 512;
  } else {
    mValues["SLR"] = 8000;
    mValues["TDI"] = 5;
    for (long lChannel = 0; lChannel < 4; ++lChannel) {
      mPairs[{"SGN", lChannel}] = 400;
      mPairs[{"SON", lChannel}] = 64;
    }
  }
}

long VidletFairchildCamera::Value(const std::string& aMnemonic) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mValues.find(aMnemonic);
  // No range in the command table admits a negative number, so a setting taken over the line can't
  // be mistaken for MISSING.
  return lAt == mValues.end() ? MISSING : lAt->second;
}

long VidletFairchildCamera::Channel(const std::string& aMnemonic, int aChannel) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mPairs.find({aMnemonic, aChannel});
  return lAt == mPairs.end() ? MISSING : lAt->second;
}

long VidletFairchildCamera::Converter(int aNumber) const { return Channel("SDN", aNumber); }

void VidletFairchildCamera::PresetConverter(int aNumber, long aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mPairs[{"SDN", aNumber}] = aValue;
}

int VidletFairchildCamera::CountResets() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mResets;
}

void VidletFairchildCamera::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

// The camera answers nothing it does not take.
VidletBytes VidletFairchildCamera::RefusalOf(const VidletBytes&) const { return {}; }

void VidletFairchildCamera::Take(const std::string& aMnemonic, const std::string& aArguments, VidletReply& aReply) {
  // at() throws for an unknown mnemonic; OnFrame calls Take only with one it found in mCommands.
  const Range& lRange = mCommands.at(aMnemonic);
  std::istringstream lStream(aArguments);
  long lFirst = 0, lSecond = 0;
  std::string lRest;
  if (!(lStream >> lFirst)) return;
  const bool lTwo = static_cast<bool>(lStream >> lSecond);
  // Text after two numbers drops the whole line: "2 400 7" stores nothing.
  if (lStream >> lRest) return;
  if (lRange.mValues == QUERY) {
    if (lTwo || lFirst < lRange.mMinimum || lFirst > lRange.mMaximum) return;
    // The query reads what SDN stored, so the key is "SDN" and not the query's own mnemonic.
    // PowerOn fills converters 1 to 8 for the Owl, the one kind that has this query.
    const std::string lAnswer = std::to_string(mPairs[{"SDN", lFirst}]) + "\r";
    aReply.push_back({VidletBytes(lAnswer.begin(), lAnswer.end()), mDelayMs});
    return;
  }
  if (lRange.mValues == 1) {
    if (lTwo || lFirst < lRange.mMinimum || lFirst > lRange.mMaximum) return;
    mValues[aMnemonic] = lFirst;
    return;
  }
  if (!lTwo || lSecond < lRange.mMinimum || lSecond > lRange.mMaximum) return;
  const bool lConverter = aMnemonic == "SDN";
  // Converters count from 1, channels from 0. "4 5" after SGN passes the value check with 5 but is
  // dropped here, because channel 4 is above 3.
  if (lConverter ? (lFirst < 1 || lFirst > 8) : (lFirst < 0 || lFirst > 3)) return;
  mPairs[{aMnemonic, lFirst}] = lSecond;
}

void VidletFairchildCamera::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  const std::string lLine(aFrame.begin(), aFrame.end() - 1);
  // Tested before the pending mnemonic is used, so a reset works even where an argument line is
  // due, and it discards the waiting mnemonic.
  if (lLine == "RSS") {
    PowerOn();
    ++mResets;
    mPending.clear();
    return;
  }
  // A second mnemonic in a row replaces the first, which is then forgotten without effect.
  if (mCommands.count(lLine) != 0) {
    mPending = lLine;
    return;
  }
  const std::string lMnemonic = mPending;
  // Cleared before Take runs, so an argument line that is refused still uses up its mnemonic and
  // the next try must send both lines again.
  mPending.clear();
  if (!lMnemonic.empty()) Take(lMnemonic, lLine, aReply);
}

}  // namespace tbhardware
