#include "cli/command_line.h"

#include <cstdio>
#include <map>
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
        } else if (argument == "-o") {
            if (i + 1 == arguments.size()) return UsageError(err, "-o needs an output file");
            if (output) return UsageError(err, "-o given twice");
            output = arguments[++i];
            if (output->empty()) return UsageError(err, "-o needs an output file, not an empty name");
        } else {
            return UsageError(err, "unknown option " + Printable(argument));
        }
    }
    if (sources.empty()) return UsageError(err, "no source given");
    if (output && sources.size() > 1) return UsageError(err, "-o allows one source only");

    int status = kExitConverted;
    // Each output written so far, by its path and by its identity, with its
    // source: a later source whose output is one of them ("pic.bmp
    // pic.dib") would silently replace it. Looked up, not scanned, so a
    // batch takes time in proportion to its sources.
    std::map<std::string, std::string> writtenPaths;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> writtenFiles;
    for (const std::string& source : sources) {
        const std::string target = output ? *output : OutputBesideSource(source);
        const std::string* earlier = nullptr;
        if (const auto byPath = writtenPaths.find(target); byPath != writtenPaths.end()) {
            earlier = &byPath->second;
        } else if (const FileIdentity identity = IdentityOfPath(target); identity.known) {
            const auto byFile = writtenFiles.find({identity.volume, identity.index});
            if (byFile != writtenFiles.end()) earlier = &byFile->second;
        }
        if (earlier) {
            err << Printable(source) << ": output " << Printable(target) << " was already written from "
                << Printable(*earlier) << " in this run; not replaced\n";
            status = kExitSomeFailed;
            continue;
        }
        try {
            // Under --strict, exactly the window's conversion and answers.
            const ConversionSummary summary = strict ? ConvertBitmapFile(source, target) : convert(source, target);
            writtenPaths.emplace(target, source);
            const FileIdentity identity = IdentityOfPath(target);
            if (identity.known) writtenFiles.emplace(std::make_pair(identity.volume, identity.index), source);
            if (summary.unplacedColours > 0) {
                const bool one = summary.unplacedColours == 1;
                err << Printable(source) << ": warning: " << Counted(summary.unplacedColours, "colour", "colours")
                    << " (" << Counted(summary.unplacedPixels, "pixel", "pixels")
                    << ") did not fit in the colour table of " << Printable(target) << " and "
                    << (one ? "shows" : "show") << " its first colour, pure green\n";
            }
            if (summary.partlyTransparentPixels > 0) {
                const bool one = summary.partlyTransparentPixels == 1;
                err << Printable(source) << ": warning: "
                    << Counted(summary.partlyTransparentPixels, "partly transparent pixel", "partly transparent pixels")
                    << (one ? " keeps its" : " keep their") << " full colour in " << Printable(target) << "\n";
            }
        } catch (...) {
            const FailureReport failure = ReportCurrentException();
            const std::string& blamed = failure.fileName.empty() ? source : failure.fileName;
            err << Printable(blamed) << ": " << MessageForDisplay(failure.message) << "\n";
            status = kExitSomeFailed;
        }
    }
    return status;
}

}  // namespace vorlent
