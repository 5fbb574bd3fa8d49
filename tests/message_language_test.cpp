// vorlent-convert speaks English unless the user's settings ask for German,
// every message in both languages, and --strict keeps the window's words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "cli/command_line.h"
#include "platform/user_language.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/temp_folder.h"

namespace vorlent {
namespace {

// The language is the part of a locale name before the first underscore, dot or at sign, and it
// must be exactly "de". So "den" and "dsb_DE" stay English although they begin with a d or name
// Germany, and "fr_DE.UTF-8" is French spoken in Germany, which also falls back to English.
TEST(MessageLanguage, LocaleNamesAskForGermanOnlyByTheirLanguage) {
    struct Case {
        const char* locale;
        Language language;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", Language::kGerman}, {"de_AT", Language::kGerman},        {"de", Language::kGerman},
        {"de@euro", Language::kGerman},     {"de.UTF-8", Language::kGerman},     {"C", Language::kEnglish},
        {"POSIX", Language::kEnglish},      {"en_GB.UTF-8", Language::kEnglish}, {"", Language::kEnglish},
        {"dsb_DE", Language::kEnglish},     {"den", Language::kEnglish},         {"fr_DE.UTF-8", Language::kEnglish},
    };
    for (const Case& c : cases) EXPECT_EQ(LanguageOfLocale(c.locale), c.language) << c.locale;
}

#ifndef _WIN32
// The variables as the C library weighs them: the first set and not empty
// decides, even "C".
class LocaleVariables {
public:
    // Copies each value into a string, because the pointer getenv returns may no longer hold once
    // setenv or unsetenv changes the environment.
    LocaleVariables() {
        for (int n = 0; n < 3; ++n) {
            const char* value = std::getenv(kNames[n]);
            if (value) saved_[n] = value;
        }
    }
    // Puts back what the constructor found. A variable that was not set is removed again rather
    // than left empty, so later tests in this process see the same environment.
    ~LocaleVariables() {
        for (int n = 0; n < 3; ++n) Set(kNames[n], saved_[n] ? saved_[n]->c_str() : nullptr);
    }
    // Null removes the variable while "" sets it to an empty text; the cases below need both
    // states.
    static void Set(const char* name, const char* value) {
        if (value) {
            // The 1 overwrites an existing value; with 0 the value of the case before would stay.
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};

private:
    // Indexed like kNames; no value means the variable was not set, which differs from an empty
    // one.
    std::optional<std::string> saved_[3];
};

// Each case sets or removes all three variables, so nothing from the caller's environment or the
// previous case takes part. With LC_ALL "C" and LANG "de_DE.UTF-8" the answer is English, as "C"
// decides; with the first two empty, LANG is reached and the answer is German.
TEST(MessageLanguage, TheFirstLocaleVariableSetDecides) {
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        Language language;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, Language::kEnglish},
        {nullptr, nullptr, "de_DE.UTF-8", Language::kGerman},
        {nullptr, "de_CH.UTF-8", "en_US.UTF-8", Language::kGerman},
        {"C", nullptr, "de_DE.UTF-8", Language::kEnglish},
        {"", "", "de_DE.UTF-8", Language::kGerman},
        {"de_DE", "C", "C", Language::kGerman},
    };
    // Must exist before the first Set below, as it saves the values found at its construction; it
    // restores them when the test ends.
    const LocaleVariables restored;
    for (const Case& c : cases) {
        LocaleVariables::Set("LC_ALL", c.all);
        LocaleVariables::Set("LC_MESSAGES", c.messages);
        LocaleVariables::Set("LANG", c.lang);
        // The variables change between calls in one process, so an answer remembered from an
        // earlier call would fail here.
        EXPECT_EQ(UserLanguage(), c.language)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
    }
}
#endif

struct Said {
    int status;
    std::string out;
    std::string err;
};

// Runs the command line within this process and catches both streams as text. The language is
// passed in, so the locale variables of the machine running the test do not matter.
Said RunIn(const std::vector<std::string>& arguments, Language language) {
    std::ostringstream out, err;
    const int status = RunCommandLine(arguments, out, err, ConvertImageFileFitted, language);
    return {status, out.str(), err.str()};
}

// Failures, a warning, a usage error and the summary, each in both
// languages; under --strict the window's German whatever the language.
TEST(MessageLanguage, EachMessageIsSaidInTheUsersLanguage) {
    test::TempFolder folder;
    const std::string missing = folder.File("missing.bmp");
    // One green and one black pixel, so the warning counts exactly 1 and uses its singular
    // wording.
    const std::string green = folder.Write("green.bmp", test::BuildBitmap(2, 1, {test::kGreen, test::kBlack}));
    const std::string sub = folder.File("sub");
    ASSERT_TRUE(std::filesystem::create_directory(sub));
    const std::string greenBam = folder.File("green.bam");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string english;
        std::string german;
    };
    // Outside --strict the German failure lines keep the English detail in brackets; the Strict
    // row expects the same German line, without it, in both columns.
    const Case cases[] = {
        {"MissingSource",
         {missing},
         missing + ": no such file\n",
         missing + ": Datei nicht gefunden. (no such file)\n"},
        {"Folder",
         {sub},
         sub + ": a folder, not a file (a folder is converted by naming its files, such as folder/*.png)\n",
         sub + ": Ein Ordner, keine Datei. (a folder is converted by naming its files, such as folder/*.png)\n"},
        {"Strict", {"--strict", missing}, missing + ": Datei nicht gefunden.\n", missing + ": Datei nicht gefunden.\n"},
        {"GreenWarning",
         {"--force", green},
         green + ": warning: 1 opaque pure green pixel shows as transparent in " + greenBam +
             ", where pure green means transparent\n",
         green + ": Warnung: 1 deckender reingrüner Bildpunkt erscheint in " + greenBam +
             " durchsichtig, wo Reingrün durchsichtig bedeutet\n"},
        {"UnknownOption",
         {"--colour", green},
         "vorlent-convert: unknown option --colour\nTry 'vorlent-convert --help' for more information.\n",
         "vorlent-convert: unbekannte Option --colour\nMehr dazu zeigt 'vorlent-convert --help' (auf Englisch).\n"},
        {"OptionsApart",
         {"--exact", "--dither", green},
         "vorlent-convert: --exact and --dither do not go together\nTry 'vorlent-convert --help' for more "
         "information.\n",
         "vorlent-convert: --exact und --dither gehen nicht zusammen\nMehr dazu zeigt 'vorlent-convert --help' (auf "
         "Englisch).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both runs share one folder, so the German run meets whatever the English one left there.
        const Said english = RunIn(c.arguments, Language::kEnglish);
        const Said german = RunIn(c.arguments, Language::kGerman);
        EXPECT_EQ(english.err, c.english);
        EXPECT_EQ(german.err, c.german);
        // The language may change only the words, never the exit status.
        EXPECT_EQ(english.status, german.status);
    }

    // The summary of a batch, and a warning for a source named twice.
    const Said english = RunIn({"--force", green, missing, green}, Language::kEnglish);
    const Said german = RunIn({"--force", green, missing, green}, Language::kGerman);
    // The three parts add up to the sources named: green converted with its warning, missing
    // failed, and the second green skipped as a repeat.
    EXPECT_EQ(english.out, "vorlent-convert: 3 sources: 1 converted (1 with warnings), 1 failed, 1 given twice\n");
    EXPECT_EQ(german.out,
              "vorlent-convert: 3 Quellen: 1 umgewandelt (1 mit Warnungen), 1 fehlgeschlagen, 1 zweimal angegeben\n");
    // Searched for rather than compared whole, since the error stream also holds the messages
    // about the missing file and the green pixel.
    EXPECT_NE(
        german.err.find(green + ": Warnung: dieselbe Quelle wie " + green + ", zweimal angegeben: übersprungen\n"),
        std::string::npos)
        << german.err;
}

}  // namespace
}  // namespace vorlent
