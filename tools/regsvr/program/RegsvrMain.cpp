// regsvr [-u] [-s] <server library>: registers (or with -u unregisters) an in-process server in
// the registry named by VEXLOR_REGISTRY (else the user's); -s prints nothing.
#include <cstdio>
#include <cstring>
#include <string>

#include "TbRegisterServer.h"

int main(int aCount, char** aArguments) {
  bool lUnregister = false;
  bool lSilent = false;
  const char* lPath = nullptr;
  for (int lAt = 1; lAt < aCount; ++lAt) {
    if (std::strcmp(aArguments[lAt], "-u") == 0) {
      lUnregister = true;
    } else if (std::strcmp(aArguments[lAt], "-s") == 0) {
      lSilent = true;
    } else if (lPath == nullptr && aArguments[lAt][0] != '-') {
      lPath = aArguments[lAt];
    } else {
      lPath = nullptr;
      break;
    }
  }
  if (lPath == nullptr) {
    std::fprintf(stderr, "usage: regsvr [-u] [-s] <server library>\n");
    return 2;
  }
  std::string lMessage;
  int lStatus = tbtools::RegisterServer(lPath, lUnregister, lMessage);
  if (!lSilent) std::fprintf(lStatus == 0 ? stdout : stderr, "%s\n", lMessage.c_str());
  return lStatus;
}
