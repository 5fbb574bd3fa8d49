#include "cli/command_line.h"

#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>
#include <utility>

#include "cli/sprite_info.h"
#include "conversion/output_file.h"
#include "conversion/sprite/sprite_png.h"
#include "conversion/sprite/sprite_reader.h"
#include "platform/exceptions.h"
#include "platform/failure_report.h"
#include "platform/file_system.h"

namespace vorlent {

namespace {

// Every option, once: the parser takes them from here and the help lists
// them from here, so the two cannot disagree.
enum class OptionId { kOutput, kOutputDir, kForce, kStrict, kReduce, kColours, kDither, kInfo, kHelp, kVersion };

struct OptionSpec {
    OptionId id;
    const char* names;    // as the help shows them
    const char* value;    // the value's name, or nullptr for a switch
    const char* meaning;  // lines of the help, "\n" between them
};

const OptionSpec kOptions[] = {
    {OptionId::kOutput, "-o", "OUTPUT",
     "write the output to OUTPUT (one SOURCE only), replacing a file there; an existing folder: into it, named "
     "after the source"},
    {OptionId::kOutputDir, "-d, --output-dir", "FOLDER",
     "write each output into FOLDER (made when missing), named after its source; without -o or -d each goes beside "
     "its source"},
    {OptionId::kForce, "-f, --force", nullptr,
     "let an output named after its source replace whatever file has its name; without it only an older sprite "
     "file is replaced. Never a source of the run, nor a folder"},
    {OptionId::kStrict, "--strict", nullptr,
     "accept only what the window accepts, an uncompressed 24-bit bitmap, and answer everything else as the window "
     "does"},
    {OptionId::kReduce, "--reduce", nullptr,
     "fit a picture of more colours than the table holds into its 253 places (libimagequant chooses them, each "
     "pixel takes the nearest) instead of showing the others pure green; a picture whose colours fit converts "
     "exactly as without it"},
    {OptionId::kColours, "--colours", "N",
     "as --reduce, into at most N places (1 to 253) besides pure green and black"},
    {OptionId::kDither, "--dither", nullptr,
     "as --reduce, and spread each pixel's error over its neighbours (Floyd-Steinberg); transparent pixels stay "
     "transparent and pass no error on"},
    {OptionId::kInfo, "--info", nullptr,
     "describe each SOURCE, a sprite file of the BAM V1 layout: its frames' size and centre, its cycles, and each "
     "palette index its pixels use, with the colour and the number of pixels"},
#ifdef _WIN32
    {OptionId::kHelp, "-h, --help, /?", nullptr, "show this text"},
#else
    {OptionId::kHelp, "-h, --help", nullptr, "show this text"},
#endif
    {OptionId::kVersion, "--version", nullptr, "show the program's version"},
};

const char kSynopsis[] =
    "Usage: vorlent-convert [--strict | --reduce [--colours N] [--dither]]\n"
    "                       [-o OUTPUT | -d FOLDER] SOURCE...\n"
    "       vorlent-convert --info SPRITE...\n"
    "\n"
    "Converts each SOURCE into a sprite file in the BAM V1 layout: one frame, one\n"
    "cycle, a colour table of 256 places with the picture's exact colours: place 0\n"
    "is pure green, which shows as transparent, place 1 black, and 253 places hold\n"
    "the picture's other colours. A SOURCE is a PNG image (any depth and colour\n"
    "type, interlaced too) or a Windows bitmap of 1, 4, 8, 16, 24 or 32 bits per\n"
    "pixel, uncompressed or (8 and 4 bits) run-length coded. A pixel whose alpha\n"
    "is 0 becomes place 0; every other pixel keeps its exact colour.\n"
    "\n"
    "A SOURCE that is itself a sprite file converts the other way: each frame\n"
    "becomes a PNG image, its transparent colour transparent, in a new folder\n"
    "named after the sprite (\"pic.bam\" gives \"pic.frames/pic.png\", or\n"
    "\"pic.frames/pic-0.png\", \"pic-1.png\", ... for several frames), which\n"
    "appears with all its pictures or not at all; -o names the folder, or with\n"
    "a name ending in \".png\" the picture of a sprite of one frame.\n"
    "\n";

const char kDetails[] =
    "\n"
    "A source that fails is reported on standard error as \"SOURCE: message.\n"
    "(cause)\": the window's German message, then why in English (\"OUTPUT: ...\"\n"
    "when writing the output failed; under --strict the message alone), and the\n"
    "other sources are still converted; a run of several sources ends with one\n"
    "summary line on standard output. An output never replaces a source of the\n"
    "run, a folder, or, unless named by -o or allowed by --force, any file but\n"
    "an older sprite file; such a source fails, and so does one whose output\n"
    "another source of the same run has written. An older output is replaced\n"
    "only by a complete new one. Without --reduce, colours\n"
    "that do not fit in the table are reported as a warning; their pixels become\n"
    "place 0 and show as transparent. Opaque pure green pixels show as\n"
    "transparent too, and are reported as a warning. Partly transparent pixels\n"
    "are reported as a warning; they keep their colour.\n"
    "\n"
    "Exit status: 0 when every source converted with all its colours, 3 when\n"
    "every source converted but some lost colours to place 0, 1 when any failed,\n"
    "2 for a usage error.\n";

// The options, each with its meaning wrapped to the terminal's usual 80
// columns.
std::string HelpText() {
    constexpr std::size_t kIndent = 14;
    constexpr std::size_t kWidth = 79;
    std::string text = kSynopsis;
    for (const OptionSpec& option : kOptions) {
        std::string line = std::string("  ") + option.names + (option.value ? std::string(" ") + option.value : "");
        if (line.size() + 1 > kIndent) {
            text += line + "\n";
            line.clear();
        }
        line.resize(kIndent, ' ');
        std::istringstream words(option.meaning);
        std::string word;
        bool first = true;
        while (words >> word) {
            if (!first && line.size() + 1 + word.size() > kWidth) {
                text += line + "\n";
                line.assign(kIndent, ' ');
                first = true;
            }
            line += (first ? "" : " ") + word;
            first = false;
        }
        text += line + "\n";
    }
    return text + kDetails;
}

// Which of kOptions `argument` names, or nullptr.
const OptionSpec* FindOption(const std::string& argument) {
    for (const OptionSpec& option : kOptions) {
        std::string names = option.names;
        std::size_t at = 0;
        while (at <= names.size()) {
            const std::size_t comma = names.find(", ", at);
            const std::string name = names.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            if (name == argument) return &option;
            if (comma == std::string::npos) break;
            at = comma + 2;
        }
    }
    return nullptr;
}

// One line and a pointer to the help: the whole text would bury the line
// that says what was wrong.
int UsageError(std::ostream& err, const std::string& problem) {
    err << "vorlent-convert: " << problem << "\nTry 'vorlent-convert --help' for more information.\n";
    return kExitUsage;
}

// Text asked for on standard output: one that did not arrive is a failure,
// not a success.
int Answer(std::ostream& out, std::ostream& err, const std::string& text) {
    out << text << std::flush;
    if (!out) {
        err << "vorlent-convert: cannot write to standard output\n";
        return kExitSomeFailed;
    }
    return kExitConverted;
}

// A file name as printed in a message: each control character (a newline,
// a tab, an escape) as its C escape ("\n", "\t", "\x1b"), so that one
// message stays one line and a terminal shows the name as it is. Everything
// else, a backslash too, is printed as it is.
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

// "1 colour", "2 colours".
std::string Counted(std::uint64_t count, const char* one, const char* more) {
    return std::to_string(count) + " " + (count == 1 ? one : more);
}

// Every failure is one line in one voice: the file, the window's German
// text from the one table, then why in English in brackets. Under --strict
// only the window's text, exactly as the window shows it.
std::string FailureLine(const std::string& file, const FailureReport& failure, bool strict) {
    std::string line = Printable(file) + ": " + MessageForDisplay(failure.message);
    if (!strict && !failure.cause.empty()) line += " (" + failure.cause + ")";
    return line + "\n";
}

// The report of a failure the front end finds itself, before any reading.
FailureReport Report(const Exception& error) {
    return {error.Message(), error.Cause(), error.FileName()};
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

// "12.5 %" of `whole`, to a tenth; a share that is not nothing never shows
// as 0.0 %, nor one that is not all as 100.0 %.
std::string ShareOf(std::uint64_t part, std::uint64_t whole) {
    if (whole == 0) return "0.0 %";
    // Below 2^32 pixels, times 1000 stays far inside 64 bits.
    std::uint64_t tenths = (part * 1000 + whole / 2) / whole;
    if (tenths == 0 && part > 0) tenths = 1;
    if (tenths == 1000 && part < whole) tenths = 999;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " %";
}

// The N of --colours, or nothing for anything but a number of free places.
std::optional<int> PlacesAsked(const std::string& value) {
    if (value.empty() || value.size() > 3) return std::nullopt;
    int places = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        places = places * 10 + (c - '0');
    }
    if (places < 1 || places > kFreePlaces) return std::nullopt;
    return places;
}

// How the sources of one run went, for the summary line.
struct RunTally {
    std::size_t converted = 0;
    std::size_t withWarnings = 0;
    std::size_t failed = 0;
};

// --info: each sprite described on `out`, each failure on `err`.
int DescribeSprites(const std::vector<std::string>& sprites, std::ostream& out, std::ostream& err) {
    int status = kExitConverted;
    for (const std::string& sprite : sprites) {
        try {
            if (DirectoryExists(sprite)) throw EInOutError(io_code::kIsAFolder);
            DescribeSpriteFile(sprite, out);
        } catch (...) {
            err << FailureLine(sprite, ReportCurrentException(), false);
            status = kExitSomeFailed;
        }
    }
    out << std::flush;
    if (!out) {
        err << "vorlent-convert: cannot write to standard output\n";
        return kExitSomeFailed;
    }
    return status;
}

// What the options of a run say about its outputs.
struct RunSettings {
    std::optional<std::string> output;
    std::optional<std::string> outputDir;
    bool strict = false;
    bool reduce = false;
    bool force = false;
    ReductionOptions reduction;
    FileConverter convert = nullptr;
};

// What one source becomes, decided for every source before any is
// converted, so that no output can be a source of the same run.
struct PlannedOutput {
    enum class Kind { kSprite, kPicturesFolder, kPicture };
    std::string source;
    std::string target;
    Kind kind = Kind::kSprite;
    ReplacePermit permit;
    // Set when the source is refused before it is converted.
    std::optional<FailureReport> refused;
};

bool EndsWithPng(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == ".png";
}

// The sources of a run by identity and by stamp, to tell whether an output
// would be one of them, however its path is spelled.
class RunSources {
public:
    explicit RunSources(const std::vector<std::string>& sources) {
        for (const std::string& source : sources) {
            const FileIdentity identity = IdentityOfPath(source);
            if (!identity.known) {
                byPath_.emplace(source, source);
                continue;
            }
            byIdentity_.emplace(std::make_pair(identity.volume, identity.index), source);
            if (identity.stamp.known) {
                const FileStamp& stamp = identity.stamp;
                byStamp_.emplace(std::make_tuple(stamp.size, stamp.modified, stamp.changed), source);
            }
        }
    }

