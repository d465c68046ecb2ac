// A main window built for one test, with its own settings file in a fresh
// folder and boxes answered by the test instead of a person.
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "app/message_box.h"
#include "app/pump_wait.h"
#include "device/connection.h"
#include "settings/settings_file.h"
#include "settings/settings_state.h"
#include "texts/language.h"
#include "ui/shell.h"

// Processes events until `done` holds or `limitMs` has passed; what `done`
// says at the end.
inline bool WaitFor(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        WaitProcessingEvents(10);
    }
    return done();
}

class FormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        ResetSettingsState();
        SetSettingsFilePath(SettingsPath());
        ResetDeviceState();
        SetBoxResponder([this](const BoxRequest& request) {
            boxes_.push_back(request);
            return request.yesNo ? boxAnswer_ : BoxAnswer::kOk;
        });
    }

    void TearDown() override {
        form_.reset();
        SetBoxResponder(nullptr);
        ResetSettingsState();
        ResetDeviceState();
    }

    TMainForm& MakeForm() {
        form_ = std::make_unique<TMainForm>();
        // Nothing reaches the desktop's bus; the test reads what was sent.
        form_->SetDesktopNotifier([this](const std::string& summary, const std::string& body) {
            desktopNotices_.push_back({summary, body});
        });
        return *form_;
    }

    std::string SettingsPath() const { return folder_.filePath("touchflash.ini").toStdString(); }

    void WriteSettings(const std::string& text) {
        QFile file(QString::fromStdString(SettingsPath()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    std::string ReadSettings() const {
        QFile file(QString::fromStdString(SettingsPath()));
        if (!file.open(QIODevice::ReadOnly)) {
            return std::string();
        }
        return file.readAll().toStdString();
    }

    QTemporaryDir folder_;
    std::unique_ptr<TMainForm> form_;
    std::vector<BoxRequest> boxes_;
    struct DesktopNotice {
        std::string summary;
        std::string body;
    };
    std::vector<DesktopNotice> desktopNotices_;
    BoxAnswer boxAnswer_ = BoxAnswer::kYes;
};
