// The log pane's own menu: Qt's Copy and Select all, and Save log, which
// keeps the pane's text in a file for a report.
#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <memory>

#include "app/main_form.h"
#include "texts/language.h"
#include "texts/texts.h"
#include "ui/shell.h"
#include "widgets/file_chooser.h"

namespace {

// Of Qt's own edit menu, only the items that leave the log as it is.
bool KeptInLogMenu(const QAction* action) {
    return action->objectName() == QLatin1String("edit-copy") ||
           action->objectName() == QLatin1String("select-all");
}

// The file the user chose to save the log in, or "" when cancelled.
std::string ChooseLogFile(QWidget* mainWindow) {
    const std::unique_ptr<QFileDialog> dialog = MakeFileDialog(mainWindow, kTextSaveLogTitle);
    if (!dialog) {
        return {};
    }
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("*.txt"));
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    dialog->selectFile(QStringLiteral("touchflash-log.txt"));
    return RunForFile(*dialog, mainWindow);
}

// Writes `text` to `path` whole or not at all: a file that was there stays
// as it was when the write fails.
bool WriteTextFile(const std::string& path, const QString& text) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray bytes = text.toUtf8();
    if (!bytes.isEmpty()) {
        bytes.append('\n');  // a text file's last line ends as the others do
    }
    return file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace

QMenu* TMainForm::MakeLogMenu(const QPoint& pos) {
    QMenu* menu = Memo->createStandardContextMenu(pos);
    for (QAction* action : menu->actions()) {
        if (!KeptInLogMenu(action)) {
            menu->removeAction(action);
        }
    }
    menu->addSeparator();
    QAction* save = menu->addAction(QString::fromUtf8(SelectText(kTextMenuSaveLog)));
    save->setObjectName("MenuItemSaveLog");
    connect(save, &QAction::triggered, this, [this] { SaveLog(); });
    return menu;
}

void TMainForm::MemoContextMenu(const QPoint& pos) {
    QMenu* menu = MakeLogMenu(pos);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(Memo->viewport()->mapToGlobal(pos));
}

void TMainForm::SaveLog() {
    // Lines still waiting for the pane's next batch belong in the file too.
    logPane_->Flush();
    const std::string path = ChooseLogFile(this);
    if (path.empty()) {
        return;
    }
    if (!WriteTextFile(path, Memo->toPlainText())) {
        ShowError(SelectText(kTextLogNotSaved), path.c_str());
    }
}
