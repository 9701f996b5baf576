// The seam behind TbDeviceFinder::SelectDevice: the modal device-finder dialog of the support
// tool. SelectDevice makes one chooser per call through the installed factory, gives it the
// title when there is one, runs it, copies the selection on IDOK and destroys it. Without a
// factory (no user interface in this process) nothing can be chosen.
#pragma once

#include <functional>
#include <memory>

#include "TbDeviceFinder.h"

inline constexpr int TB_CHOOSER_IDOK = 1;

class TbDeviceChooser {
 public:
  virtual ~TbDeviceChooser() = default;
  // Replaces the dialog's own caption.
  virtual void SetTitle(const char* aTitle) = 0;
  // TB_CHOOSER_IDOK only when the user confirmed a device.
  virtual int DoModal() = 0;
  virtual const TbDeviceFinder::DeviceEntry& GetSelectedEntry() const = 0;
};

using TbDeviceChooserFactory = std::function<std::unique_ptr<TbDeviceChooser>(void* aParentWindow)>;

// Installs the factory SelectDevice uses (an empty one removes it); returns the previous one.
TbDeviceChooserFactory TbSetDeviceChooserFactory(TbDeviceChooserFactory aFactory);
