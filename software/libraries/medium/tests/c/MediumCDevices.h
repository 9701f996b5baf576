/* What the C program needs beyond the library's C interface: two device stand-ins on
   loopback with a configuration each, a look at their role registers, and the grabber's
   virtual destructor. */
#ifndef MEDIUM_C_DEVICES_H
#define MEDIUM_C_DEVICES_H

#include "TbMediumLib.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MediumCDevices MediumCDevices;

MediumCDevices* MediumCDevices_Start(void);
const TbConfig* MediumCDevices_Config(MediumCDevices* aDevices, int aIndex);
uint32_t MediumCDevices_Role(MediumCDevices* aDevices, int aIndex);
int MediumCDevices_IsConnected(void* aHandle);
void MediumCDevices_Release(void* aHandle);
void MediumCDevices_Stop(MediumCDevices* aDevices);

#ifdef __cplusplus
}
#endif

#endif
