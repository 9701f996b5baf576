// One hardware block of a grabber's device (a pulse generator, the GPIO port, ...) as the
// grabber offers it: a parameter repository of the block's settings, named and typed as the
// device's block, that hosts show on property pages and hand back to the grabber.
//
// The grabber fills its extensions when it connects (GetExtensionByIndex, GetExtension by type);
// GetExtension with an extension object reads the block's current values from the device into
// it, SetExtension writes an extension's values to the device's block. An extension the grabber
// made knows its grabber, so SaveToDevice writes it back by itself.
#pragma once

#include "TbParameterRepository.h"
#include "Win32Types.h"

class TbGrabber;

class TbGrabberExtension : public TbParameterRepository {
 public:
  // An empty extension of a block type (TbDeviceExtension::TYPE_...).
  explicit TbGrabberExtension(ULONG aType);
  ~TbGrabberExtension() override;

  ULONG GetType() const { return mType; }

  // Writes the values to the device's block through the grabber (TbGrabber::SetExtension); 28
  // for an extension that no grabber made. A failure stays recorded in the extension.
  ULONG SaveToDevice();
  void SetGrabber(TbGrabber* aGrabber) { mGrabber = aGrabber; }

  // Takes the parameters (names, types, ranges, descriptions) of aBlock the first time and
  // their values every time.
  ULONG CopyFrom(const TbParameterRepository& aBlock);
  // Writes every value into aBlock's parameters of the same names.
  ULONG CopyTo(TbParameterRepository& aBlock) const;

 private:
  ULONG mType;
  TbGrabber* mGrabber = nullptr;
};
