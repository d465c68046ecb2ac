// Puts the program's language back to Russian when a test that switched it
// ends, also when an assertion ends it early.
#pragma once

#include "texts/language.h"

struct LanguageGuard {
    ~LanguageGuard() { SetLanguageIndex(kLanguageRussian); }
};
