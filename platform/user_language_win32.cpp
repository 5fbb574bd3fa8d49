#include <windows.h>

#include "platform/user_language.h"

namespace vorlent {

Language UserLanguage() {
    // The language Windows shows its own menus and messages in, which a
    // user chooses for themselves; not the format of dates and numbers.
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_GERMAN ? Language::kGerman : Language::kEnglish;
}

}  // namespace vorlent
