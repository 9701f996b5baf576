// The drivers' address texts in the registry: a MAC address as six hexadecimal numbers
// separated by "-" (either case), an IP address as four decimal numbers separated by ".".
// A number is the longest run of digits at the cursor (an empty run is 0) and each byte keeps
// the low 8 bits of its number; the separator must follow each number but the last; text
// after the last number is ignored.
#pragma once

#include <string_view>

#include "IP.h"

bool TbParseEthAddress(std::string_view aText, Ethernet::EthAddress& aAddress);
bool TbParseIpAddress(std::string_view aText, IP::IPAddress& aAddress);
