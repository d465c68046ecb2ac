// The window's update history: the list that the notice panel's menu opens,
// in either language, and a record that cannot be kept said in the log.
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <cstdlib>

#include "app/update_history.h"
#include "history/history_store.h"
#include "sim/ldr_file.h"
#include "tests/app/sim_form_fixture.h"

namespace {

// Builds a record of an update from version 1.20 (stored as 120) to 1.24. It starts and ends at
// the same moment, which is enough for tests that look at the start alone.
UpdateRecord Stored(uint32_t serial, const char* started, LinkResult result, bool seenAfter) {
    UpdateRecord r;
    r.started = started;
    r.ended = started;
    r.before = {"QOR-ZUMEK-APPL", serial, 120, 100, true};
    // Without this the record has no snapshot after the update, and the list shows a dash for the
    // new version: "1.20 → -".
    if (seenAfter) {
        r.after = ControllerSnapshot{"QOR-ZUMEK-APPL", serial, 124, 100, true};
    }
    r.fileName = "fw-1.24.LDR";
    r.filePath = "/srv/fw/fw-1.24.LDR";
    r.result = result;
    // Derived from the result so that the two agree; kNotStarted, for one, gives the 9 that the
    // keeper's test expects.
    r.code = CodeOfUpdateResult(result);
    return r;
}

// A window test whose update history is a file in the test's own folder.
template <typename Fixture>
class WithOwnHistory : public Fixture {
  protected:
    void SetUp() override {
        Fixture::SetUp();
        const char* before = std::getenv("TOUCHFLASH_HISTORY");
        // Copied at once, because the setenv below may invalidate the pointer that getenv
        // returned.
        previous_ = before != nullptr ? before : "";
        setenv("TOUCHFLASH_HISTORY", HistoryPath().c_str(), 1);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a path left here would send later tests
        // to a folder that is gone.
        setenv("TOUCHFLASH_HISTORY", previous_.c_str(), 1);
        Fixture::TearDown();
    }
    std::string HistoryPath() const {
        // The base class depends on the template's parameter, so folder_ is found only through
        // this->.
        return this->folder_.filePath("history.sqlite").toStdString();
    }