    // The source that `target` may be (MayBeSameFile), or nullptr.
    const std::string* Find(const std::string& target) const {
        if (const auto path = byPath_.find(target); path != byPath_.end()) return &path->second;
        const FileIdentity identity = IdentityOfPath(target);
        if (!identity.known) return nullptr;
        if (const auto same = byIdentity_.find({identity.volume, identity.index}); same != byIdentity_.end()) {
            return &same->second;
        }
        if (!identity.stamp.known) return nullptr;
        const FileStamp& stamp = identity.stamp;
        const auto alike = byStamp_.find(std::make_tuple(stamp.size, stamp.modified, stamp.changed));
        return alike == byStamp_.end() ? nullptr : &alike->second;
    }

private:
    std::map<std::string, std::string> byPath_;  // sources the system could not tell, by their spelling
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> byIdentity_;
    std::map<std::tuple<std::uint64_t, std::int64_t, std::int64_t>, std::string> byStamp_;
};

// Names every source's output and refuses, before anything is converted,
// a source whose output would be another source of the run.
std::vector<PlannedOutput> PlanOutputs(const std::vector<std::string>& sources, const RunSettings& settings) {
    const RunSources runSources(sources);
    std::vector<PlannedOutput> plan;
    plan.reserve(sources.size());
    for (const std::string& source : sources) {
        PlannedOutput planned;
        planned.source = source;
        if (DirectoryExists(source)) {
            planned.refused = Report(EInOutError(io_code::kIsAFolder));
            plan.push_back(std::move(planned));
            continue;
        }
        // A sprite file converts the other way, to a PNG image of each frame.
        const bool sprite = !settings.strict && LooksLikeSpriteFile(source);
        const std::string named = sprite ? PicturesFolderBeside(source) : OutputBesideSource(source, ".bam");
        if (settings.output) {
            planned.target = *settings.output;
        } else if (settings.outputDir) {
            planned.target = InFolder(*settings.outputDir, NameOf(named));
        } else {
            planned.target = named;
        }
        if (!sprite) {
            planned.kind = PlannedOutput::Kind::kSprite;
        } else if (settings.output && EndsWithPng(*settings.output)) {
            planned.kind = PlannedOutput::Kind::kPicture;
        } else {
            planned.kind = PlannedOutput::Kind::kPicturesFolder;
        }
        // A name the user gave is theirs to replace; one the program chose
        // replaces only an older output, unless --force says otherwise.
        planned.permit = settings.output || settings.force ? ReplacePermit::AnyFile() : OlderSpriteFilesOnly();
        // The output's own source is refused as the output by the
        // replacement itself, whatever its spelling; any other source of
        // the run here.
        const std::string* other = runSources.Find(planned.target);
        if (other && *other != source) {
            planned.refused = Report(EInOutError(
                io_code::kOutputIsSource, "its output " + Printable(planned.target) + " is " + Printable(*other) +
                                              ", another source of this run; -o or -d writes elsewhere"));
        }
        plan.push_back(std::move(planned));
    }
    return plan;
}

// Each output written so far, by its path and by its identity, with its
// source: a later source whose output is one of them ("pic.bmp pic.dib")
// would silently replace it. Looked up, not scanned, so a batch takes time
// in proportion to its sources.
class WrittenOutputs {
public:
    void Remember(const std::string& target, const std::string& source) {
        paths_.emplace(target, source);
        const FileIdentity identity = IdentityOfPath(target);
        if (identity.known) files_.emplace(std::make_pair(identity.volume, identity.index), source);
    }

