/*
 * Simulates the camera end of a serial line that speaks two-letter ASCII commands ended by CR LF.
 * OnBytes gathers bytes into lines, records each finished command and sends back what Answer makes
 * of it, after the set delay. The values, scripted answers and records are shared with the calling
 * test code under one mutex.
 */
#include "VidletJAIAsciiPeer.h"

#include <cstdlib>

namespace tbhardware {

void VidletJAIAsciiPeer::Preset(const std::string& aCommand, int aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mValues[aCommand] = aValue;
}

void VidletJAIAsciiPeer::AnswerQueryWith(const std::string& aCommand, const std::string& aAnswer) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mAnswers[aCommand] = aAnswer;
}

void VidletJAIAsciiPeer::SetSilent(bool aSilent) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mSilent = aSilent;
}

void VidletJAIAsciiPeer::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

// Gives -1 for a command that was neither preset nor set over the line.
int VidletJAIAsciiPeer::Value(const std::string& aCommand) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mValues.find(aCommand);
  return lAt == mValues.end() ? -1 : lAt->second;
}

std::vector<UCHAR> VidletJAIAsciiPeer::GetReceived() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mReceived;
}

std::vector<std::string> VidletJAIAsciiPeer::GetCommands() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mCommands;
}

// Values, scripted answers and a half-received line stay.
void VidletJAIAsciiPeer::ClearReceived() {
  std::lock_guard<std::mutex> lGuard(mLock);
  mReceived.clear();
  mCommands.clear();
}

// The caller holds mLock. "XY=5" stores 5 under "XY" and gives COMPLETE, after which "XY?" gives
// "XY=5". A scripted answer goes before the stored value and is sent as it stands, so it must
// bring its own line end.
std::string VidletJAIAsciiPeer::Answer(const std::string& aCommand) {
  if (aCommand.size() == 3 && aCommand[2] == '?') {
    const std::string lName = aCommand.substr(0, 2);
    const auto lScripted = mAnswers.find(lName);
    if (lScripted != mAnswers.end()) return lScripted->second;
    const auto lAt = mValues.find(lName);
    if (lAt == mValues.end()) return "NAK\r\n";
    return lName + "=" + std::to_string(lAt->second) + "\r\n";
  }
  if (aCommand.size() > 3 && aCommand[2] == '=') {
    mValues[aCommand.substr(0, 2)] = std::atoi(aCommand.c_str() + 3);
    return "COMPLETE\r\n";
  }
  return "NAK\r\n";
}

void VidletJAIAsciiPeer::OnBytes(const UCHAR* aData, ULONG aSize, VidletSerialReply& aReply) {
  std::lock_guard<std::mutex> lGuard(mLock);
  // Bytes that arrive while silent are lost: they are neither recorded nor added to the line.
  if (mSilent) return;
  mReceived.insert(mReceived.end(), aData, aData + aSize);
  for (ULONG lAt = 0; lAt < aSize; ++lAt) {
    mLine.push_back(static_cast<char>(aData[lAt]));
    // mLine outlives the call, so a command may come in pieces, and one call may finish several.
    if (mLine.size() < 2 || mLine.compare(mLine.size() - 2, 2, "\r\n") != 0) continue;
    const std::string lCommand = mLine.substr(0, mLine.size() - 2);
    mLine.clear();
    mCommands.push_back(lCommand);
    const std::string lAnswer = Answer(lCommand);
    aReply.Send(std::vector<UCHAR>(lAnswer.begin(), lAnswer.end()), mDelayMs);
  }
}

}  // namespace tbhardware
