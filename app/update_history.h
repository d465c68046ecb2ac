// The window's update history: each update's record kept, and the list of
// the last updates that the notice panel's menu opens.
#pragma once

#include <QDialog>
#include <cstdint>

#include "device/update.h"
#include "device/update_record.h"

class QTableWidget;
class QLabel;

// Keeps an update's record in the history, begun at its first write and
// completed at its end; a record that cannot be written is said in the log.
RecordKeeper KeepUpdateRecord();

// The last updates, newest first: date, controller serial, from → to, file,
// outcome, in the language in force when it opens.
class HistoryDialog : public QDialog {
    Q_OBJECT

  public:
    explicit HistoryDialog(QWidget* parent);

    QTableWidget* Table() const { return table_; }
    // Shown in place of the table when there is nothing to list.
    QLabel* Note() const { return note_; }

  private:
    QTableWidget* table_ = nullptr;
    QLabel* note_ = nullptr;
};

// How many updates the list shows at most.
inline constexpr uint32_t kHistoryListLength = 200;
