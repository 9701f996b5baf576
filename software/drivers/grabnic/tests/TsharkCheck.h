// tshark's verdict on a capture: every line of its detailed dissection that reports a
// malformed packet, a bad checksum, or an expert warning or error; empty when clean.
#pragma once

#include <string>

#include "TbVethNamespace.h"

// aFrames gets the number of frames in the capture.
inline std::string TsharkComplaints(const std::string& aCapture, int& aFrames) {
  std::string lSummary;
  if (TbVethNamespace::Run({"tshark", "-n", "-r", aCapture}, &lSummary) != 0) return "tshark failed: " + lSummary;
  aFrames = 0;
  for (char lCharacter : lSummary) aFrames += lCharacter == '\n';
  std::string lDetail;
  TbVethNamespace::Run({"tshark", "-n", "-r", aCapture, "-o", "ip.check_checksum:TRUE", "-V"}, &lDetail);
  std::string lComplaints;
  std::size_t lAt = 0;
  while (lAt < lDetail.size()) {
    std::size_t lEnd = lDetail.find('\n', lAt);
    if (lEnd == std::string::npos) lEnd = lDetail.size();
    std::string lLine = lDetail.substr(lAt, lEnd - lAt);
    if (lLine.find("Malformed") != std::string::npos || lLine.find("Status: Bad") != std::string::npos ||
        lLine.find("[Expert Info (Warning") != std::string::npos ||
        lLine.find("[Expert Info (Error") != std::string::npos) {
      lComplaints += lLine + "\n";
    }
    lAt = lEnd + 1;
  }
  return lComplaints;
}
