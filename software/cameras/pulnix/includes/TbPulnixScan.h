// The TM-6710's configuration reply taken apart; the answers themselves are read against scan
// patterns with tbcamlib::ScanAnswer (TbAnswerScan.h).
#pragma once

#include <string>

#include "Win32Types.h"

namespace tbpulnix {

// The TM-6710's configuration reply ":" ACK "RR" <payload> "\r" (aSize bytes, the carriage
// return last): aPayload the text between; false for any other form or an empty payload.
bool ParseConfigReply(const char* aReply, size_t aSize, std::string& aPayload);

}  // namespace tbpulnix
