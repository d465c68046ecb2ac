// Qt's own texts (the message boxes' buttons, the file dialog) in the
// program's language.
#pragma once

#include <QString>
#include <cstdint>

class QTranslator;

// Installs `translator` with Qt's Russian catalogue from `folder` while
// Russian is in force and removes it for English. A missing or unreadable
// catalogue leaves Qt's texts in English, without a message. Returns whether
// Qt's Russian texts are in force.
bool FollowLanguageInQt(QTranslator& translator, int32_t language, const QString& folder);

// Where Debian's Qt translations are installed.
QString QtTranslationsFolder();
