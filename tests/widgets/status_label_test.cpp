// The status line's label looks as any label with its line, while its size
// asks nothing of the line.
#include "widgets/status_label.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace {

struct Shown {
    const char* line;
    int indent;  // -1: none; else the outcome mark's room
    bool enabled;
};

QImage Picture(QLabel& label) {
    label.ensurePolished();
    return label.grab().toImage();
}

TEST(StatusLabel, LooksAsALabelWithTheSameLine) {
    const Shown cases[] = {
        {"Controller \"QOR-ZUMEK-APPL\" is connected...", -1, true},
        {"Контроллер \"QOR-ZUMEK-APPL\" подключен..........", -1, true},
        {"Ошибка чтения конфигурации устройства", 20, true},
        {"Controller is disconnected", -1, false},
        {"", -1, true},
    };
    for (const Shown& shown : cases) {
        SCOPED_TRACE(shown.line);
        QWidget window;
        auto* status = new StatusLabel(&window);  // Qt-parented to the window
        auto* plain = new QLabel(&window);
        for (QLabel* label : {static_cast<QLabel*>(status), plain}) {
            label->setTextFormat(Qt::PlainText);
            label->resize(400, 24);
            label->setIndent(shown.indent);
            label->setEnabled(shown.enabled);
            label->setText(QString::fromUtf8(shown.line));
        }
        // A line shown before is drawn from what was kept of it.
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_EQ(Picture(*status), Picture(*plain));
        }
    }
}

TEST(StatusLabel, ItsSizeHintIsOneLineWhateverItsText) {
    StatusLabel label(nullptr);
    label.setText("short");
    const QSize hint = label.sizeHint();
    label.setText(QString(300, QChar('x')));
    EXPECT_EQ(label.sizeHint(), hint);
    EXPECT_GE(hint.height(), label.fontMetrics().height());
}

}  // namespace
