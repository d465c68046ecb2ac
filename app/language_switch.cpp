// Switching the window between Russian and English.
#include <QAction>
#include <QTranslator>

#include "app/main_form.h"
#include "app/qt_translation.h"
#include "device/connection.h"
#include "texts/language.h"
#include "widgets/form_translation.h"

int32_t TMainForm::SetLanguage(int32_t code) {
    if (code == -1) {
        return LanguageIndex();
    }
    if (code == kLanguageEnglish) {
        SetLanguageIndex(kLanguageEnglish);
        MenuItemLanguageRussianx->setChecked(false);
        MenuItemLanguageEnglishx->setChecked(true);
    } else {
        SetLanguageIndex(kLanguageRussian);
        MenuItemLanguageEnglishx->setChecked(false);
        MenuItemLanguageRussianx->setChecked(true);
    }
    // The next successful poll announces the controller again, in the new
    // language.
    SetConnected(false);
    // Qt's texts first: the shortcuts shown in the hints name their keys in
    // the new language.
    FollowLanguageInQt(*qtTranslator_, LanguageIndex(), QtTranslationsFolder());
    UpdateWindowTitle();
    TranslateForm(MainWindowTranslations, this);
    UpdateMenuTexts();
    ShowShortcutsInHints();
    UpdateAccessibleTexts();
    return LanguageIndex();
}

void TMainForm::MenuItemLanguageRussianxClick() {
    SetLanguage(kLanguageRussian);
}

void TMainForm::MenuItemLanguageEnglishxClick() {
    SetLanguage(kLanguageEnglish);
}

void TMainForm::SpeedButtonLanguageMakerxClick() {
    SetLanguage(kLanguageRussian);
}
