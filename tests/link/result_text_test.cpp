#include <gtest/gtest.h>

#include <string>

#include "link/hid_binding.h"
#include "link/result.h"
#include "tests/link/shell_recorder.h"

namespace {

TEST(LinkResultText, EveryCodeInBothLanguages) {
    LinkTestGuard guard;
    // Read after the guard has reset the link, and spliced into the expected texts of codes 1 and
    // 2, so the table follows whatever name is in force.
    const std::string library = HidLibraryName();
    // The codes by their values: the values are what the program has always used.
    struct Case {
        int32_t code;
        std::string russian;
        std::string english;
    };
    const Case cases[] = {
        {0, "Нет ошибок", "No errors"},
        {1, "Ошибка загрузки драйвера " + library, "Error loading driver " + library},
        {2, "Отсутствует функция в драйвере " + library,
         "There is no function in the driver " + library},
        {3, "Ошибка обмена данными с контроллером", "Failed to communicate with the controller"},
        {4, "Контроллер отключен", "Controller is disconnected"},
        {5, "Вышел таймаут ожидания ответа", "Out of the timeout response"},
        {6, "Нет доступа к контроллеру: установите правило udev, описанное в README",
         "Access to the controller was denied: install the udev rule described in the README"},
        {7, "Контроллер не запустил новую прошивку",
         "The controller did not start the new firmware"},
        {8, "Контроллер занят другой программой", "The controller is in use by another program"},
        {9, "Запись прошивки остановлена по запросу", "Firmware writing stopped on request"},
        {-254, "Ошибка в параметрах", "Error in parameters"},
        {-253, "Ошибка результата", "Failed result"},
        {10, "Не удалось прочитать USB-сведения моста",
         "Reading the bridge's USB information failed"},
        {11, "Неизвестная ошибка USB: 11", "Unknown error USB: 11"},
        {-1, "Неизвестная ошибка USB: -1", "Unknown error USB: -1"},
        {-255, "Неизвестная ошибка USB: -255", "Unknown error USB: -255"},
    };
    // The casts below turn plain numbers into LinkResult, so the table can also hold 11, -1 and
    // -255, which get the fallback text with the number in it.
    for (const Case& c : cases) {
        SetLanguageIndex(kLanguageRussian);
        EXPECT_EQ(LinkResultText(static_cast<LinkResult>(c.code)), c.russian) << "code " << c.code;
        SetLanguageIndex(kLanguageEnglish);
        EXPECT_EQ(LinkResultText(static_cast<LinkResult>(c.code)), c.english) << "code " << c.code;
    }
}

TEST(LinkResultText, LibraryTextsNameTheLibraryInUse) {
    LinkTestGuard guard;
    SetLanguageIndex(kLanguageEnglish);
    // libhidapi-hidraw.so.0, or HID.DLL on Windows.
    EXPECT_EQ(LinkResultText(LinkResult::kNoLibrary),
              std::string("Error loading driver ") + kHidLibrarySoname);
    SetHidLibraryName("/opt/x/libhid-%s.so");  // outside text goes in as an argument
    EXPECT_EQ(LinkResultText(LinkResult::kNoFunction),
              "There is no function in the driver /opt/x/libhid-%s.so");
}

}  // namespace
