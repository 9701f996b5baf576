/* The library's C interface from a C program: a handle, a refused null handle, and a pair
   connected with its roles, then released. */
#include <stdio.h>

#include "MediumCDevices.h"

/* The constant 1 lets a failed check print its reason and end main with a nonzero exit status in
   one statement. */
static int Fail(const char* aWhat) {
  fprintf(stderr, "medium C interface: %s\n", aWhat);
  return 1;
}

int main(void) {
  MediumCDevices* lDevices = NULL;
  void* lHandle = NULL;
  if (TbGrabberMedium_Connect(NULL, NULL, NULL, 0) != 18) return Fail("a null handle is not refused with 18");
  lHandle = TbGrabberMedium_Init();
  if (lHandle == NULL) return Fail("no handle");
  if (MediumCDevices_IsConnected(lHandle)) return Fail("a new grabber is connected");
  lDevices = MediumCDevices_Start();
  if (lDevices == NULL) return Fail("the devices did not start");
  if (TbGrabberMedium_Connect(lHandle, MediumCDevices_Config(lDevices, 0), MediumCDevices_Config(lDevices, 1), 0) != 0) {
    return Fail("the pair did not connect");
  }
  if (!MediumCDevices_IsConnected(lHandle)) return Fail("the pair is not connected");
  /* The roles are read back from the devices' registers, not asked of the grabber, so a connect
     that reports success without giving each device its own role still fails here. */
  if (MediumCDevices_Role(lDevices, 0) != 3 || MediumCDevices_Role(lDevices, 1) != 1) return Fail("wrong roles");
  /* The handle goes before the devices are stopped: the check after it still reads the role
     registers of both units, which MediumCDevices_Stop deletes. */
  MediumCDevices_Release(lHandle);
  if (MediumCDevices_Role(lDevices, 0) != 0 || MediumCDevices_Role(lDevices, 1) != 0) {
    return Fail("the roles stay after the release");
  }
  MediumCDevices_Stop(lDevices);
  return 0;
}
