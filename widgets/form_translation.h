// Translation of a window's captions, item lists and hints from a table keyed
// by the names of the window and its components. Components whose names end
// in a lower-case "x" are never translated.
#pragma once

#include <string_view>

class QObject;
class QWidget;

// One row: the key, then the Russian and the English text (UTF-8). A table
// ends with a row whose key is empty.
struct TranslationEntry {
    const char* key;
    const char* russian;
    const char* english;
};

// The main window's table.
extern const TranslationEntry MainWindowTranslations[];

// True when the character before the key's last underscore is a lower-case
// "x"; a key without an underscore, or with it first, is not excluded.
bool IsExcludedKey(std::string_view key);

// The first row of `table` whose key is `key` byte for byte; nullptr when the
// key is excluded or no row before the closing one has it.
const TranslationEntry* FindTranslation(std::string_view key, const TranslationEntry* table);

// True when the object's own class (not a base class) is named `name`,
// ignoring the case of ASCII letters.
bool HasClassName(const QObject* object, const char* name);

// Puts the current language's text of every row of `table` that names `form`
// or an object it owns into that object's caption (a tab bar's tabs, one per
// line) or hint, keeping the selected tab and check states. Keys are the
// form's objectName, "_", the component's objectName and "_Caption" or
// "_Hint"; the form's own
// caption is objectName + "_Caption". Components are visited depth first,
// each parent's children in their creation order (QObject::findChildren).
void TranslateForm(const TranslationEntry* table, QWidget* form);
