// The status line; the log pane and the notice panel with its gauge are
// objects of their own (app/log_pane.h, app/notice_gauge.h).
#include <QLabel>

#include "app/main_form.h"
#include "app/outcome_mark.h"

void TMainForm::MemoDblClick() {
    logPane_->Clear();
}

void TMainForm::SetStatusLine(const std::string& text) {
    // A failure's mark belongs to the line that said it.
    MarkOutcome(*StatusPanel0, OutcomeMark::kNone);
    StatusPanel0->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    UpdateAccessibleLabelNames();
}

QString TMainForm::StatusLine() const {
    return StatusPanel0->text();
}
