#include "platform/user_language.h"

namespace vorlent {

Language LanguageOfLocale(const std::string& locale) {
    // "de", "de_CH.UTF-8", "de@euro"; not "dea" or "den".
    const bool german = locale.compare(0, 2, "de") == 0 &&
                        (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@');
    return german ? Language::kGerman : Language::kEnglish;
}

}  // namespace vorlent
