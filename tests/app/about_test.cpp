// The notice panel's About item and what its box says.
#include <QAction>
#include <QMenu>
#include <QtGlobal>

#include "base/program_version.h"
#include "link/hid_binding.h"
#include "tests/app/sim_form_fixture.h"

using AboutTest = SimFormTest;

TEST_F(AboutTest, TheMenusLastItemShowsVersionsLibraryLicenceAndSettingsFile) {
    TMainForm& form = MakeForm();
    const QList<QAction*> items = form.PopupMenu->actions();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.back(), form.MenuItemAbout);
    EXPECT_EQ(form.MenuItemAbout->text(), QString::fromUtf8("О программе"));
    form.SetLanguage(kLanguageEnglish);
    EXPECT_EQ(form.MenuItemAbout->text(), "About");

    form.MenuItemAbout->trigger();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, BoxKind::kInformation);
    const std::string& text = boxes_[0].text;
    // The virtual controller stands in for the HID library, found by the
    // loader on the tests' library path, with the version it says.
    const std::string expected = "touchflash " + std::string(ProgramVersion) + "\nQt " +
                                 std::string(qVersion()) + "\nHID library: ";
    EXPECT_EQ(text.substr(0, expected.size()), expected) << text;
    EXPECT_NE(text.find("/sim/libhidapi-hidraw.so.0 "), std::string::npos) << text;
    EXPECT_NE(text.find("\nLicence: MIT\nSettings file: " + SettingsPath()), std::string::npos)
        << text;
}

TEST_F(AboutTest, WithoutTheHidLibraryTheBoxSaysItIsNotFound) {
    TMainForm& form = MakeForm();
    SetHidLibraryName("libno-such-hidapi.so.0");
    form.MenuItemAbout->trigger();
    SetHidLibraryName(nullptr);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find("\nБиблиотека HID: не найдена\n"), std::string::npos)
        << boxes_[0].text;
}
