// The program's entry: the application object, the main window, the message
// loop. The exit code is always 0.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "app/main_form.h"
#include "app/signal_close.h"
#include "settings/settings_file.h"

int main(int argc, char** argv) {
    // Where the settings go is decided now, while the program's file is the
    // one that runs: a rebuild or an upgrade later does not move them.
    SettingsFilePath();
    QApplication application(argc, argv);
    // The desktop entry and the icon of an installed program.
    QGuiApplication::setDesktopFileName(QStringLiteral("touchflash"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("touchflash")));
    try {
        TMainForm form;
        CloseOnTerminationSignal(&form);
        form.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        QMessageBox::critical(nullptr, QString(), QString::fromLocal8Bit(error.what()));
    }
    return 0;
}
