// TEMPORARY stand-in until the settings library lands (removed then).
#pragma once
class QWidget;
struct TranslationEntry { const char* key; const char* russian; const char* english; };
extern const TranslationEntry MainWindowTranslations[];
void TranslateForm(const TranslationEntry* table, QWidget* form);
