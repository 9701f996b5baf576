// The flat interface: each function checks its handle and calls the operation of its name.
#include "TbEngineLib.h"

#include <new>

#include "TbAdapterID.h"
#include "TbEngineDriver.h"
#include "TbEngineGrabber.h"
#include "TbEngineSharedMemory.h"
#include "TbResultCodes.h"

namespace {

// A handle is a void pointer made from a TbEngine pointer, and the cast back must name that same
// type. The Init functions convert to the base class first for this reason.
TbEngine* Engine(void* aHandle) { return static_cast<TbEngine*>(aHandle); }
TbEngineExtension* Extension(void* aHandle) { return static_cast<TbEngineExtension*>(aHandle); }
TbEngineGrabber* Grabber(void* aHandle) {
  // Goes back through TbEngineExtension, the type the handle was made from, because a derived
  // object's address may differ from its base's. The second cast is unchecked: the handle must
  // really belong to a grabber.
  return static_cast<TbEngineGrabber*>(static_cast<TbEngineExtension*>(aHandle));
}
TbEngineSharedMemory* Shared(void* aHandle) { return static_cast<TbEngineSharedMemory*>(aHandle); }

// The operation's result, or aNull without an object.
template <typename tObject, typename tResult, typename tCall>
tResult Call(tObject* aObject, tResult aNull, tCall aCall) {
  return aObject != nullptr ? aCall(*aObject) : aNull;
}
template <typename tObject, typename tCall>
void Do(tObject* aObject, tCall aCall) {
  if (aObject != nullptr) aCall(*aObject);
}

}  // namespace