  private:
    std::string previous_;
};

class HistoryWindowTest : public WithOwnHistory<FormTest> {
  protected:
    // Opens the list from the menu, as a person would.
    HistoryDialog* OpenList(TMainForm& form) {
        // The dialog is looked up among the window's children; the result is null when the menu
        // item opened none, so callers check it first.
        form.MenuItemHistory->trigger();
        return form.findChild<HistoryDialog*>();
    }
    static std::vector<QString> Row(const QTableWidget* table, int row) {
        std::vector<QString> cells;
        for (int column = 0; column < table->columnCount(); ++column) {
            // Needs an item in every cell of the row: table->item gives null for a cell that was
            // not filled.
            cells.push_back(table->item(row, column)->text());
        }
        return cells;
    }
};

TEST_F(HistoryWindowTest, ListShowsTheLastUpdatesNewestFirstInTheLanguageInForce) {
    {
        // The store lives in a block of its own, so it is closed before the window reads the same
        // file.
        HistoryStore store;
        ASSERT_TRUE(store.Open(HistoryPath()).Ok());
        // The older record is appended first, so a list in the order of storing would fail the row
        // checks below.
        ASSERT_TRUE(
            store.Append(Stored(7, "2026-12-15T09:00:00.000Z", LinkResult::kOk, true)).Ok());
        ASSERT_TRUE(
            store.Append(Stored(8, "2026-12-16T10:30:05.250Z", LinkResult::kTimeout, false)).Ok());
    }
    TMainForm& form = MakeForm();
    form.SetLanguage(kLanguageEnglish);
    EXPECT_EQ(form.MenuItemHistory->text(), "History");

    HistoryDialog* dialog = OpenList(form);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Update history");
    const QTableWidget* table = dialog->Table();
    // An assertion, not an expectation: reading the cells of a missing row would dereference null.
    ASSERT_EQ(table->rowCount(), 2);
    std::vector<QString> headers;
    for (int column = 0; column < table->columnCount(); ++column) {
        headers.push_back(table->horizontalHeaderItem(column)->text());
    }
    EXPECT_EQ(headers, (std::vector<QString>{"Date", "Serial number",
                                             QString::fromUtf8("From → to"), "File", "Outcome"}));
    // The record of 10:30:05.250Z is shown without its fraction. It has no snapshot after the
    // update, hence the dash, and its timeout reads as a link failure.
    EXPECT_EQ(Row(table, 0),
              (std::vector<QString>{"2026-12-16 10:30:05 UTC", "8", QString::fromUtf8("1.20 → -"),
                                    "fw-1.24.LDR", "link failure"}));
    EXPECT_EQ(Row(table, 1),
              (std::vector<QString>{"2026-12-15 09:00:00 UTC", "7",
                                    QString::fromUtf8("1.20 → 1.24"), "fw-1.24.LDR", "updated"}));
    // The cell has the bare file name; the folder is seen in the tooltip alone.
    EXPECT_EQ(table->item(0, 3)->toolTip(), "/srv/fw/fw-1.24.LDR");
    EXPECT_FALSE(dialog->Note()->isVisible());
    // The first list is closed and pending events are run before the language changes, so the
    // checks after it follow a second opening from the menu.
    dialog->close();
    QApplication::processEvents();

    form.SetLanguage(kLanguageRussian);
    EXPECT_EQ(form.MenuItemHistory->text(), QString::fromUtf8("История"));
    dialog = OpenList(form);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("История обновлений"));
    EXPECT_EQ(dialog->Table()->horizontalHeaderItem(4)->text(), QString::fromUtf8("Итог"));
    // The same stored records now read in Russian: the outcome's words are chosen when the list is
    // shown, not when a record is written.
    EXPECT_EQ(dialog->Table()->item(1, 4)->text(), QString::fromUtf8("обновлено"));
    EXPECT_EQ(dialog->Table()->item(0, 4)->text(), QString::fromUtf8("ошибка связи"));
}

// Nothing has been stored in the test's fresh folder, so opening the list must also cope with a
// history that does not exist yet.
TEST_F(HistoryWindowTest, EmptyHistorySaysSo) {
    TMainForm& form = MakeForm();
    form.SetLanguage(kLanguageEnglish);
    HistoryDialog* dialog = OpenList(form);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Table()->rowCount(), 0);
    EXPECT_TRUE(dialog->Note()->isVisible());
    EXPECT_EQ(dialog->Note()->text(), "No updates yet");
}

