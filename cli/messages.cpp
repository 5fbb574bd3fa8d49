#include "cli/messages.h"

#include <cstdio>

#include "cli/exit_status.h"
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

std::string FailureLine(const std::string& file, const FailureReport& failure, bool strict) {
    std::string line = Printable(file) + ": " + MessageForDisplay(failure.message);
    if (!strict && !failure.cause.empty()) line += " (" + failure.cause + ")";
    return line + "\n";
}

// Pure green is the colour the sprite shows as transparent, so a picture's
// own opaque green vanishes: the user is told how many pixels it took.
bool WarnOfGreenMadeTransparent(std::ostream& err, const std::string& source, const std::string& target,
                                std::uint64_t pixels) {
    if (pixels == 0) return false;
    err << Printable(source) << ": warning: " << Counted(pixels, "opaque pure green pixel", "opaque pure green pixels")
        << (pixels == 1 ? " shows" : " show") << " as transparent in " << Printable(target)
        << ", where pure green means transparent\n";
    return true;
}

bool WarnOfColoursLost(std::ostream& err, const std::string& source, const std::string& target, std::uint64_t colours,
                       std::uint64_t pixels, std::uint64_t picturePixels) {
    if (colours == 0) return false;
    err << Printable(source) << ": warning: " << Counted(colours, "colour", "colours") << " ("
        << Counted(pixels, "pixel", "pixels") << ", " << ShareOf(pixels, picturePixels)
        << " of the picture) did not fit in the colour table of " << Printable(target) << " and "
        << (colours == 1 ? "shows" : "show")
        << " its first colour, pure green, transparent; without --exact they are reduced to fit\n";
    return true;
}

// Reduced without being asked: the user learns that the colours changed
// and how to keep them.
bool WarnOfColoursReduced(std::ostream& err, const std::string& source, const std::string& target,
                          std::uint32_t reducedTo) {
    if (reducedTo == 0) return false;
    err << Printable(source) << ": warning: more colours than the colour table holds, reduced to "
        << Counted(reducedTo, "colour", "colours") << " besides pure green and black in " << Printable(target)
        << "; --exact keeps them exactly\n";
    return true;
}

// A sprite's pixel is transparent or opaque: the user is told how many
// pixels between the two kept their full colour, and which options decide
// them otherwise.
bool WarnOfPartlyTransparentPixels(std::ostream& err, const std::string& source, const std::string& target,
                                   std::uint64_t pixels) {
    if (pixels == 0) return false;
    const bool one = pixels == 1;
    err << Printable(source)
        << ": warning: " << Counted(pixels, "partly transparent pixel", "partly transparent pixels")
        << (one ? " keeps its" : " keep their") << " full colour in " << Printable(target) << "; --matte COLOUR blends "
        << (one ? "it" : "them") << ", --alpha-threshold N chooses where " << (one ? "it turns" : "they turn")
        << " transparent\n";
    return true;
}

// The whole help would bury the line that says what was wrong.
int UsageError(std::ostream& err, const std::string& problem) {
    err << "vorlent-convert: " << problem << "\nTry 'vorlent-convert --help' for more information.\n";
    return kExitUsage;
}

int Answer(std::ostream& out, std::ostream& err, const std::string& text) {
    out << text << std::flush;
    if (!out) {
        err << "vorlent-convert: cannot write to standard output\n";
        return kExitSomeFailed;
    }
    return kExitConverted;
}

}  // namespace vorlent
