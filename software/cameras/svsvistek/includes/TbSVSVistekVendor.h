// The SVS Vistek plug-in's vendor, shared by all its cameras: the name the models register
// under and the one the cameras report (without the full stop).
#pragma once

#define SVS_VISTEK_VENDOR_NAME "SVS Vistek GmbH."
#define SVS_VISTEK_VENDOR_TEXT "SVS Vistek Gmbh"
#define SVS_VISTEK_VENDOR_ID 21
