/* The flat interface of the software engine library: every object is an opaque handle (its
   address), created by an _Init function and destroyed by a _Destroy function. A driver
   engine's handle is an engine handle; a grabber's handle is also an extension handle.
   Every function given a null handle returns 18 (result codes), 0 or false (values), or does
   nothing. The result event and the adapter identifier are objects of the runtime libraries
   that the caller creates. */
#ifndef TB_ENGINE_LIB_H
#define TB_ENGINE_LIB_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
class TbAdapterID;
class TbResultEvent;
class TbEngineSharedMemory;
extern "C" {
#else
typedef struct TbAdapterID TbAdapterID;
typedef struct TbResultEvent TbResultEvent;
typedef struct TbEngineSharedMemory TbEngineSharedMemory;
#endif

void TbEngine_Destroy(void* aHandle);
bool TbEngine_IsConnected(void* aHandle);
uint32_t TbEngine_SetMaximumBandwidth(void* aHandle, uint32_t aMaxBandwidth);
uint32_t TbEngine_GetMaximumBandwidth(void* aHandle);
void TbEngine_SetBlockID(void* aHandle, uint32_t aBlockID);
uint32_t TbEngine_GetBlockID(void* aHandle);
void TbEngine_SetModuleID(void* aHandle, uint8_t aModuleID);
uint8_t TbEngine_GetModuleID(void* aHandle);
void TbEngine_SetSubID(void* aHandle, uint8_t aSubID);
uint8_t TbEngine_GetSubID(void* aHandle);
void TbEngine_SetVersionMajor(void* aHandle, uint8_t aVersion);
uint8_t TbEngine_GetVersionMajor(void* aHandle);
void TbEngine_SetVersionMinor(void* aHandle, uint8_t aVersion);
uint8_t TbEngine_GetVersionMinor(void* aHandle);
uint16_t TbEngine_GetMulticastGroup(void* aHandle);
uint16_t TbEngine_GetPacketSize(void* aHandle);
/* A null identifier: 18. */
uint32_t TbEngine_Connect(void* aHandle, const TbAdapterID* aId);
uint32_t TbEngine_ConnectIndex(void* aHandle, uint32_t aIndex);
uint32_t TbEngine_Disconnect(void* aHandle);
uint32_t TbEngine_SendData(void* aHandle, const void* aBuffer, uint32_t aSize, uint32_t aAddress,
                           uint16_t aPort, TbResultEvent* aEvent, TbEngineSharedMemory* aShared,
                           bool aConcurrent);

void* TbEngineDriver_Init(void);
/* A null identifier or index: 18. */
uint32_t TbEngineDriver_GetAdapterID(uint32_t aIndex, TbAdapterID* aId);
uint32_t TbEngineDriver_GetAdapterIndex(const TbAdapterID* aId, uint32_t* aIndex);

void TbEngineExtension_Destroy(void* aHandle);
bool TbEngineExtension_IsValid(void* aHandle);
/* A null engine: 18. */
uint32_t TbEngineExtension_Connect(void* aHandle, void* aEngine);
uint32_t TbEngineExtension_Disconnect(void* aHandle);

void* TbEngineGrabber_Init(void);
uint32_t TbEngineGrabber_SetImageSize(void* aHandle, uint32_t aSizeX, uint32_t aSizeY,
                                      uint32_t aBytesPerPixel);
uint32_t TbEngineGrabber_Connect(void* aHandle, void* aEngine);
void TbEngineGrabber_ClearTrigger(void* aHandle);
uint32_t TbEngineGrabber_SendData(void* aHandle, const void* aBuffer, uint32_t aTimeout,
                                  TbResultEvent* aEvent, TbEngineSharedMemory* aShared,
                                  bool aConcurrent);

void* TbEngineSharedMemory_Init(void);
void TbEngineSharedMemory_Destroy(void* aHandle);
bool TbEngineSharedMemory_IsValid(void* aHandle);
void TbEngineSharedMemory_Reset(void* aHandle);
void TbEngineSharedMemory_SetConcurrentSize(void* aHandle, uint32_t aSize);

#ifdef __cplusplus
}

/* These two keep the language's own linkage: their exported names carry their argument types. */
uint32_t TbEngine_ConnectExtension(void* aHandle, void* aExtension);
uint32_t TbEngine_DisconnectExtension(void* aHandle, void* aExtension);
#endif

#endif
