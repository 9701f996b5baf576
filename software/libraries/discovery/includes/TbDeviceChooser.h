// The seam behind TbDeviceFinder::SelectDevice: the modal device-finder dialog. SelectDevice
// makes one chooser per call through the installed factory, else the device finder dialog
// (TbMakeDeviceFinderChooser), gives it the title when there is one, runs it, copies the
// selection on IDOK and destroys it. A factory that makes no chooser lets nothing be chosen.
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

// Installs the factory SelectDevice uses (an empty one restores the dialog); returns the
// previous one.
TbDeviceChooserFactory TbSetDeviceChooserFactory(TbDeviceChooserFactory aFactory);
// The device finder dialog as a chooser; aParentWindow is the parent CWnd (or null).
std::unique_ptr<TbDeviceChooser> TbMakeDeviceFinderChooser(void* aParentWindow);
