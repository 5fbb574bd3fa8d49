#include "cli/messages.h"

#include <cstdio>

#include "cli/exit_status.h"
#include "cli/wording.h"
#include "platform/exceptions.h"

namespace vorlent {

std::string Printable(const std::string& name) {
    std::string printed;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            printed += c;
        } else if (c == '\n') {
            printed += "\\n";
        } else if (c == '\r') {
            printed += "\\r";
        } else if (c == '\t') {
            printed += "\\t";
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            printed += escaped;
        }
    }
    return printed;
}

std::string Counted(std::uint64_t count, const char* one, const char* more) {
    return std::to_string(count) + " " + (count == 1 ? one : more);
}

std::string ShareOf(std::uint64_t part, std::uint64_t whole) {
    if (whole == 0) return "0.0 %";
    // Below 2^32 pixels, times 1000 stays far inside 64 bits.
    std::uint64_t tenths = (part * 1000 + whole / 2) / whole;
    if (tenths == 0 && part > 0) tenths = 1;
    if (tenths == 1000 && part < whole) tenths = 999;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " %";
}

std::string FailureLine(const std::string& file, const FailureReport& failure, Language language, bool strict) {
    std::string line = Printable(file) + ": ";
    // A failure only the window meets has no English text.
    if (strict || language == Language::kGerman || failure.english.empty()) {
        line += MessageForDisplay(failure.message);
        if (!strict && !failure.cause.empty()) line += " (" + failure.cause + ")";
    } else {
        line += failure.english;
        if (!failure.cause.empty() && failure.cause != failure.english) line += " (" + failure.cause + ")";
    }
    return line + "\n";
}

std::string WarningStart(Language language, const std::string& source) {
    return Printable(source) + ": " + Say(language, Phrase::kWarning) + ": ";
}

// Pure green is the colour the sprite shows as transparent, so a picture's
// own opaque green vanishes: the user is told how many pixels it took.
bool WarnOfGreenMadeTransparent(std::ostream& err, Language language, const std::string& source,
                                const std::string& target, std::uint64_t pixels) {
    if (pixels == 0) return false;
    const Phrase phrase = pixels == 1 ? Phrase::kGreenMadeTransparentOne : Phrase::kGreenMadeTransparentMore;
    err << WarningStart(language, source) << Say(language, phrase, {std::to_string(pixels), Printable(target)}) << "\n";
    return true;
}

bool WarnOfColoursLost(std::ostream& err, Language language, const std::string& source, const std::string& target,
                       std::uint64_t colours, std::uint64_t pixels, std::uint64_t picturePixels) {
    if (colours == 0) return false;
    const Phrase phrase = colours == 1 ? Phrase::kColoursLostOne : Phrase::kColoursLostMore;
    err << WarningStart(language, source)
        << Say(language, phrase,
               {Counted(language, colours, Phrase::kColour, Phrase::kColours),
                Counted(language, pixels, Phrase::kPixel, Phrase::kPixels), ShareOf(pixels, picturePixels),
                Printable(target)})
        << "\n";
    return true;
}

// Reduced without being asked: the user learns that the colours changed
// and how to keep them.
bool WarnOfColoursReduced(std::ostream& err, Language language, const std::string& source, const std::string& target,
                          std::uint32_t reducedTo) {
    if (reducedTo == 0) return false;
    err << WarningStart(language, source)
        << Say(language, Phrase::kColoursReduced,
               {Counted(language, reducedTo, Phrase::kColour, Phrase::kColours), Printable(target)})
        << "\n";
    return true;
}

// A sprite's pixel is transparent or opaque: the user is told how many
// pixels between the two kept their full colour, and which options decide
// them otherwise.
bool WarnOfPartlyTransparentPixels(std::ostream& err, Language language, const std::string& source,
                                   const std::string& target, std::uint64_t pixels) {
    if (pixels == 0) return false;
    const Phrase phrase = pixels == 1 ? Phrase::kPartlyTransparentOne : Phrase::kPartlyTransparentMore;
    err << WarningStart(language, source) << Say(language, phrase, {std::to_string(pixels), Printable(target)}) << "\n";
    return true;
}

// The whole help would bury the line that says what was wrong.
int UsageError(std::ostream& err, Language language, const std::string& problem) {
    err << "vorlent-convert: " << problem << "\n" << Say(language, Phrase::kTryHelp) << "\n";
    return kExitUsage;
}

int Answer(std::ostream& out, std::ostream& err, Language language, const std::string& text) {
    out << text << std::flush;
    if (!out) {
        err << "vorlent-convert: " << Say(language, Phrase::kCannotWriteOutput) << "\n";
        return kExitSomeFailed;
    }
    return kExitConverted;
}

}  // namespace vorlent
