// The program's entry: the application object, the main window, the message
// loop. The exit code is always 0.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "app/main_form.h"
#include "app/signal_close.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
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
