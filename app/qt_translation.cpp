/*
 * Switches Qt's own texts by installing or removing one translator that the caller keeps.
 */
#include "app/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "texts/language.h"

bool FollowLanguageInQt(QTranslator& translator, int32_t language, const QString& folder) {
    if (language != kLanguageRussian) {
        QCoreApplication::removeTranslator(&translator);
        return false;
    }
    // The catalogue is loaded only while the translator is empty, so switching back to Russian
    // reuses it.
    if (translator.isEmpty() && !translator.load(QStringLiteral("qtbase_ru"), folder)) {
        return false;
    }
    return QCoreApplication::installTranslator(&translator);
}

QString QtTranslationsFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}
