/* The flat interface from a C program: null handles refused, an engine's identity, a grabber
   on the engine with its geometry, shared memory, and an adapter that is not there. */
#include <stdio.h>

#include "TbEngineLib.h"

/* Returns the exit status, so a check in main can report and end the program in one statement. */
static int Fail(const char* aWhat) {
  fprintf(stderr, "engine C interface: %s\n", aWhat);
  return 1;
}

/* The checks build on each other: the grabber needs the engine, and the later refusals depend on
   the state left by earlier calls. The first failure ends the run. The numbers are result codes:
   18 is an invalid argument, 23 not connected, 25 not found, 28 a state error and 30 a timeout. */
int main(void) {
  void* lEngine = NULL;
  void* lGrabber = NULL;
  void* lShared = NULL;
  uint32_t lIndex = 0;

  /* A null handle: 18, 0 or false, or nothing. */
  if (TbEngine_SetMaximumBandwidth(NULL, 1000) != 18) return Fail("null engine: bandwidth");
  if (TbEngine_GetMaximumBandwidth(NULL) != 0 || TbEngine_IsConnected(NULL)) return Fail("null engine: values");
  if (TbEngine_ConnectIndex(NULL, 0) != 18 || TbEngine_Disconnect(NULL) != 18) return Fail("null engine: connect");
  if (TbEngine_SendData(NULL, NULL, 0, 0, 0, NULL, NULL, false) != 18) return Fail("null engine: send");
  if (TbEngineGrabber_SetImageSize(NULL, 64, 2, 1) != 18) return Fail("null grabber: image size");
  if (TbEngineGrabber_SendData(NULL, NULL, 0, NULL, NULL, false) != 18) return Fail("null grabber: send");
  if (TbEngineExtension_Disconnect(NULL) != 18 || TbEngineExtension_IsValid(NULL)) return Fail("null extension");
  if (TbEngineSharedMemory_IsValid(NULL)) return Fail("null shared memory");
  /* The first call has a null output, the second a null identifier; each must be refused. */
  if (TbEngineDriver_GetAdapterID(0, NULL) != 18 || TbEngineDriver_GetAdapterIndex(NULL, &lIndex) != 18) {
    return Fail("null adapter identifier");
  }
  /* These calls return nothing, so the check is that the program survives them with a null handle. */
  TbEngine_SetModuleID(NULL, 1);
  TbEngineGrabber_ClearTrigger(NULL);
  TbEngineSharedMemory_Reset(NULL);
  TbEngineSharedMemory_SetConcurrentSize(NULL, 1);
  TbEngine_Destroy(NULL);
  TbEngineExtension_Destroy(NULL);
  TbEngineSharedMemory_Destroy(NULL);

  lEngine = TbEngineDriver_Init();
  if (lEngine == NULL) return Fail("no engine");
  /* The defaults must be read before the setters below change them. */
  if (TbEngine_GetModuleID(lEngine) != 255 || TbEngine_GetVersionMajor(lEngine) != 2 ||
      TbEngine_GetVersionMinor(lEngine) != 1 || TbEngine_GetPacketSize(lEngine) != 1440 ||
      TbEngine_GetMulticastGroup(lEngine) != 0 || TbEngine_GetMaximumBandwidth(lEngine) != 120000000) {
    return Fail("a new engine's identity");
  }
  TbEngine_SetModuleID(lEngine, 7);
  TbEngine_SetSubID(lEngine, 3);
  TbEngine_SetBlockID(lEngine, 100);
  if (TbEngine_GetModuleID(lEngine) != 7 || TbEngine_GetSubID(lEngine) != 3 || TbEngine_GetBlockID(lEngine) != 100) {
    return Fail("the identity set");
  }
  /* One above 120000000, which is both the default and the highest value accepted. */
  if (TbEngine_SetMaximumBandwidth(lEngine, 120000001) != 18) return Fail("a bandwidth above the limit");

  lGrabber = TbEngineGrabber_Init();
  if (!TbEngineExtension_IsValid(lGrabber)) return Fail("no grabber");
  /* 64 x 2 x 1 = 128 bytes is a multiple of 32, so only the missing connection can cause the
     refusal. */
  if (TbEngineGrabber_SetImageSize(lGrabber, 64, 2, 1) != 23) return Fail("an unconnected grabber's size");
  if (TbEngineGrabber_Connect(lGrabber, NULL) != 18) return Fail("a grabber on no engine");
  if (TbEngineGrabber_Connect(lGrabber, lEngine) != 0) return Fail("the grabber did not connect");
  /* The grabber's handle also works with the extension functions, and both see the same
     connection: it is already taken here. */
  if (TbEngineExtension_Connect(lGrabber, lEngine) != 28) return Fail("a second connection");
  /* 100 x 10 x 3 = 3000 bytes is refused, while 64 x 2 x 3 = 384 on the next line is 12 times 32. */
  if (TbEngineGrabber_SetImageSize(lGrabber, 100, 10, 3) != 18) return Fail("a size not a multiple of 32");
  if (TbEngineGrabber_SetImageSize(lGrabber, 64, 2, 3) != 0) return Fail("the image size");
  /* No trigger came: the send waits no time and is refused. */
  if (TbEngineGrabber_SendData(lGrabber, NULL, 0, NULL, NULL, false) != 30) return Fail("a send without a trigger");

  lShared = TbEngineSharedMemory_Init();
  if (!TbEngineSharedMemory_IsValid(lShared)) return Fail("no shared memory");
  TbEngineSharedMemory_SetConcurrentSize(lShared, 4096);
  TbEngineSharedMemory_Reset(lShared);

  /* No adapter in this process. */
  if (TbEngine_ConnectIndex(lEngine, 0) != 25 || TbEngine_IsConnected(lEngine)) return Fail("a missing adapter");
  if (TbEngine_Disconnect(lEngine) != 28) return Fail("a disconnect while not connected");
  if (TbEngine_SendData(lEngine, NULL, 0, 0, 0, NULL, (TbEngineSharedMemory*)lShared, false) != 23) {
    return Fail("a send while not connected");
  }

  /* Destroying the grabber disconnects it from the engine first. */
  TbEngineExtension_Destroy(lGrabber);
  TbEngineSharedMemory_Destroy(lShared);
  /* The engine goes last, after the grabber that was connected to it. */
  TbEngine_Destroy(lEngine);
  return 0;
}
