#include "app/update_history.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "app/main_form.h"
#include "base/text_format.h"
#include "history/history_location.h"
#include "history/history_store.h"
#include "history/record_keeping.h"
#include "texts/language.h"
#include "ui/shell.h"
#include "widgets/dialog_placement.h"

namespace {

QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}

// The number holds major * 100 + minor: 102 gives "1.02" and 1005 gives "10.05". A missing
// snapshot, one not taken from the application, or version 0 gives "-".
std::string VersionOf(const std::optional<ControllerSnapshot>& controller) {
    if (!controller || !controller->application || controller->appVersion == 0) {
        return "-";
    }
    return FormatText("%u.%02u", controller->appVersion / 100u, controller->appVersion % 100u);
}

// "2026-12-16T17:45:03.120Z" as "2026-12-16 17:45:03 UTC".
std::string DateOf(const std::string& started) {
    // Nineteen characters reach to the end of the seconds: the date at 0 to 9, the time at 11 to
    // 18. A shorter text is shown as it stands, which also keeps substr(11, 8) from throwing.
    if (started.size() < 19) {
        return started;
    }
    return started.substr(0, 10) + " " + started.substr(11, 8) + " UTC";
}

// How long the record's beginning waits for another program's write.
constexpr int kBeginWaitMs = 500;

}  // namespace

RecordKeeper KeepUpdateRecord() {
    // The update does not wait long for a history another program holds (its
    // record is written whole at the end then).
    auto keeping = std::make_shared<RecordKeeping>(HistoryPathFromEnvironment({}), kBeginWaitMs);
    RecordKeeper keeper;
    keeper.begin = [keeping](const UpdateRecord& record) { keeping->Begin(record); };
    keeper.progress = [keeping](uint32_t bytesWritten) { keeping->NoteBytes(bytesWritten); };
    keeper.end = [keeping](const UpdateRecord& record) {
        if (const HistoryResult r = keeping->Complete(record); !r.Ok()) {
            LogLine(SelectText(kTextHistoryNotWritten), r.error.c_str());
        }
    };
    return keeper;
}

HistoryDialog::HistoryDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("HistoryDialog");
    setWindowTitle(Utf8(SelectText(kTextHistoryTitle)));
    resize(720, 360);

    table_ = new QTableWidget(this);
    table_->setObjectName("HistoryTable");
    table_->setColumnCount(5);
    table_->setHorizontalHeaderLabels(
        {Utf8(SelectText(kTextHistoryDate)), Utf8(SelectText(kTextHistorySerial)),
         Utf8(SelectText(kTextHistoryVersions)), Utf8(SelectText(kTextHistoryFile)),
         Utf8(SelectText(kTextHistoryOutcome))});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);

    note_ = new QLabel(this);
    note_->setObjectName("HistoryNote");
    note_->setWordWrap(true);

    HistoryStore store;
    std::vector<UpdateRecord> records;
    HistoryResult read = store.OpenForReading(HistoryPathFromEnvironment({}));
    if (read.missing) {
        read = {};  // no update yet: nothing to list
    } else if (read.Ok()) {
        read = store.Read({std::nullopt, {}, kHistoryListLength}, records);
    }
    table_->setRowCount(static_cast<int>(records.size()));
    for (int row = 0; row < static_cast<int>(records.size()); ++row) {
        const UpdateRecord& r = records[static_cast<std::size_t>(row)];
        const std::string cells[] = {DateOf(r.started), std::to_string(r.before.serialNumber),
                                     VersionOf(r.before) + " → " + VersionOf(r.after), r.fileName,
                                     OutcomeText(r)};
        for (int column = 0; column < 5; ++column) {
            auto* item = new QTableWidgetItem(Utf8(cells[column]));
            // The full path and what was shown, for whoever points at the row.
            item->setToolTip(Utf8(column == 3 ? r.filePath : r.shownText));
            table_->setItem(row, column, item);
        }
    }
    table_->resizeColumnsToContents();
    if (!read.Ok()) {
        note_->setText(Utf8(FormatText(SelectText(kTextHistoryUnreadable), read.error.c_str())));
    } else if (records.empty()) {
        note_->setText(Utf8(SelectText(kTextHistoryEmpty)));
    }
    note_->setVisible(!note_->text().isEmpty());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note_);
    layout->addWidget(table_);
    layout->addWidget(buttons);
    // At a large scale on a small screen the list would reach past its edges.
    PlaceOnFirstShow(this, parent != nullptr ? parent->window() : nullptr);
}

void TMainForm::MenuItemHistoryClick() {
    // A fresh list each time: it reads the history as it is now.
    auto* dialog = new HistoryDialog(this);
    // open() returns at once, so no code here is left to delete the dialog; it must delete itself
    // when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}
