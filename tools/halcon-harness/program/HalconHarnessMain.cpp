// halcon-harness [--interface LIB] [--folder DIR] [--device NAME] [--camera TYPE]
//                [--size WxH] [--grabs N] [--check] [--screenshot DIR]
#include <iostream>

#include "TbHalconHarness.h"

int main(int argc, char** argv) {
  tbhalcon::HarnessOptions lOptions;
  std::string lError;
  if (!tbhalcon::ParseHarnessOptions(std::vector<std::string>(argv + 1, argv + argc), lOptions, lError)) {
    std::cerr << "halcon-harness: " << lError << "\n";
    return 2;
  }
  return tbhalcon::RunHarness(lOptions, std::cout);
}
