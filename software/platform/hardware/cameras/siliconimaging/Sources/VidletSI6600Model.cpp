/*
 * Describes the SI-6600 to the shared Silicon Imaging camera as a register table and registers it
 * by name; there are no write rules beyond those of the base class, so a limit is changed in the
 * table alone.
 */
#include "VidletSI6600Model.h"

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sRegistration(VidletSI6600Model::NAME,
                                             [] { return std::make_unique<VidletSI6600Model>(); });

}  // namespace

// The register map of the SI-6600's manual.
VidletSI6600Model::VidletSI6600Model()
    : VidletSiliconImagingCamera(1, 3,
                                 {{0x0, 0x7ff, 0x004}, {0x1, 0x457, 0x457}, {0x2, 0xbc6, 0xbc5}, {0x3, 0xbc5, 0xb93},
                                  {0x5, 0x62, 0}, {0x6, 0x89, 0}, {0x7, 0x1ff, 0}, {0x8, 0x1f, 0x003},
                                  {0x9, 0xff, 0x080}, {0xa, 0xff, 0x080}, {0xb, 0xff, 0x080}, {0xc, 0x600, 0}},
                                 Answer::BlankLine, false) {}

}  // namespace tbhardware
