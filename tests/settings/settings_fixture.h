// A test of the settings file with a file of its own in a fresh folder, and
// the boxes the settings show recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "settings/settings_state.h"
#include "tests/settings/temp_folder.h"
#include "ui/shell.h"

struct RecordedSettingsBox {
    BoxKind kind;
    std::string text;
};

// Records the boxes and answers OK.
class SettingsBoxRecorder : public Shell {
  public:
    BoxAnswer ShowBox(BoxKind kind, const std::string& text) override {
        boxes.push_back({kind, text});
        return BoxAnswer::kOk;
    }
    std::vector<RecordedSettingsBox> boxes;
};

class SettingsFileFixture : public testing::Test {
  protected:
    void SetUp() override {
        InstallShell(&shell_);
        ResetSettingsState();
        SetSettingsFilePath(SettingsPath());
    }
    void TearDown() override {
        ResetSettingsState();
        InstallShell(nullptr);
    }
    std::string SettingsPath() const { return folder_.File("touchflash.ini"); }

    TempFolder folder_;
    SettingsBoxRecorder shell_;
    std::vector<RecordedSettingsBox>& boxes_ = shell_.boxes;
};