    // The source whose output `target` already is, or nullptr.
    const std::string* Find(const std::string& target) const {
        if (const auto byPath = paths_.find(target); byPath != paths_.end()) return &byPath->second;
        const FileIdentity identity = IdentityOfPath(target);
        if (!identity.known) return nullptr;
        const auto byFile = files_.find({identity.volume, identity.index});
        return byFile == files_.end() ? nullptr : &byFile->second;
    }

private:
    std::map<std::string, std::string> paths_;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> files_;
};

// Writes the warnings of a picture converted into a sprite; the source's
// status: converted, or converted with colours lost.
int ReportPictureConverted(const ConversionSummary& summary, const PlannedOutput& planned, RunTally& tally,
                           std::ostream& err) {
    const std::string& source = planned.source;
    const std::string& target = planned.target;
    int status = kExitConverted;
    const bool greenWarned = WarnOfGreenMadeTransparent(err, source, target, summary.greenPixelsMadeTransparent);
    if (summary.unplacedColours > 0 || summary.partlyTransparentPixels > 0 || greenWarned) ++tally.withWarnings;
    if (summary.unplacedColours > 0) {
        const bool one = summary.unplacedColours == 1;
        err << Printable(source) << ": warning: " << Counted(summary.unplacedColours, "colour", "colours") << " ("
            << Counted(summary.unplacedPixels, "pixel", "pixels") << ", "
            << ShareOf(summary.unplacedPixels, summary.pixels) << " of the picture) did not fit in the colour table of "
            << Printable(target) << " and " << (one ? "shows" : "show")
            << " its first colour, pure green, transparent; --reduce fits them in\n";
        status = kExitColoursLost;
    }
    if (summary.partlyTransparentPixels > 0) {
        const bool one = summary.partlyTransparentPixels == 1;
        err << Printable(source) << ": warning: "
            << Counted(summary.partlyTransparentPixels, "partly transparent pixel", "partly transparent pixels")
            << (one ? " keeps its" : " keep their") << " full colour in " << Printable(target) << "\n";
    }
    return status;
}

// Takes a sprite apart into its pictures; warns of what has none.
void ConvertSpriteSource(const PlannedOutput& planned, RunTally& tally, std::ostream& err) {
    const std::string& source = planned.source;
    if (planned.kind == PlannedOutput::Kind::kPicture) {
        ConvertSpriteToPng(source, planned.target);
        return;
    }
    const SpritePictures pictures = ConvertSpriteToPictures(source, planned.target);
    if (pictures.written.empty()) {
        err << Printable(source) << ": warning: the sprite file has no frame with pixels; nothing written\n";
        ++tally.withWarnings;
    } else if (pictures.emptyFrames > 0) {
        err << Printable(source) << ": warning: "
            << Counted(pictures.emptyFrames, "frame has no pixels and no picture",
                       "frames have no pixels and no picture")
            << " in " << Printable(planned.target) << "\n";
        ++tally.withWarnings;
    }
}

// Converts one source as planned, reporting on `err`; its status.
int ConvertOne(const PlannedOutput& planned, const RunSettings& settings, WrittenOutputs& written, RunTally& tally,
               std::ostream& err) {
    const std::string& source = planned.source;
    const auto failed = [&](const FailureReport& failure) {
        err << FailureLine(failure.fileName.empty() ? source : failure.fileName, failure, settings.strict);
        ++tally.failed;
        return kExitSomeFailed;
    };
    if (planned.refused) return failed(*planned.refused);
    if (const std::string* earlier = written.Find(planned.target)) {
        const EInOutError again(io_code::kWrittenThisRun, Printable(planned.target) + " was already written from " +
                                                              Printable(*earlier) + " in this run; not replaced");
        return failed(Report(again));
    }
    try {
        if (planned.kind != PlannedOutput::Kind::kSprite) {
            ConvertSpriteSource(planned, tally, err);
            written.Remember(planned.target, source);
            ++tally.converted;
            return kExitConverted;
        }
        // Under --strict, exactly the window's conversion and answers.
        const ConversionSummary summary =
            settings.strict   ? ConvertBitmapFile(source, planned.target, planned.permit)
            : settings.reduce ? ConvertImageFileReduced(source, planned.target, settings.reduction, planned.permit)
                              : settings.convert(source, planned.target, planned.permit);
        written.Remember(planned.target, source);
        ++tally.converted;
        return ReportPictureConverted(summary, planned, tally, err);
    } catch (...) {
        return failed(ReportCurrentException());
    }
}

}  // namespace

std::string OutputBesideSource(const std::string& sourcePath, const std::string& extension) {
    const std::size_t nameStart = FolderOf(sourcePath).size();
    const std::size_t dot = sourcePath.rfind('.');
    if (dot == std::string::npos || dot < nameStart) return sourcePath + extension;
    return sourcePath.substr(0, dot) + extension;
}

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   FileConverter convert) {
    std::optional<std::string> output;
    std::optional<std::string> outputDir;
    std::vector<std::string> sources;
    bool strict = false;
    bool reduce = false;
    ReductionOptions reduction;
    bool info = false;
    bool force = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
#ifdef _WIN32
        // The help switch Windows users know; no file is named so.
        const bool looksLikeOption = argument.size() > 1 && (argument[0] == '-' || argument == "/?");
#else
        const bool looksLikeOption = argument.size() > 1 && argument[0] == '-';
#endif
        if (optionsEnded || !looksLikeOption) {
            sources.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionSpec* option = FindOption(argument);
        if (!option) return UsageError(err, "unknown option " + Printable(argument));
        std::string value;
        if (option->value) {
            const std::string what = option->id == OptionId::kOutput    ? "an output file"
                                     : option->id == OptionId::kColours ? "a number of colours"
                                                                        : "a folder";
            if (i + 1 == arguments.size()) return UsageError(err, argument + " needs " + what);
            value = arguments[++i];
            if (value.empty()) return UsageError(err, argument + " needs " + what + ", not an empty name");
        }
        switch (option->id) {
            case OptionId::kHelp: return Answer(out, err, HelpText());
            case OptionId::kVersion:
                return Answer(out, err,
                              "vorlent-convert (Vorlent) " VORLENT_VERSION "\n" VORLENT_COPYRIGHT "\n" VORLENT_LICENCE
                              "\n" VORLENT_WARRANTY "\n");
            case OptionId::kStrict: strict = true; break;
            case OptionId::kForce: force = true; break;
            case OptionId::kReduce: reduce = true; break;
            case OptionId::kDither:
                reduce = true;
                reduction.dither = true;
                break;
            case OptionId::kColours: {
                reduce = true;
                const std::optional<int> colours = PlacesAsked(value);
                if (!colours) {
                    return UsageError(err, "--colours needs a number from 1 to " + std::to_string(kFreePlaces) +
                                               ", not " + Printable(value));
                }
                reduction.colours = *colours;
                break;
            }
            case OptionId::kInfo: info = true; break;
            case OptionId::kOutput:
                if (output) return UsageError(err, "-o given twice");
                output = value;
                break;
            case OptionId::kOutputDir:
                if (outputDir) return UsageError(err, "-d given twice");
                outputDir = value;
                break;
        }
    }
    if (sources.empty()) return UsageError(err, "no source given");
    if (output && outputDir) return UsageError(err, "-o and -d do not go together");
    if (strict && reduce) return UsageError(err, "--strict and --reduce do not go together");
    if (info) {
        if (output || outputDir || strict || reduce || force) {
            return UsageError(err, "--info writes nothing and takes neither -o, -d, --force, --strict nor --reduce");
        }
        return DescribeSprites(sources, out, err);
    }
    // An existing folder named by -o is where the outputs go, as with -d.
    if (output && DirectoryExists(*output)) {
        outputDir = output;
        output.reset();
    }
    if (output && sources.size() > 1) return UsageError(err, "-o allows one source only");

    RunSettings settings;
    settings.output = output;
    settings.outputDir = outputDir;
    settings.strict = strict;
    settings.reduce = reduce;
    settings.force = force;
    settings.reduction = reduction;
    settings.convert = convert;
    const std::vector<PlannedOutput> plan = PlanOutputs(sources, settings);

    int status = kExitConverted;
    WrittenOutputs written;
    RunTally tally;
    for (const PlannedOutput& planned : plan) {
        const int sourceStatus = ConvertOne(planned, settings, written, tally, err);
        // A failure outweighs lost colours, whichever comes first.
        if (sourceStatus == kExitSomeFailed || (sourceStatus == kExitColoursLost && status == kExitConverted)) {
            status = sourceStatus;
        }
    }
    if (sources.size() > 1) {
        out << "vorlent-convert: " << Counted(sources.size(), "source", "sources") << ": " << tally.converted
            << " converted (" << tally.withWarnings << " with warnings), " << tally.failed << " failed\n"
            << std::flush;
    }
    return status;
}

}  // namespace vorlent
