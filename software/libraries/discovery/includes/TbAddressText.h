// The address texts of the system and their readers.
//
// IP addresses read and write as "[a.b.c.d]"; device MAC addresses are written with hyphens,
// adapter identifiers with colons, and both forms are read. Addresses are held as octets in
// network order (first octet first).
#pragma once

#include <netinet/in.h>

#include "TbString.h"
#include "Win32Types.h"

// "[%u.%u.%u.%u]".
TbString TbFormatIPAddress(const UCHAR aOctets[4]);
// "%02X-%02X-%02X-%02X-%02X-%02X", the form of a device MAC address.
TbString TbFormatDeviceMAC(const UCHAR aMAC[6]);
// "%02X:%02X:%02X:%02X:%02X:%02X", the form of an adapter identifier.
TbString TbFormatAdapterMAC(const UCHAR aMAC[6]);

// Reads an opening bracket and four decimal numbers separated by dots; what follows the fourth
// number is not looked at. A number above 255 is refused: taking it modulo 256 would quietly
// address another host. False leaves aOctets unchanged.
bool TbReadIPText(const char* aText, UCHAR aOctets[4]);
// Reads six two-digit hexadecimal bytes separated by one kind of separator, all hyphens or all
// colons; what follows the sixth byte is not looked at. False leaves aMAC unchanged.
bool TbReadMACText(const char* aText, UCHAR aMAC[6]);

// Throws 3 (TB_RESULT_BAD_ADDRESS) "Invalid numerical IP address" unless aText reads as above.
void ParseNumericAddress(const char* aText, UCHAR aOctets[4]);
// A text beginning with "[" is numeric; any other is a host name for the system's resolver
// (its first IPv4 address). No address throws 3 "Cannot resolve name to address".
void ResolveAddress(const char* aText, UCHAR aOctets[4]);
// Family IPv4, aPort in network order, the address from ResolveAddress.
void FillSocketAddress(const char* aText, USHORT aPort, sockaddr_in& aAddress);
