// dshow-harness [--samples N] [--pins N] [--rgb24] [--check] [--screenshot DIR]
// The registry is the one VEXLOR_REGISTRY names, with TbFilterMapper and ZADO_Vidlet
// registered (tools/regsvr).
#include <iostream>

#include "TbDShowHarness.h"

int main(int argc, char** argv) {
  tbdshow::DShowHarnessOptions lOptions;
  std::string lError;
  if (!tbdshow::ParseDShowHarnessOptions(std::vector<std::string>(argv + 1, argv + argc), lOptions, lError)) {
    std::cerr << "dshow-harness: " << lError << "\n";
    return 2;
  }
  return tbdshow::RunDShowHarness(lOptions, std::cout);
}
