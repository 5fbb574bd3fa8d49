#include "cli/command_line.h"

#include "cli/sprite_info.h"

#include <optional>
#include <utility>

#include "conversion/conversion_run.h"
#include "platform/exceptions.h"
#include "platform/failure_report.h"
#include "platform/file_identity.h"
#include "platform/paths.h"

namespace vorlent {

namespace {

const char kUsage[] =
    "Usage: vorlent-convert [--strict] [-o OUTPUT] SOURCE...\n"
    "       vorlent-convert --info SPRITE...\n"
    "\n"
    "Converts each SOURCE into a sprite file in the BAM V1 layout: one frame, one\n"
    "cycle, an exact colour table of at most 256 entries. A SOURCE is a PNG image\n"
    "(any depth and colour type, interlaced too) or an uncompressed Windows bitmap\n"
    "of 1, 4, 8, 16, 24 or 32 bits per pixel. A pixel whose alpha is 0 becomes\n"
    "the table's first colour, pure green, which shows as transparent; every other\n"
    "pixel keeps its exact colour.\n"
    "\n"
    "  -o OUTPUT  write the sprite file to OUTPUT (only with a single SOURCE);\n"
    "             without it each output goes beside its source, with the\n"
    "             extension replaced by \".bam\"\n"
    "  --strict   accept only what the window accepts, an uncompressed 24-bit\n"
    "             bitmap, and answer everything else as the window does\n"
    "  --info     describe each SPRITE, a sprite file of the BAM V1 layout: its\n"
    "             frames' size and centre, its cycles, and each palette index\n"
    "             its pixels use, with the colour and the number of pixels\n"
    "  --help     show this text\n"
    "  --version  show the program's version\n"
    "\n"
    "A source that fails is reported on standard error as \"SOURCE: message.\"\n"
    "(\"OUTPUT: message.\" when writing the output failed) and the other sources\n"
    "are still converted. An older output is replaced only by a complete new\n"
    "one, and only if it is a regular file; a source whose output another\n"
    "source of the same run has written fails. Colours that do not fit in the\n"
    "table are reported as a warning; their pixels show its first colour.\n"
    "Partly transparent pixels are reported as a warning; they keep their colour.\n"
    "\n"
    "Exit status: 0 when every source converted, 1 when any failed, 2 for a\n"
    "usage error.\n";

int UsageError(std::ostream& err, const std::string& problem) {
    err << "vorlent-convert: " << problem << "\n" << kUsage;
    return kExitUsage;
}

// Text asked for on standard output: one that did not arrive is a failure,
// not a success.
int Answer(std::ostream& out, std::ostream& err, const char* text) {
    out << text << std::flush;
    if (!out) {
        err << "vorlent-convert: cannot write to standard output\n";
        return kExitSomeFailed;
    }
    return kExitConverted;
}

// "1 colour", "2 colours".
std::string Counted(std::uint64_t count, const char* one, const char* more) {
    return std::to_string(count) + " " + (count == 1 ? one : more);
}

// --info: each sprite described on `out`, each failure on `err`.
int DescribeSprites(const std::vector<std::string>& sprites, std::ostream& out, std::ostream& err) {
    int status = kExitConverted;
    for (const std::string& sprite : sprites) {
        try {
            DescribeSpriteFile(sprite, out);
        } catch (...) {
            const FailureReport failure = ReportCurrentException();
            err << sprite << ": " << MessageForDisplay(failure.message) << "\n";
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

}  // namespace

std::string OutputBesideSource(const std::string& sourcePath) {
    const std::size_t nameStart = FolderOf(sourcePath).size();
    const std::size_t dot = sourcePath.rfind('.');
    if (dot == std::string::npos || dot < nameStart) return sourcePath + ".bam";
    return sourcePath.substr(0, dot) + ".bam";
}

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   FileConverter convert) {
    std::optional<std::string> output;
    std::vector<std::string> sources;
    bool strict = false;
    bool info = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            sources.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            return Answer(out, err, kUsage);
        } else if (argument == "--version") {
            return Answer(out, err, "vorlent-convert (Vorlent) " VORLENT_VERSION "\n" VORLENT_COPYRIGHT "\n");
        } else if (argument == "--strict") {
            strict = true;
        } else if (argument == "--info") {
            info = true;
        } else if (argument == "-o") {
            if (i + 1 == arguments.size()) return UsageError(err, "-o needs an output file");
            if (output) return UsageError(err, "-o given twice");
            output = arguments[++i];
            if (output->empty()) return UsageError(err, "-o needs an output file, not an empty name");
        } else {
            return UsageError(err, "unknown option " + argument);
        }
    }
    if (sources.empty()) return UsageError(err, "no source given");
    if (output && sources.size() > 1) return UsageError(err, "-o allows one source only");
    if (info) {
        if (output || strict) return UsageError(err, "--info writes nothing and takes neither -o nor --strict");
        return DescribeSprites(sources, out, err);
    }

    int status = kExitConverted;
    // Each output written so far, with its source: a later source whose
    // output is one of them ("pic.bmp pic.dib") would silently replace it.
    std::vector<std::pair<std::string, std::string>> written;
    for (const std::string& source : sources) {
        const std::string target = output ? *output : OutputBesideSource(source);
        const std::string* clash = nullptr;
        for (const auto& [earlierOutput, earlierSource] : written) {
            if (earlierOutput == target || IsSameFile(earlierOutput, target)) clash = &earlierSource;
        }
        if (clash) {
            err << source << ": output " << target << " was already written from " << *clash
                << " in this run; not replaced\n";
            status = kExitSomeFailed;
            continue;
        }
        try {
            // Under --strict, exactly the window's conversion and answers.
            const ConversionSummary summary = strict ? ConvertBitmapFile(source, target) : convert(source, target);
            written.emplace_back(target, source);
            if (summary.unplacedColours > 0) {
                const bool one = summary.unplacedColours == 1;
                err << source << ": warning: " << Counted(summary.unplacedColours, "colour", "colours") << " ("
                    << Counted(summary.unplacedPixels, "pixel", "pixels") << ") did not fit in the colour table of "
                    << target << " and " << (one ? "shows" : "show") << " its first colour, pure green\n";
            }
            if (summary.partlyTransparentPixels > 0) {
                const bool one = summary.partlyTransparentPixels == 1;
                err << source << ": warning: "
                    << Counted(summary.partlyTransparentPixels, "partly transparent pixel", "partly transparent pixels")
                    << (one ? " keeps its" : " keep their") << " full colour in " << target << "\n";
            }
        } catch (...) {
            const FailureReport failure = ReportCurrentException();
            const std::string& blamed = failure.fileName.empty() ? source : failure.fileName;
            err << blamed << ": " << MessageForDisplay(failure.message) << "\n";
            status = kExitSomeFailed;
        }
    }
    return status;
}

}  // namespace vorlent
