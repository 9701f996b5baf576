// Configuration files: File > New, Open, Save and Save As, and the loading operation the
// Device page also uses for dropped files.
#include <string>

#include "TbApp.h"
#include "TbCameraInterface.h"
#include "TbConfigSelectionDialog.h"
#include "TbFileDialog.h"
#include "TbGrabber.h"
#include "TbDeviceDlg.h"
#include "TbXMLDocument.h"
#include "TrabonResources.h"

namespace {

constexpr const char* kRoot = "Capture_Bench";

void ShowError(const TbErrorInterface& aObject) {
  TbErrorInfo lError;
  aObject.GetErrorInfo(&lError);
  AfxMessageBox(lError.mMessage);
}

// Records the outcome and returns the same code, so a caller needs one return statement. Success
// goes through it too, which replaces an older error in aError.
ULONG Outcome(TbErrorInterface& aError, const char* aText, ULONG aCode) {
  aError.SetErrorInfo(aText, aCode, __FILE__, __LINE__, 0);
  return aCode;
}

}  // namespace

// Saves under the current name, or asks for one while the configuration is still temporary. It
// returns true only when the file has been written, which OnFileNew relies on before it discards
// anything.
bool TbApp::SaveConfiguration() {
  if (mTempFile || mFileName == mTempFileName || mFileName.empty()) return SaveConfigurationAs();
  try {
    TbXMLDocument lDocument(mFileName.c_str());
    const ULONG lLoad = lDocument.LoadDocument();
    // An existing file is loaded first, so the save works on its present content; only a file that
    // cannot be opened gets a new document. Another load error ends the save before the file is
    // written.
    if (lLoad == TB_RESULT_CANNOT_OPEN_FILE) {
      if (lDocument.CreateDocument(kRoot, 1, 0) != TB_RESULT_OK) {
        ShowError(lDocument);
        return false;
      }
    } else if (lLoad != TB_RESULT_OK) {
      ShowError(lDocument);
      return false;
    }
    // A failed result alone does not stop the save: the document must also hold an error. With
    // mIgnoreConnectivity set, the device list is not written at all.
    if (!mSettings.mIgnoreConnectivity && mConfig.SaveToXML(lDocument, mSettings.mSaveAdapterAsIndex) != TB_RESULT_OK &&
        lDocument.GetErrorInfo(nullptr) != TB_RESULT_OK) {
      ShowError(lDocument);
      return false;
    }
    if (mCamera != nullptr && mCamera->SaveToXML(lDocument) != TB_RESULT_OK &&
        lDocument.GetErrorInfo(nullptr) != TB_RESULT_OK) {
      ShowError(lDocument);
      return false;
    }
    if (lDocument.WriteToFile() != TB_RESULT_OK) {
      ShowError(lDocument);
      return false;
    }
  } catch (...) {
    AfxMessageBox("Unexpected exception");
    return false;
  }
  // Cleared only after the write succeeded, so a failed save still leads to the warning in
  // LoadConfiguration.
  mConfigurationChanged = false;
  return true;
}

bool TbApp::SaveConfigurationAs() {
  TbFileDialog lDialog(FALSE, TB_CONFIG_EXTENSION, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, TB_CONFIG_FILTER);
  lDialog.mSaveAdapterAsIndex = mSettings.mSaveAdapterAsIndex;
  lDialog.mIgnoreConnectivity = mSettings.mIgnoreConnectivity;
  if (lDialog.DoModal() != IDOK) return false;
  mSettings.mSaveAdapterAsIndex = lDialog.mSaveAdapterAsIndex;
  mSettings.mIgnoreConnectivity = lDialog.mIgnoreConnectivity;
  UpdateMenu();
  mFileName = lDialog.GetPathName().GetString();
  // While this is set, SaveConfiguration would send the user straight back into this dialog.
  mTempFile = false;
  return SaveConfiguration();
}

