// The firmware file chooser: an open-file dialog for ".LDR" files that starts
// in the folder of the file chosen last and stands over the main window,
// within its screen (dialog_placement.h).
#pragma once

#include <functional>
#include <string>

class QFileDialog;
class QWidget;

// The full path of the chosen file, or "" when the user cancelled or the
// dialog could not be made. The file need not exist. Storing the choice is
// the caller's (StoreFirmwarePath), once a path has come back.
std::string ChooseFirmwareFile(QWidget* mainWindow);

// Runs `dialog` modally; true when the user confirmed a file.
bool RunFileDialog(QFileDialog& dialog);

// Replaces the modal run, so tests can pick a file (or cancel) without a
// person. The runner gets the dialog fully set up; an empty runner restores
// the modal run.
using FileDialogRunner = std::function<bool(QFileDialog& dialog)>;
void SetFileDialogRunner(FileDialogRunner runner);
