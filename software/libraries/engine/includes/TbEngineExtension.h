// The base of a module that extends an engine.
//
// Once connected to an engine an extension is told about every register and configuration
// access that arrives from the network, is offered every action first, and gets module resets
// and the actions the engine does not handle. Every hook runs on the engine's thread.
#pragma once

#include "TbErrorInterface.h"
#include "Win32Types.h"

class TbEngine;

class TbEngineExtension : public TbErrorInterface {
 public:
  // Subclasses are created, never the base. Disconnects when still connected.
  ~TbEngineExtension() override = 0;

  TbEngineExtension(const TbEngineExtension&) = delete;
  TbEngineExtension& operator=(const TbEngineExtension&) = delete;

  virtual bool IsValid() const;
  // 28 when already connected; else the engine's ConnectExtension, remembering the engine on 0.
  virtual ULONG Connect(TbEngine* aEngine);
  // 23 when not connected; else the engine's DisconnectExtension, forgetting the engine.
  virtual ULONG Disconnect();

  // Offered every action packet before the engine's own handling; true = handled.
  virtual bool OnAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort);
  virtual void OnConfigRead(ULONG aAddress);
  virtual void OnConfigWrite(ULONG aAddress);
  virtual void OnModuleReset();
  virtual void OnRegisterRead(ULONG aAddress);
  virtual void OnRegisterWrite(ULONG aAddress);
  // An action that neither an extension nor the engine handled.
  virtual void OnUnknownAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort);

 protected:
  TbEngineExtension();
  // The engine this extension is connected to; null when not connected.
  TbEngine* GetEngine() const { return mEngine; }

 private:
  TbEngine* mEngine = nullptr;
};
