/*
 * Describes the SI1280 to the shared Silicon Imaging camera as a table of registers and registers
 * it by name; it adds no write rules of its own.
 */
#include "VidletSI1280Model.h"

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sRegistration(VidletSI1280Model::NAME,
                                             [] { return std::make_unique<VidletSI1280Model>(); });

// The largest value that three hex digits can carry, 4095; of the registers below, only 0xa has a
// smaller limit.
constexpr unsigned TWELVE_BITS = 0xFFF;

}  // namespace

// The register map of the SI1280's manual.
VidletSI1280Model::VidletSI1280Model()
    : VidletSiliconImagingCamera(1, 3,
                                 {{0x0, TWELVE_BITS, 0x005}, {0x1, TWELVE_BITS, 0x284}, {0x2, TWELVE_BITS, 0x404},
                                  {0x3, TWELVE_BITS, 0x200}, {0x4, TWELVE_BITS, 0x000}, {0x5, TWELVE_BITS, 0x000},
                                  {0x6, TWELVE_BITS, 0x000}, {0x7, TWELVE_BITS, 0x000}, {0x8, TWELVE_BITS, 0x041},
                                  {0x9, TWELVE_BITS, 0x037}, {0xa, 0x7F, 0x032}},
                                 Answer::Prompt, false) {}

}  // namespace tbhardware
