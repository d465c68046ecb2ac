#include "widgets/file_chooser.h"

#include <QFileDialog>
#include <filesystem>
#include <memory>
#include <new>

#include "base/utf8_path.h"
#include "settings/settings_file.h"
#include "texts/language.h"
#include "texts/texts.h"
#include "ui/shell.h"
#include "widgets/dialog_placement.h"

namespace {

FileDialogRunner& Runner() {
    static FileDialogRunner runner;
    return runner;
}

}  // namespace

void SetFileDialogRunner(FileDialogRunner runner) {
    Runner() = std::move(runner);
}

bool RunFileDialog(QFileDialog& dialog) {
    if (Runner()) {
        return Runner()(dialog);
    }
    return dialog.exec() == QDialog::Accepted;
}

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* mainWindow, LocalizedText title) {
    std::unique_ptr<QFileDialog> dialog;
    try {
        dialog = std::make_unique<QFileDialog>(mainWindow);
    } catch (const std::bad_alloc&) {
        ShowError("%s", SelectText(kTextDialogError));
        return nullptr;
    }
    // Qt's own dialog, not the desktop's: it can be placed, and it behaves
    // the same on every desktop.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setWindowTitle(QString::fromUtf8(SelectText(title)));
    return dialog;
}

std::string RunForFile(QFileDialog& dialog, QWidget* mainWindow) {
    PlaceOnFirstShow(&dialog, mainWindow);
    if (!RunFileDialog(dialog)) {
        return {};
    }
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? std::string() : files.first().toStdString();
}

std::string ChooseFirmwareFile(QWidget* mainWindow) {
    // Settings that cannot be opened give no stored path; the dialog still
    // opens, only in no particular folder.
    const std::string stored = ReadStoredFirmwarePath();

    const std::unique_ptr<QFileDialog> dialog = MakeFileDialog(mainWindow, kTextDialogTitle);
    if (!dialog) {
        return {};
    }
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of a file that does not exist is returned too; the loader
    // then says it cannot open it.
    dialog->setFileMode(QFileDialog::AnyFile);
    // Linux names are case-sensitive: list ".ldr" files as well, while the
    // filter still reads "*.LDR".
    dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    dialog->setNameFilter(QStringLiteral("*.LDR (*.LDR *.ldr)"));
    dialog->setDefaultSuffix(QStringLiteral("LDR"));  // "board" opens "board.LDR"
    const std::filesystem::path folder = PathFromUtf8(stored).parent_path();
    if (!folder.empty()) {
        dialog->setDirectory(QString::fromStdString(Utf8OfPath(folder)));
    }
    return RunForFile(*dialog, mainWindow);
}
