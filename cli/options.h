// vorlent-convert's options: the one table of them, from which both the
// parser and the help take them, and the parser that turns the arguments
// into what they ask for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/user_language.h"

#include "conversion/image_file_conversion.h"

namespace vorlent {

enum class OptionId {
    kOutput,
    kOutputDir,
    kForce,
    kFrames,
    kStrict,
    kReduce,
    kExact,
    kColours,
    kDither,
    kAlphaThreshold,
    kMatte,
    kInfo,
    kVerbose,
    kWorkers,
    kHelp,
    kVersion
};

struct OptionSpec {
    OptionId id;
    const char* names;    // as the help shows them
    const char* value;    // the value's name, or nullptr for a switch
    const char* meaning;  // lines of the help, "\n" between them
    // Another spelling the parser takes too, which the meaning mentions,
    // or nullptr.
    const char* alsoSpelled = nullptr;
};

// Every option, once: the parser takes them from here and the help lists
// them from here, so the two cannot disagree.
inline constexpr OptionSpec kOptions[] = {
    {OptionId::kOutput, "-o", "OUTPUT",
     "write the output to OUTPUT (one SOURCE only), replacing a file there; an existing folder: into it, named "
     "after the source"},
    {OptionId::kOutputDir, "-d, --output-dir", "FOLDER",
     "write each output into FOLDER (made when missing), named after its source; without -o or -d each goes beside "
     "its source"},
    {OptionId::kForce, "-f, --force", nullptr,
     "let an output named after its source replace whatever file has its name; without it only an older sprite "
     "file is replaced. Never a source of the run, nor a folder"},
    {OptionId::kFrames, "--frames", nullptr,
     "make one sprite of all the SOURCEs, each picture one frame (every frame of an animated GIF), shown in that "
     "order by one cycle; named after the first source unless -o names it"},
    {OptionId::kStrict, "--strict", nullptr,
     "accept only what the window accepts, an uncompressed 24-bit bitmap, and answer everything else as the window "
     "does"},
    {OptionId::kReduce, "--reduce", nullptr,
     "fit a picture of more colours than the table holds into its 253 places (libimagequant chooses them, each "
     "pixel takes the nearest), as is done without it, but without saying so; a picture whose colours fit "
     "converts exactly"},
    {OptionId::kExact, "--exact", nullptr,
     "never reduce: a picture of more colours than the table holds keeps the first 253 and shows the others pure "
     "green, transparent (exit status 3). Without it such a picture is reduced and a warning says so"},
    {OptionId::kColours, "--colours", "N",
     "as --reduce, into at most N places (1 to 253) besides pure green and black; --colors N too", "--colors"},
    {OptionId::kDither, "--dither", nullptr,
     "as --reduce, and spread each pixel's error over its neighbours where libimagequant finds edges and noise "
     "(an animation's frames: everywhere, Floyd-Steinberg); transparent pixels stay transparent and pass no error "
     "on"},
    {OptionId::kAlphaThreshold, "--alpha-threshold", "N",
     "pixels of alpha below N (1 to 255) become transparent, the others opaque; without it only alpha 0 is "
     "transparent (N is 1)"},
    {OptionId::kMatte, "--matte", "COLOUR",
     "blend the pixels that are neither transparent nor opaque over COLOUR (rrggbb or #rrggbb in hexadecimal, "
     "black or white), as a picture flattened onto a background; alpha 0, or below --alpha-threshold, stays "
     "transparent. Without it they keep their full colour"},
    {OptionId::kInfo, "--info", nullptr,
     "describe each SOURCE, a sprite file of the BAM V1 layout: its frames' size and centre, its cycles, and how "
     "many colours its pixels use"},
    {OptionId::kVerbose, "-v, --verbose", nullptr,
     "with --info: list each palette index the pixels use, with the colour and the number of pixels"},
    {OptionId::kWorkers, "-j, --jobs", "N",
     "convert up to N sources at once (1 to 63), each on a thread of its own; without it one for each core the "
     "machine has. Outputs, messages, their order and the exit status are the same for every N"},
#ifdef _WIN32
    {OptionId::kHelp, "-h, --help, /?", nullptr, "show this text"},
#else
    {OptionId::kHelp, "-h, --help", nullptr, "show this text"},
#endif
    {OptionId::kVersion, "--version", nullptr, "show the program's version"},
};

// What the options of a run ask for.
struct Options {
    std::optional<std::string> output;
    std::optional<std::string> outputDir;
    std::vector<std::string> sources;
    bool strict = false;
    // Reduction asked for by --reduce, --colours or --dither; without it
    // (nor --exact) a picture is reduced where its colours do not fit, and
    // told so.
    bool reduce = false;
    // Colours are never reduced.
    bool exact = false;
    // The first of --reduce, --colours and --dither the user typed, as
    // typed, so that a message about the reduction names what they wrote.
    std::string reduceNamedBy;
    bool force = false;
    // All the sources make one sprite.
    bool frames = false;
    ReductionOptions reduction;
    // What becomes of pixels with alpha, when --alpha-threshold or --matte
    // says; without a word of the user's, the plain rule, and a warning of
    // the partly transparent pixels that keep their colour.
    std::optional<AlphaRule> alpha;
    bool info = false;
    // --info lists every colour.
    bool verbose = false;
    // How many sources convert at once; unset: one for each core.
    std::optional<unsigned> workers;
};

// The arguments read: a run with its options, a usage error, or a request
// for the help or the version, which ends the reading where it stands.
struct ParsedArguments {
    enum class Kind { kRun, kUsageError, kHelp, kVersion };
    Kind kind = Kind::kRun;
    Options options;      // for kRun
    std::string problem;  // for kUsageError: one line, without the program's name
};

// Reads the arguments (without the program name). Only the arguments are
// looked at: what depends on the files they name is the run's business. A
// usage error's problem is said in `language`.
ParsedArguments ParseArguments(const std::vector<std::string>& arguments, Language language = Language::kEnglish);

}  // namespace vorlent
