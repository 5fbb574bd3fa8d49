/*
 * Builds the two texts that --help and --version print. The help joins three parts: a usage and
 * description wrapped by hand, a list generated from kOptions, and closing notes wrapped by hand.
 * HelpText runs each row of the option table through a small word wrapper, so a new option appears
 * in the list without a change here. The usage lines, colour counts and exit statuses in the fixed
 * parts are plain text and have to be kept in step by hand with the code they describe.
 */
#include "cli/help.h"

#include <sstream>

#include "cli/options.h"

namespace vorlent {

namespace {

// This text goes out as it stands, so its line breaks must keep it inside 80 columns. The empty
// line at its end separates it from the option list, which HelpText appends directly.
const char kSynopsis[] =
    "Usage: vorlent-convert [--strict | --exact | --reduce [--colours N] [--dither]]\n"
    "                       [--alpha-threshold N] [--matte COLOUR]\n"
    "                       [-o OUTPUT | -d FOLDER] SOURCE...\n"
    "       vorlent-convert --info [-v] SPRITE...\n"
    "\n"
    "Converts each SOURCE into a sprite file in the BAM V1 layout: one frame, one\n"
    "cycle, a colour table of 256 places with the picture's exact colours: place 0\n"
    "is pure green, which shows as transparent, place 1 black, and 253 places hold\n"
    "the picture's other colours; a picture of more is reduced to fit, with a\n"
    "warning (--exact keeps them exactly, as far as the table goes). A SOURCE\n"
    "is a PNG image (any depth and colour type, interlaced too), a JPEG image\n"
    "(baseline or progressive; grey, colour or CMYK), a TGA image\n"
    "(colour-mapped, true-colour or grey, run-length coded or not) or a Windows\n"
    "bitmap of 1, 4, 8, 16, 24 or 32 bits per pixel, uncompressed or (8 and 4\n"
    "bits) run-length coded. A pixel whose alpha is 0 (below N with\n"
    "--alpha-threshold N) becomes place 0; every other pixel keeps its exact\n"
    "colour, or with --matte is blended over that colour. A GIF image becomes a\n"
    "sprite of all its frames, composed as the GIF shows them, in one cycle;\n"
    "--frames makes one sprite of several pictures.\n"
    "\n"
    "A SOURCE that is itself a sprite file converts the other way: each frame\n"
    "becomes a PNG image, its transparent colour transparent, in a new folder\n"
    "named after the sprite (\"pic.bam\" gives \"pic.frames/pic.png\", or\n"
    "\"pic.frames/pic-0.png\", \"pic-1.png\", ... for several frames), which\n"
    "appears with all its pictures or not at all, with \"pic.frames/pic.json\",\n"
    "the description that builds the sprite again; -o names the folder, or with\n"
    "a name ending in \".png\" the picture of a sprite of one frame. A SOURCE\n"
    "that is a description (a \".json\" file naming the frames' pictures and\n"
    "centres and listing the cycles), or a sprite sheet's JSON as pixel-art\n"
    "editors export it, builds that sprite.\n"
    "\n";

// The exit statuses named at the end repeat the constants of cli/exit_status.h as digits; a change
// there needs the same change here.
const char kDetails[] =
    "\n"
    "A source that fails is reported on standard error as \"SOURCE: message\n"
    "(cause)\" (\"OUTPUT: ...\" when writing the output failed), in English, or\n"
    "in German where LC_ALL, LC_MESSAGES or LANG (on Windows the language of\n"
    "Windows) asks for it; under --strict the window's German message alone. The\n"
    "other sources are still converted; a run of several sources ends with one\n"
    "summary line on standard output. An output never replaces a source of the\n"
    "run, a folder, or, unless named by -o or allowed by --force, any file but\n"
    "an older sprite file; such a source fails, and so does one whose output\n"
    "another source of the same run has written. An older output is replaced\n"
    "only by a complete new one. With --exact, colours\n"
    "that do not fit in the table are reported as a warning; their pixels become\n"
    "place 0 and show as transparent. Opaque pure green pixels show as\n"
    "transparent too, and are reported as a warning. Partly transparent pixels\n"
    "are reported as a warning; they keep their colour, unless --alpha-threshold\n"
    "or --matte decides them.\n"
    "\n"
    "Exit status: 0 when every source converted, with all its colours or reduced,\n"
    "3 when every source converted but, with --exact, some lost colours to place\n"
    "0, 1 when any failed\n"
    "(a sprite without a frame that has pixels makes nothing, and fails) or a\n"
    "message could not be written, 2 for a usage error.\n";

}  // namespace

// The options, each with its meaning wrapped to the terminal's usual 80
// columns.
std::string HelpText() {
    // Meanings start after 14 columns. A line holds at most 79 characters, since filling the 80th
    // column can make a terminal wrap.
    constexpr std::size_t kIndent = 14;
    constexpr std::size_t kWidth = 79;
    std::string text = kSynopsis;
    for (const OptionSpec& option : kOptions) {
        std::string line = std::string("  ") + option.names + (option.value ? std::string(" ") + option.value : "");
        // The 1 keeps at least one space between name and meaning. "  --colours N" has 13
        // characters and shares its line with the meaning; "  --matte COLOUR" has 16, so it stands
        // alone and the meaning starts below.
        if (line.size() + 1 > kIndent) {
            text += line + "\n";
            line.clear();
        }
        // Pads a short name, or the line just cleared, to the same column.
        line.resize(kIndent, ' ');
        // Reading by words treats a newline in a meaning like a space, so breaks in the table do
        // not survive.
        std::istringstream words(option.meaning);
        std::string word;
        bool first = true;
        while (words >> word) {
            // The 1 is the space before the word. A word longer than the 65 columns after the
            // indent still goes on a fresh line and overruns it, instead of leaving a line of bare
            // indent.
            if (!first && line.size() + 1 + word.size() > kWidth) {
                text += line + "\n";
                line.assign(kIndent, ' ');
                first = true;
            }
            line += (first ? "" : " ") + word;
            first = false;
        }
        // The loop writes a line only when the next word does not fit, so the last one is still
        // pending here.
        text += line + "\n";
    }
    return text + kDetails;
}

// The VORLENT_ macros must expand to string literals: they are joined with their neighbours at
// compile time.
std::string VersionText() {
    return "vorlent-convert (Vorlent) " VORLENT_VERSION "\n" VORLENT_COPYRIGHT "\n" VORLENT_LICENCE
           "\n" VORLENT_WARRANTY "\n";
}

}  // namespace vorlent
