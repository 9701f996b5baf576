/*
 * Converts IPv4 and MAC addresses between bytes and text, and fills socket addresses from text.
 * Text that starts with a bracket is a numeric address; other text goes to the system's name
 * resolver. The two TbRead functions return false on bad input and leave their output alone, while
 * the parsing and resolving functions built on them throw TB_RESULT_BAD_ADDRESS. Octets are kept
 * in network order, first octet first.
 */
#include "TbAddressText.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

#include "TbErrorInfo.h"

namespace {

// Reads decimal digits at aText; at least one, value at most 255.
bool ReadOctet(const char*& aText, UCHAR& aOctet) {
  if (*aText < '0' || *aText > '9') return false;
  ULONG lValue = 0;
  while (*aText >= '0' && *aText <= '9') {
    lValue = lValue * 10 + static_cast<ULONG>(*aText - '0');
    // Checked after each digit, so a long run of digits cannot overflow: 256 fails at its third
    // digit. Leading zeros are accepted, and 007 reads as 7.
    if (lValue > 255) return false;
    ++aText;
  }
  aOctet = static_cast<UCHAR>(lValue);
  return true;
}

int HexValue(char aCharacter) {
  if (aCharacter >= '0' && aCharacter <= '9') return aCharacter - '0';
  if (aCharacter >= 'A' && aCharacter <= 'F') return aCharacter - 'A' + 10;
  if (aCharacter >= 'a' && aCharacter <= 'f') return aCharacter - 'a' + 10;
  return -1;
}

TbString FormatMAC(const UCHAR aMAC[6], char aSeparator) {
  // Twelve digits, five separators and the NUL make exactly 18.
  char lText[18];
  std::snprintf(lText, sizeof(lText), "%02X%c%02X%c%02X%c%02X%c%02X%c%02X", aMAC[0], aSeparator,
                aMAC[1], aSeparator, aMAC[2], aSeparator, aMAC[3], aSeparator, aMAC[4],
                aSeparator, aMAC[5]);
  return TbString(lText);
}

}  // namespace

TbString TbFormatIPAddress(const UCHAR aOctets[4]) {
  char lText[20];
  std::snprintf(lText, sizeof(lText), "[%u.%u.%u.%u]", aOctets[0], aOctets[1], aOctets[2],
                aOctets[3]);
  return TbString(lText);
}

TbString TbFormatDeviceMAC(const UCHAR aMAC[6]) { return FormatMAC(aMAC, '-'); }

TbString TbFormatAdapterMAC(const UCHAR aMAC[6]) { return FormatMAC(aMAC, ':'); }

bool TbReadIPText(const char* aText, UCHAR aOctets[4]) {
  if (aText == nullptr || *aText != '[') return false;
  const char* lCursor = aText + 1;
  UCHAR lOctets[4];
  for (int lIndex = 0; lIndex < 4; ++lIndex) {
    if (lIndex > 0 && *lCursor++ != '.') return false;
    if (!ReadOctet(lCursor, lOctets[lIndex])) return false;
  }
  // The octets are collected in a local array first, so a failure halfway leaves aOctets
  // unchanged.
  std::memcpy(aOctets, lOctets, 4);
  return true;
}

bool TbReadMACText(const char* aText, UCHAR aMAC[6]) {
  if (aText == nullptr) return false;
  // Every character is looked at in order, so a short text stops at its NUL.
  UCHAR lMAC[6];
  char lSeparator = 0;
  for (int lIndex = 0; lIndex < 6; ++lIndex) {
    if (lIndex > 0) {
      char lCharacter = *aText++;
      // The first separator sets the one that must follow throughout: 00-11-22 goes on, 00-11:22
      // is rejected.
      if (lIndex == 1 && (lCharacter == '-' || lCharacter == ':')) lSeparator = lCharacter;
      if (lCharacter != lSeparator || lSeparator == 0) return false;
    }
    int lHigh = HexValue(*aText);
    if (lHigh < 0) return false;
    // Reached only after a valid high digit, so the cursor cannot step over the terminating NUL.
    int lLow = HexValue(*++aText);
    if (lLow < 0) return false;
    ++aText;
    lMAC[lIndex] = static_cast<UCHAR>(lHigh * 16 + lLow);
  }
  std::memcpy(aMAC, lMAC, 6);
  return true;
}

void ParseNumericAddress(const char* aText, UCHAR aOctets[4]) {
  if (!TbReadIPText(aText, aOctets)) {
    throw TbErrorInfo("Invalid numerical IP address", TB_RESULT_BAD_ADDRESS, __FILE__, __LINE__,
                      0);
  }
}

void ResolveAddress(const char* aText, UCHAR aOctets[4]) {
  if (aText != nullptr && aText[0] == '[') {
    ParseNumericAddress(aText, aOctets);
    return;
  }
  addrinfo lHints{};
  lHints.ai_family = AF_INET;
  addrinfo* lFound = nullptr;
  if (aText == nullptr || getaddrinfo(aText, nullptr, &lHints, &lFound) != 0 ||
      lFound == nullptr) {
    throw TbErrorInfo("Cannot resolve name to address", TB_RESULT_BAD_ADDRESS, __FILE__,
                      __LINE__, 0);
  }
  // Takes the first result. The AF_INET hint ensures that it is a sockaddr_in, whose address is
  // already in network order.
  const auto* lAddress = reinterpret_cast<const sockaddr_in*>(lFound->ai_addr);
  std::memcpy(aOctets, &lAddress->sin_addr.s_addr, 4);
  freeaddrinfo(lFound);
}

void FillSocketAddress(const char* aText, USHORT aPort, sockaddr_in& aAddress) {
  UCHAR lOctets[4];
  // Resolved before aAddress is touched, so an exception leaves the caller's structure as it was.
  ResolveAddress(aText, lOctets);
  std::memset(&aAddress, 0, sizeof(aAddress));
  aAddress.sin_family = AF_INET;
  aAddress.sin_port = htons(aPort);
  std::memcpy(&aAddress.sin_addr.s_addr, lOctets, 4);
}
