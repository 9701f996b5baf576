// The check boxes a program adds to its file dialog (CFileDialog::OnInitDialog), shown below
// Qt's own file dialog and kept in step with the model: a click on one is the user's click on
// the model's check box.
#pragma once

#include <QFileDialog>

#include "MfcWindowState.h"

namespace tbqt {

// Adds a QCheckBox to aDialog for every check box of aModel that is not one of the file
// dialog's own controls.
void AddFileDialogControls(QFileDialog& aDialog, TbWindow& aModel);

}  // namespace tbqt
