#include <cstdlib>

#include "platform/user_language.h"

namespace vorlent {

Language UserLanguage() {
    // The first that is set decides, even "C": LC_ALL=C asks for the
    // untranslated messages whatever LANG says.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return LanguageOfLocale(value);
    }
    return Language::kEnglish;
}

}  // namespace vorlent
