// What a simulated Vidlet is started with, and the option parser of the device program.
#pragma once

#include <string>
#include <vector>

#include "Win32Types.h"

namespace tbhardware {

struct VidletSettings {
  // The device's IP address as the command protocol stores it: first number in the lowest
  // byte (the in_addr layout). The device binds its three ports on this address.
  ULONG mAddress = 0x0100007F;  // 127.0.0.1
  // The device's Ethernet address; when none is given, 02:56 followed by the four address
  // numbers (a locally administered address, distinct for every device address).
  UCHAR mMAC[6] = {};
  bool mHasMAC = false;
  UCHAR mModuleID = 255;
  UCHAR mSubID = 0;
  // Reported in the identify answer, at most 32 characters.
  std::string mName;
  // Listen for the set-IP answer (BOOTP, UDP port 68) and take the address it carries.
  bool mListenSetIP = true;
  // When a set-IP answer gives an address the host does not hold, add it to the interface of
  // the device's first address, so the device answers there (network namespaces; needs the
  // right to change addresses). Without it the device reports the new address and keeps
  // answering from the old one.
  bool mAssignAddress = false;
};

// Reads the device program's options into aSettings. False with a message in aError for an
// unknown option or a value that does not parse. "--help" gives false with an empty message.
bool ParseVidletOptions(const std::vector<std::string>& aArguments, VidletSettings& aSettings,
                        std::string& aError);
const char* VidletUsage();

// "a.b.c.d" with every number up to 255 into the protocol's address layout.
bool ParseIPv4(const std::string& aText, ULONG& aAddress);
std::string FormatIPv4(ULONG aAddress);
// "AA:BB:CC:DD:EE:FF" or with hyphens.
bool ParseMAC(const std::string& aText, UCHAR aMAC[6]);
std::string FormatMAC(const UCHAR aMAC[6]);
// The MAC a device without one gets for its address.
void DefaultMAC(ULONG aAddress, UCHAR aMAC[6]);

}  // namespace tbhardware
