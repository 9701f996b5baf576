/*
 * Acts out a camera with a text protocol. The framer delivers one command up to its carriage
 * return, OnFrame parses it, changes or reads the settings, and queues the echo followed by the
 * result, while refused commands go through RefusalOf. The control mode is held apart from the
 * numeric settings because it is a character. The public accessors take mLock; OnFrame and PowerOn
 * use the same settings without taking it themselves.
 */
#include "VidletPerkinElmerLD3500Camera.h"

#include <cctype>
#include <string>

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sLD3500(VidletPerkinElmerLD3500Model::NAME, [] {
  return std::make_unique<VidletPerkinElmerLD3500Model>();
});

constexpr long NUMBER_MAX = 7;

VidletBytes BytesOf(const std::string& aText) { return VidletBytes(aText.begin(), aText.end()); }

// Signs, blanks and empty text fail here. The limit of five digits keeps the value at 99999 or
// below, so std::stol cannot overflow on text that passed.
bool IsNumber(const std::string& aText) {
  if (aText.empty() || aText.size() > 5) return false;
  for (char lChar : aText) {
    if (std::isdigit(static_cast<unsigned char>(lChar)) == 0) return false;
  }
  return true;
}

}  // namespace

VidletPerkinElmerLD3500Model::VidletPerkinElmerLD3500Model()
    : VidletFramedPeer(std::make_unique<VidletTerminatedFramer>(VidletBytes{'\r'})) {
  SetCameraLine(VidletLineOf(LINE));
  PowerOn();
}

// The keys set here are also the numeric names a "G" command can read. An offset given through
// Preset returns to 0.
void VidletPerkinElmerLD3500Model::PowerOn() {
  mControlMode = 'M';
  mNumbers["G"] = 0;
  mNumbers["OS"] = 0;
}

char VidletPerkinElmerLD3500Model::ControlMode() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mControlMode;
}

long VidletPerkinElmerLD3500Model::Value(const std::string& aName) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mNumbers.find(aName);
  return lAt == mNumbers.end() ? -1 : lAt->second;
}

void VidletPerkinElmerLD3500Model::PresetControlMode(char aMode) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mControlMode = aMode;
}

// A name not yet in the map is added and from then on can be read over the line.
void VidletPerkinElmerLD3500Model::Preset(const std::string& aName, long aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mNumbers[aName] = aValue;
}

int VidletPerkinElmerLD3500Model::CountResets() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mResets;
}

void VidletPerkinElmerLD3500Model::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

// The frame still carries its carriage return, so "S G 8\r" becomes "S G 8\rERR.\r".
VidletBytes VidletPerkinElmerLD3500Model::RefusalOf(const VidletBytes& aFrame) const {
  VidletBytes lAnswer = aFrame;
  const VidletBytes lRefusal = BytesOf("ERR.\r");
  lAnswer.insert(lAnswer.end(), lRefusal.begin(), lRefusal.end());
  return lAnswer;
}

void VidletPerkinElmerLD3500Model::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  // Drops the closing carriage return for comparing; lEcho keeps it for the answer.
  const std::string lCommand(aFrame.begin(), aFrame.end() - 1);
  if (lCommand == "R") {
    PowerOn();
    ++mResets;
    return;
  }
  const std::string lEcho(aFrame.begin(), aFrame.end());
  // Left empty, this means refusal. A single space marks a set that was taken and has no value
  // text to send; it is cleared before the answer is built.
  std::string lAnswer;
  if (lCommand.rfind("G ", 0) == 0) {
    const std::string lName = lCommand.substr(2);
    if (lName == "EM") {
      lAnswer = std::string("Value: ") + mControlMode + "\r";
    } else if (mNumbers.count(lName) != 0) {
      // The count() test comes first because operator[] would add an unknown name to the map.
      lAnswer = "Value: " + std::to_string(mNumbers[lName]) + "\r";
    }
  } else if (lCommand.rfind("S ", 0) == 0) {
    const std::string lRest = lCommand.substr(2);
    const size_t lSpace = lRest.find(' ');
    const std::string lName = lRest.substr(0, lSpace);
    // "S G 7" gives the name "G" and the value "7". Without a second space the whole rest is the
    // name and the value is empty, which both settings refuse.
    const std::string lValue = lSpace == std::string::npos ? std::string() : lRest.substr(lSpace + 1);
    if (lName == "EM" && (lValue == "M" || lValue == "S")) {
      mControlMode = lValue[0];
      lAnswer = " ";
    } else if (lName == "G" && IsNumber(lValue) && std::stol(lValue) <= NUMBER_MAX) {
      mNumbers["G"] = std::stol(lValue);
      lAnswer = " ";
    }
  }
  if (lAnswer.empty()) {
    aReply.push_back({RefusalOf(aFrame), mDelayMs});
    return;
  }
  if (lAnswer == " ") lAnswer.clear();
  aReply.push_back({BytesOf(lEcho + lAnswer + "OK.\r"), mDelayMs});
}

}  // namespace tbhardware
