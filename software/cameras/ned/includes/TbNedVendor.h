// The NED plug-in's vendor, shared by both cameras.
#pragma once

#define NED_VENDOR_NAME "Nippon Electro-Sensory Devices Corp."
#define NED_VENDOR_ID 22