// Loads aFileName, or a file the user picks when it is empty. With mIgnoreConnectivity the device
// list stays as it is and the chosen camera comes back in aCameraName and aCameraType; otherwise
// the list is loaded from the file and those two are left untouched. The outcome is both returned
// and recorded in aError.
ULONG TbApp::LoadConfiguration(const TbString& aFileName, TbErrorInterface& aError, TbString& aCameraName,
                               TbString& aCameraType, bool aNoDeviceNeeded) {
  if (mConfigurationChanged &&
      AfxMessageBox("Camera configuration has changed, but the changes are not saved!\nContinue without saving?",
                    MB_YESNO) != IDYES) {
    return Outcome(aError, "User aborted", TB_RESULT_ABORTED);
  }
  std::string lFile = aFileName.c_str_ascii();
  if (lFile.empty()) {
    TbFileDialog lDialog(TRUE, TB_CONFIG_EXTENSION, nullptr, OFN_HIDEREADONLY, TB_CONFIG_FILTER);
    lDialog.mSaveAdapterAsIndex = mSettings.mSaveAdapterAsIndex;
    lDialog.mIgnoreConnectivity = mSettings.mIgnoreConnectivity;
    if (lDialog.DoModal() != IDOK) return Outcome(aError, "User aborted", TB_RESULT_ABORTED);
    mSettings.mSaveAdapterAsIndex = lDialog.mSaveAdapterAsIndex;
    mSettings.mIgnoreConnectivity = lDialog.mIgnoreConnectivity;
    UpdateMenu();
    lFile = lDialog.GetPathName().GetString();
  }
  mConfigurationChanged = false;
  try {
    TbXMLDocument lDocument(lFile.c_str());
    const ULONG lLoad = lDocument.LoadDocument();
    if (lLoad != TB_RESULT_OK) {
      ShowError(lDocument);
      aError.SetErrorInfo(lDocument);
      return lLoad;
    }
    if (mSettings.mIgnoreConnectivity) {
      // In this mode the file supplies only a camera, so a device entry must already exist unless
      // the caller waives that with aNoDeviceNeeded.
      if (!aNoDeviceNeeded && mConfig.GetCount() == 0) {
        AfxMessageBox(
            "You need a currently set-up device in order to load a camera\nconfiguration from a configuration file!");
        return Outcome(aError, "Invalid configuration", TB_RESULT_STATE_ERROR);
      }
      TbConfigSelectionDialog lSelection(lDocument, nullptr);
      if (lSelection.DoModal() != IDOK) return Outcome(aError, "User aborted", TB_RESULT_ABORTED);
      aCameraName = lSelection.mName;
      aCameraType = lSelection.mType;
    } else {
      const ULONG lResult = mConfig.LoadFromXML(lDocument);
      if (lResult != TB_RESULT_OK) {
        ShowError(mConfig);
        // The list's own record says why: the document's is often empty here.
        aError.SetErrorInfo(mConfig);
        return aError.GetErrorInfo(nullptr);
      }
      SelectDefaultEntry();
    }
    // Set only now, so a failed or cancelled load keeps the earlier file name for the next save.
    mFileName = lFile;
    mTempFile = false;
    return Outcome(aError, "", TB_RESULT_OK);
  } catch (...) {
    AfxMessageBox("Unexpected exception");
    return Outcome(aError, "Unexpected exception", TB_RESULT_UNEXPECTED_EXCEPTION);
  }
}

void TbApp::OnFileOpen() {
  if (mPropertySheet.GetActiveIndex() != 0) {
    AfxMessageBox("Application must be on device tab to open a new file!");
    return;
  }
  TbFileDialog lDialog(TRUE, TB_CONFIG_EXTENSION, nullptr, OFN_HIDEREADONLY, TB_CONFIG_FILTER);
  lDialog.mIgnoreConnectivity = mSettings.mIgnoreConnectivity;
  if (lDialog.DoModal() != IDOK) return;
  mSettings.mIgnoreConnectivity = lDialog.mIgnoreConnectivity;
  UpdateMenu();
  TbErrorInterface lError;
  TbString lName;
  TbString lType;
  // The path is already chosen here, so LoadConfiguration does not open a second file dialog.
  if (LoadConfiguration(lDialog.GetPathName().GetString(), lError, lName, lType, false) == TB_RESULT_OK) {
    if (TbDeviceDlg* lPage = GetDevicePage()) lPage->ShowConfiguration(lName, lType);
  }
}

void TbApp::OnFileNew() {
  if (mPropertySheet.GetActiveIndex() != 0) {
    AfxMessageBox("Application must be on device tab to initialize!");
    return;
  }
  if (mConfig.GetCount() == 0) return;
  const int lAnswer = AfxMessageBox("All your current settings will be lost!\nSave?", MB_YESNOCANCEL);
  if (lAnswer == IDCANCEL) return;
  // A save that failed or was cancelled keeps everything: nothing may be lost unsaved.
  if (lAnswer == IDYES && !SaveConfiguration()) return;
  // Deletes until the list is empty and gives up as soon as one deletion is refused, so it cannot
  // spin on an entry that stays.
  while (mConfig.DeleteDevice() == TB_RESULT_OK && mConfig.GetCount() > 0) {
  }
  // Back to the temporary name, which makes the next save go through Save As.
  mTempFile = true;
  mFileName = mTempFileName;
  // The camera was created on this grabber, so it goes before the connection does, in the same
  // order as in ApplyDevice.
  SetCamera(nullptr);
  if (mGrabber != nullptr && GetDevice().IsConnected()) GetDevice().Disconnect();
  if (TbDeviceDlg* lPage = GetDevicePage()) lPage->ClearDevice();
}

void TbApp::OnFileSave() { SaveConfiguration(); }
void TbApp::OnFileSaveAs() { SaveConfigurationAs(); }
