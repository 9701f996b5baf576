/*
 * Checks the frame of a configuration reply and extracts the payload between its four-byte head
 * and the closing carriage return.
 */
#include "TbPulnixScan.h"

#include <cstring>

namespace tbpulnix {

bool ParseConfigReply(const char* aReply, size_t aSize, std::string& aPayload) {
  static constexpr char HEAD[] = {':', 0x06, 'R', 'R'};
  aPayload.clear();
  // At least six bytes: head, one payload byte and the carriage return. The size is tested before
  // the bytes are touched.
  if (aReply == nullptr || aSize < sizeof HEAD + 2 || std::memcmp(aReply, HEAD, sizeof HEAD) != 0 ||
      aReply[aSize - 1] != '\r') {
    return false;
  }
  aPayload.assign(aReply + sizeof HEAD, aSize - sizeof HEAD - 1);
  return true;
}

}  // namespace tbpulnix