TEST_F(HistoryWindowTest, RecordThatCannotBeKeptIsSaidInTheLog) {
    // A plain file takes the name that the path below uses as a folder. Nothing can be created
    // under it, even by a user whom permissions would not stop.
    QFile blocker(folder_.filePath("state"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    setenv("TOUCHFLASH_HISTORY", folder_.filePath("state/history.sqlite").toUtf8().constData(), 1);
    TMainForm& form = MakeForm();
    form.SetLanguage(kLanguageEnglish);

    // The window exists by now, since the failure is to be read in its log. The check covers the
    // fixed beginning of the line, not the reason after it.
    KeepUpdateRecord().end(Stored(7, "2026-12-16T10:00:00.000Z", LinkResult::kOk, true));
    form.Log().Flush();

    EXPECT_TRUE(form.Memo->toPlainText().contains("The update is not recorded in the history: "))
        << form.Memo->toPlainText().toStdString();
}

// The window's keeper: the record begun unfinished, its bytes noted, then
// completed in the same row.
TEST_F(HistoryWindowTest, TheKeeperBeginsNotesAndCompletesOneRecord) {
    UpdateRecord begun = Stored(7, "2026-12-16T10:00:00.000Z", LinkResult::kOk, false);
    // The uuid ties the calls together: the ended record below is a new object and reaches the
    // same row by carrying this uuid.
    begun.uuid = NewRecordUuid();
    // Decides the outcome word while the update runs: the record reads "unfinished" although its
    // result is kOk.
    begun.finished = false;
    const RecordKeeper keeper = KeepUpdateRecord();
    keeper.begin(begun);
    // Takes a byte count and no record, so it applies to the record this keeper has begun.
    keeper.progress(512);
    const auto records = [this] {
        // A store of its own for each reading, so the checks see what is in the file and not what
        // the keeper remembers.
        HistoryStore store;
        std::vector<UpdateRecord> read;
        EXPECT_TRUE(store.OpenForReading(HistoryPath()).Ok());
        EXPECT_TRUE(store.Read({}, read).Ok());
        return read;
    };
    std::vector<UpdateRecord> kept = records();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(std::string(OutcomeWord(kept[0])), "unfinished");
    EXPECT_EQ(kept[0].bytesWritten, 512u);

    UpdateRecord ended = Stored(7, "2026-12-16T10:00:00.000Z", LinkResult::kNotStarted, true);
    ended.uuid = begun.uuid;
    ended.bytesWritten = 8214;
    keeper.end(ended);
    kept = records();
    // Still one record: the end has replaced the begun row, and 8214 bytes stand where the
    // progress call had put 512.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].uuid, begun.uuid);
    EXPECT_EQ(kept[0].code, 9);
    EXPECT_EQ(std::string(OutcomeWord(kept[0])), "not-confirmed");
    EXPECT_EQ(kept[0].bytesWritten, 8214u);
}

// An update from the window is in the history as soon as it has ended,
// while its box still waits for the user: a program killed then keeps it.
class HistoryOfAnUpdateTest : public WithOwnHistory<SimFormTest> {
  protected:
    std::size_t Records() const {
        HistoryStore store;
        std::vector<UpdateRecord> records;
        // A history that cannot be opened or read counts as no records, which fails the caller's
        // check for one.
        if (!store.Open(HistoryPath()).Ok() || !store.Read({std::nullopt, {}, 10}, records).Ok()) {
            return 0;
        }
        return records.size();
    }
};

TEST_F(HistoryOfAnUpdateTest, TheRecordIsKeptBeforeTheUpdatesBoxIsAnswered) {
    TMainForm& form = MakeForm();
    // The button is enabled once the monitor has announced the controller; an update started
    // earlier would have none to write to.
    ASSERT_TRUE(WaitFor([&] { return form.SpeedButtonUpdateDevice->isEnabled(); }, 5000));
    sim::LdrContents contents;
    contents.appVersion = 123;
    contents.data = sim::MarkedFirmwareData(123, 32 * 3);
    const std::string file = folder_.filePath("board.LDR").toStdString();
    ASSERT_TRUE(sim::WriteBytesToFile(file, sim::BuildLdrFile(contents)));
    // The first chunk passes and the second is refused once, so the update has begun before it
    // fails and ends in an error box.
    sim_inject_fault(0, kFirmwareRequest, SIM_FAULT_STATUS_FE, 1, 1);  // the second chunk
    // A count that the test cannot reach by itself, so a responder that never ran is not taken for
    // a result.
    std::size_t recordsAtTheBox = 99;
    // Replaces the fixture's responder, so it has to collect the boxes itself. The records are
    // counted before it returns, while the box is still unanswered.
    SetBoxResponder([&](const BoxRequest& request) {
        boxes_.push_back(request);
        recordsAtTheBox = Records();
        return BoxAnswer::kOk;
    });

    form.UpdateWithFile(file);

    ASSERT_TRUE(WaitFor([&] { return !boxes_.empty(); }, 10000));
    EXPECT_EQ(boxes_[0].kind, BoxKind::kError);
    EXPECT_EQ(recordsAtTheBox, 1u);
}

}  // namespace
