/*
 * Ties an extension to at most one engine: Connect registers the object and keeps the engine
 * pointer only on success, and the destructor disconnects while that pointer is set. The hooks
 * here are empty and OnAction answers false, so a subclass overrides just those it needs.
 */
#include "TbEngineExtension.h"

#include "TbEngine.h"

TbEngineExtension::TbEngineExtension() = default;

TbEngineExtension::~TbEngineExtension() {
  if (mEngine != nullptr) Disconnect();
}

bool TbEngineExtension::IsValid() const { return true; }

ULONG TbEngineExtension::Connect(TbEngine* aEngine) {
  if (mEngine != nullptr) return TB_RESULT_STATE_ERROR;
  ULONG lResult = aEngine->ConnectExtension(this);
  if (lResult == TB_RESULT_OK) mEngine = aEngine;
  return lResult;
}

ULONG TbEngineExtension::Disconnect() {
  if (mEngine == nullptr) return TB_RESULT_NOT_CONNECTED;
  ULONG lResult = mEngine->DisconnectExtension(this);
  // Cleared whatever the engine answered, so a second call gives TB_RESULT_NOT_CONNECTED.
  mEngine = nullptr;
  return lResult;
}

bool TbEngineExtension::OnAction(const UCHAR*, ULONG, ULONG, USHORT) { return false; }
void TbEngineExtension::OnConfigRead(ULONG) {}
void TbEngineExtension::OnConfigWrite(ULONG) {}
void TbEngineExtension::OnModuleReset() {}
void TbEngineExtension::OnRegisterRead(ULONG) {}
void TbEngineExtension::OnRegisterWrite(ULONG) {}
void TbEngineExtension::OnUnknownAction(const UCHAR*, ULONG, ULONG, USHORT) {}
