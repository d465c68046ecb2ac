// The program's entry: its own options, the application object, the main
// window, the message loop. Exit code 0, or 2 for an option it does not know.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "app/signal_close.h"
#include "app/window_arguments.h"
#include "base/program_words.h"
#include "settings/settings_file.h"

int main(int argc, char** argv) {
    const WindowArguments arguments = ParseWindowArguments(ProgramWords(argc, argv));
    if (const int code = AnswerWithoutWindow(arguments); code >= 0) {
        return code;
    }
    // Before anything can show a box: a signal while the start-up's box is up
    // dismisses it and closes the program normally.
    InstallTerminationHandler();
    // Where the settings go is decided now, while the program's file is the
    // one that runs: a rebuild or an upgrade later does not move them.
    SettingsFilePath();
    QApplication application(argc, argv);
    WatchTerminationSignals(&application);
    // The desktop entry and the icon of an installed program.
    QGuiApplication::setDesktopFileName(QStringLiteral("touchflash"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("touchflash")));
    try {
        TMainForm form;
        if (form.ClosingOnSignal() || TerminationRequested()) {
            // A signal came during the start-up: the shut-down, never shown.
            form.close();
            return 0;
        }
        if (!arguments.file.empty()) {
            form.UpdateWithFile(arguments.file, arguments.expectSha256);
        }
        form.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        QMessageBox::critical(nullptr, QString(), QString::fromLocal8Bit(error.what()));
    }
    return 0;
}
