// The device finder dialog behind TbDeviceFinder::SelectDevice.
#include "TbDeviceChooser.h"
#include "TbDeviceFinderDlg.h"

namespace {

class DialogChooser : public TbDeviceChooser {
 public:
  // The pointer must be a CWnd* or null: the cast from void* cannot detect a window handle passed
  // by mistake.
  explicit DialogChooser(void* aParentWindow) : mDialog(static_cast<CWnd*>(aParentWindow)) {}
  void SetTitle(const char* aTitle) override { mDialog.SetTitle(aTitle); }
  int DoModal() override { return static_cast<int>(mDialog.DoModal()); }
  // Refers into the dialog, so the entry must be copied before the chooser is destroyed.
  const TbDeviceFinder::DeviceEntry& GetSelectedEntry() const override { return mDialog.GetSelection(); }

 private:
  TbDeviceFinderDlg mDialog;
};

}  // namespace

std::unique_ptr<TbDeviceChooser> TbMakeDeviceFinderChooser(void* aParentWindow) {
  return std::make_unique<DialogChooser>(aParentWindow);
}