extern "C" {

// Deleting null does nothing, so a null handle is accepted here as well.
void TbEngine_Destroy(void* aHandle) { delete Engine(aHandle); }

bool TbEngine_IsConnected(void* aHandle) {
  return Call(Engine(aHandle), false, [](TbEngine& aE) { return aE.IsConnected(); });
}
uint32_t TbEngine_SetMaximumBandwidth(void* aHandle, uint32_t aMaxBandwidth) {
  return Call(Engine(aHandle), TB_RESULT_INVALID_ARGUMENT,
              [&](TbEngine& aE) { return aE.SetMaximumBandwidth(aMaxBandwidth); });
}
uint32_t TbEngine_GetMaximumBandwidth(void* aHandle) {
  return Call(Engine(aHandle), 0u, [](TbEngine& aE) { return aE.GetMaximumBandwidth(); });
}
void TbEngine_SetBlockID(void* aHandle, uint32_t aBlockID) {
  Do(Engine(aHandle), [&](TbEngine& aE) { aE.SetBlockID(aBlockID); });
}
// A null handle gives 0, which cannot be told from a counter that stands at 0; the same holds for
// the other numeric getters.
uint32_t TbEngine_GetBlockID(void* aHandle) {
  return Call(Engine(aHandle), 0u, [](TbEngine& aE) { return aE.GetBlockID(); });
}
void TbEngine_SetModuleID(void* aHandle, uint8_t aModuleID) {
  Do(Engine(aHandle), [&](TbEngine& aE) { aE.SetModuleID(aModuleID); });
}
uint8_t TbEngine_GetModuleID(void* aHandle) {
  return Call(Engine(aHandle), UCHAR{0}, [](TbEngine& aE) { return aE.GetModuleID(); });
}
void TbEngine_SetSubID(void* aHandle, uint8_t aSubID) {
  Do(Engine(aHandle), [&](TbEngine& aE) { aE.SetSubID(aSubID); });
}
uint8_t TbEngine_GetSubID(void* aHandle) {
  return Call(Engine(aHandle), UCHAR{0}, [](TbEngine& aE) { return aE.GetSubID(); });
}
void TbEngine_SetVersionMajor(void* aHandle, uint8_t aVersion) {
  Do(Engine(aHandle), [&](TbEngine& aE) { aE.SetVersionMajor(aVersion); });
}
uint8_t TbEngine_GetVersionMajor(void* aHandle) {
  return Call(Engine(aHandle), UCHAR{0}, [](TbEngine& aE) { return aE.GetVersionMajor(); });
}
void TbEngine_SetVersionMinor(void* aHandle, uint8_t aVersion) {
  Do(Engine(aHandle), [&](TbEngine& aE) { aE.SetVersionMinor(aVersion); });
}
uint8_t TbEngine_GetVersionMinor(void* aHandle) {
  return Call(Engine(aHandle), UCHAR{0}, [](TbEngine& aE) { return aE.GetVersionMinor(); });
}
// 0 stands for no multicast group as well as for a null handle.
uint16_t TbEngine_GetMulticastGroup(void* aHandle) {
  return Call(Engine(aHandle), USHORT{0}, [](TbEngine& aE) { return aE.GetMulticastGroup(); });
}
uint16_t TbEngine_GetPacketSize(void* aHandle) {
  return Call(Engine(aHandle), USHORT{0}, [](TbEngine& aE) { return aE.GetPacketSize(); });
}
uint32_t TbEngine_Connect(void* aHandle, const TbAdapterID* aId) {
  // Checked before the lambda turns the pointer into a reference.
  if (aId == nullptr) return TB_RESULT_INVALID_ARGUMENT;
  return Call(Engine(aHandle), TB_RESULT_INVALID_ARGUMENT,
              [&](TbEngine& aE) { return aE.Connect(*aId); });
}
uint32_t TbEngine_ConnectIndex(void* aHandle, uint32_t aIndex) {
  return Call(Engine(aHandle), TB_RESULT_INVALID_ARGUMENT,
              [&](TbEngine& aE) { return aE.Connect(static_cast<ULONG>(aIndex)); });
}
uint32_t TbEngine_Disconnect(void* aHandle) {
  return Call(Engine(aHandle), TB_RESULT_INVALID_ARGUMENT,
              [](TbEngine& aE) { return aE.Disconnect(); });
}
// Only the handle is checked here; buffer, event and shared memory reach the engine as given, null
// or not.
uint32_t TbEngine_SendData(void* aHandle, const void* aBuffer, uint32_t aSize, uint32_t aAddress,
                           uint16_t aPort, TbResultEvent* aEvent, TbEngineSharedMemory* aShared,
                           bool aConcurrent) {
  return Call(Engine(aHandle), TB_RESULT_INVALID_ARGUMENT, [&](TbEngine& aE) {
    return aE.SendData(aBuffer, aSize, aAddress, aPort, aEvent, aShared, aConcurrent);
  });
}

void* TbEngineDriver_Init(void) {
  // Converted to TbEngine before it becomes void, to match the cast in Engine. The caller owns the
  // object and frees it with TbEngine_Destroy.
  return static_cast<TbEngine*>(new TbEngineDriver);
}
// Needs no handle: the lookup is a static member, so it can be called before any engine is
// created.
uint32_t TbEngineDriver_GetAdapterID(uint32_t aIndex, TbAdapterID* aId) {
  return TbEngineDriver::GetAdapterID(aIndex, aId);
}
uint32_t TbEngineDriver_GetAdapterIndex(const TbAdapterID* aId, uint32_t* aIndex) {
  if (aId == nullptr) return TB_RESULT_INVALID_ARGUMENT;
  return TbEngineDriver::GetAdapterIndex(*aId, aIndex);
}

// Serves grabbers too, since their handles are extension handles. An extension that is still
// connected calls its engine while being destroyed, so that engine must still exist.
void TbEngineExtension_Destroy(void* aHandle) { delete Extension(aHandle); }
bool TbEngineExtension_IsValid(void* aHandle) {
  return Call(Extension(aHandle), false, [](TbEngineExtension& aX) { return aX.IsValid(); });
}
uint32_t TbEngineExtension_Connect(void* aHandle, void* aEngine) {
  // TbEngineExtension::Connect calls through the engine pointer without testing it, so null has to
  // be stopped here.
  if (aEngine == nullptr) return TB_RESULT_INVALID_ARGUMENT;
  return Call(Extension(aHandle), TB_RESULT_INVALID_ARGUMENT,
              [&](TbEngineExtension& aX) { return aX.Connect(Engine(aEngine)); });
}
uint32_t TbEngineExtension_Disconnect(void* aHandle) {
  return Call(Extension(aHandle), TB_RESULT_INVALID_ARGUMENT,
              [](TbEngineExtension& aX) { return aX.Disconnect(); });
}

void* TbEngineGrabber_Init(void) {
  return static_cast<TbEngineExtension*>(new TbEngineGrabber);
}
// Call it after connecting: without an engine it gives TB_RESULT_NOT_CONNECTED, and connecting or
// a module reset sets 640 x 480 x 1 again.
uint32_t TbEngineGrabber_SetImageSize(void* aHandle, uint32_t aSizeX, uint32_t aSizeY,
                                      uint32_t aBytesPerPixel) {
  return Call(Grabber(aHandle), TB_RESULT_INVALID_ARGUMENT, [&](TbEngineGrabber& aG) {
    return aG.SetImageSize(aSizeX, aSizeY, aBytesPerPixel);
  });
}
uint32_t TbEngineGrabber_Connect(void* aHandle, void* aEngine) {
  // A null engine needs no test here, because the grabber's pointer overload refuses it and
  // records the error.
  return Call(Grabber(aHandle), TB_RESULT_INVALID_ARGUMENT,
              [&](TbEngineGrabber& aG) { return aG.Connect(Engine(aEngine)); });
}
void TbEngineGrabber_ClearTrigger(void* aHandle) {
  Do(Grabber(aHandle), [](TbEngineGrabber& aG) { aG.ClearTrigger(); });
}
// May block for up to aTimeout while no image is pending. This form carries no buffer size, so the
// caller must keep the buffer at least as large as the current image size.
uint32_t TbEngineGrabber_SendData(void* aHandle, const void* aBuffer, uint32_t aTimeout,
                                  TbResultEvent* aEvent, TbEngineSharedMemory* aShared,
                                  bool aConcurrent) {
  return Call(Grabber(aHandle), TB_RESULT_INVALID_ARGUMENT, [&](TbEngineGrabber& aG) {
    return aG.SendData(aBuffer, aTimeout, aEvent, aShared, aConcurrent);
  });
}

// Gives null when the object cannot be allocated. The memory block inside is a separate
// allocation, so a handle that is not null still needs TbEngineSharedMemory_IsValid.
void* TbEngineSharedMemory_Init(void) { return new (std::nothrow) TbEngineSharedMemory; }
void TbEngineSharedMemory_Destroy(void* aHandle) { delete Shared(aHandle); }
bool TbEngineSharedMemory_IsValid(void* aHandle) {
  return Call(Shared(aHandle), false, [](TbEngineSharedMemory& aS) { return aS.IsValid(); });
}
void TbEngineSharedMemory_Reset(void* aHandle) {
  Do(Shared(aHandle), [](TbEngineSharedMemory& aS) { aS.Reset(); });
}
void TbEngineSharedMemory_SetConcurrentSize(void* aHandle, uint32_t aSize) {
  Do(Shared(aHandle), [&](TbEngineSharedMemory& aS) { aS.SetConcurrentSize(aSize); });
}

}  // extern "C"

// Goes straight to the engine's extension set and not through the extension's own Connect, the
// method that records the engine. Undo it with TbEngine_DisconnectExtension, as the extension's
// Disconnect relies on that record.
uint32_t TbEngine_ConnectExtension(void* aHandle, void* aExtension) {
  if (aExtension == nullptr) return TB_RESULT_INVALID_ARGUMENT;
  return Call(Engine(aHandle), TB_RESULT_INVALID_ARGUMENT,
              [&](TbEngine& aE) { return aE.ConnectExtension(Extension(aExtension)); });
}
uint32_t TbEngine_DisconnectExtension(void* aHandle, void* aExtension) {
  if (aExtension == nullptr) return TB_RESULT_INVALID_ARGUMENT;
  return Call(Engine(aHandle), TB_RESULT_INVALID_ARGUMENT,
              [&](TbEngine& aE) { return aE.DisconnectExtension(Extension(aExtension)); });
}
