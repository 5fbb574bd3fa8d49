#include "cli/command_line.h"

#include "conversion/conversion_run.h"
#include "platform/exceptions.h"
#include "platform/raw_file.h"

namespace vorlent {

namespace {

const char kUsage[] =
    "Usage: vorlent-convert [-o OUTPUT] SOURCE...\n"
    "\n"
    "Converts each SOURCE, an uncompressed 24-bit Windows bitmap, into a sprite\n"
    "file in the BAM V1 layout: one frame, one cycle, an exact colour table of at\n"
    "most 256 entries.\n"
    "\n"
    "  -o OUTPUT  write the sprite file to OUTPUT (only with a single SOURCE);\n"
    "             without it each output goes beside its source, with the\n"
    "             extension replaced by \".bam\"\n"
    "  --help     show this text\n"
    "  --version  show the program's version\n"
    "\n"
    "A source that fails is reported on standard error as \"SOURCE: message.\"\n"
    "and the other sources are still converted. An older output is replaced\n"
    "only by a complete new one.\n"
    "\n"
    "Exit status: 0 when every source converted, 1 when any failed, 2 for a\n"
    "usage error.\n";

int UsageError(std::ostream& err, const std::string& problem) {
    err << "vorlent-convert: " << problem << "\n" << kUsage;
    return kExitUsage;
}

}  // namespace

std::string OutputBesideSource(const std::string& sourcePath) {
    const std::size_t nameStart = FolderOf(sourcePath).size();
    const std::size_t dot = sourcePath.rfind('.');
    if (dot == std::string::npos || dot < nameStart) return sourcePath + ".bam";
    return sourcePath.substr(0, dot) + ".bam";
}

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::string output;
    std::vector<std::string> sources;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            sources.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            out << kUsage;
            return kExitConverted;
        } else if (argument == "--version") {
            out << "vorlent-convert (Vorlent) " VORLENT_VERSION "\n" VORLENT_COPYRIGHT "\n";
            return kExitConverted;
        } else if (argument == "-o") {
            if (i + 1 == arguments.size()) return UsageError(err, "-o needs an output file");
            if (!output.empty()) return UsageError(err, "-o given twice");
            output = arguments[++i];
        } else {
            return UsageError(err, "unknown option " + argument);
        }
    }
    if (sources.empty()) return UsageError(err, "no source given");
    if (!output.empty() && sources.size() > 1) return UsageError(err, "-o allows one source only");

    int status = kExitConverted;
    for (const std::string& source : sources) {
        try {
            ConvertBitmapFile(source, output.empty() ? OutputBesideSource(source) : output);
        } catch (const Exception& error) {
            err << source << ": " << MessageForDisplay(error.Message()) << "\n";
            status = kExitSomeFailed;
        }
    }
    return status;
}

}  // namespace vorlent
