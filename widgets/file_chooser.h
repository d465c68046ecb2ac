// The firmware file chooser: an open-file dialog for ".LDR" files that starts
// in the folder of the file chosen last and stands over the main window,
// within its screen (dialog_placement.h).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "texts/texts.h"

class QFileDialog;
class QWidget;

// The full path of the chosen file, or "" when the user cancelled or the
// dialog could not be made. The file need not exist. Storing the choice is
// the caller's (StoreFirmwarePath), once a path has come back.
std::string ChooseFirmwareFile(QWidget* mainWindow);

// Runs `dialog` modally; true when the user confirmed a file.
bool RunFileDialog(QFileDialog& dialog);

// A file dialog of Qt's own over `mainWindow`, titled `title`; none, its
// error box shown, when it cannot be made.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* mainWindow, LocalizedText title);
// Places `dialog` over `mainWindow` within its screen, runs it and returns
// the first file chosen as a local name; "" when cancelled.
std::string RunForFile(QFileDialog& dialog, QWidget* mainWindow);

// Replaces the modal run, so tests can pick a file (or cancel) without a
// person. The runner gets the dialog fully set up; an empty runner restores
// the modal run.
using FileDialogRunner = std::function<bool(QFileDialog& dialog)>;
void SetFileDialogRunner(FileDialogRunner runner);
