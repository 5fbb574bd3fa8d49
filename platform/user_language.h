// The language the user reads: the converter speaks English unless the
// user's settings ask for German, the window's own language.
#pragma once

#include <string>

namespace vorlent {

enum class Language { kEnglish, kGerman };

// On Windows the user's interface language; elsewhere the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty, as the C library
// chooses the language of its own messages.
Language UserLanguage();

// The language a locale name such as "de_DE.UTF-8", "de_AT" or "C" asks
// for: German for "de" and its regions, English for everything else.
Language LanguageOfLocale(const std::string& locale);

}  // namespace vorlent
