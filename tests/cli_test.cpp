// vorlent-convert's arguments, outputs, messages and exit status.
#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <stdexcept>

#include "cli/command_line.h"
#include "cli/options.h"
#include "platform/file_system.h"
#include "platform/replacement_file.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_folder.h"

namespace vorlent {
namespace {

// A 2 x 1 RGBA image: one pixel half transparent, one opaque.
test::Bytes PartlyTransparentPng() {
    test::PngRecipe recipe;
    recipe.width = 2;
    recipe.height = 1;
    recipe.samples = [](std::uint32_t x, std::uint32_t) {
        return std::vector<std::uint32_t>{10, 20, 30, x == 0 ? 128u : 255u};
    };
    return test::BuildPng(recipe);
}

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

CliRun Convert(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    const int status = RunCommandLine(arguments, out, err);
    return {status, out.str(), err.str()};
}

TEST(CommandLine, OutputNameReplacesTheExtension) {
    EXPECT_EQ(OutputBesideSource("dir/pic.bmp"), "dir/pic.bam");
    EXPECT_EQ(OutputBesideSource("dir/pic.v2.BMP"), "dir/pic.v2.bam");
    EXPECT_EQ(OutputBesideSource("dir.d/pic"), "dir.d/pic.bam");
}

TEST(CommandLine, FailedSourceIsReportedAndTheOthersStillConvert) {
    test::TempFolder folder;
    const std::string good = folder.Write("good.bmp", test::BuildBitmap(1, 1, {test::kBlack}));
    const std::string bad = folder.Write("bad.bmp", {'B', 'M'});
    const std::string missing = folder.File("missing.bmp");
    const CliRun run = Convert({bad, missing, good});
    EXPECT_EQ(run.status, kExitSomeFailed);
    EXPECT_EQ(run.err, bad + ": the file is cut off\n" + missing + ": no such file\n");
    EXPECT_EQ(test::ReadWholeFile(folder.File("good.bam")).size(), 1065u);
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"bad.bmp", "good.bam", "good.bmp"}));
}

// Each cause a user meets has its own line: the window's German text, then
// why in English; --strict keeps the window's text alone.
TEST(CommandLine, EachCauseHasItsMessage) {
    test::TempFolder folder;
    const std::string picture = folder.Write("pic.bmp", test::BuildBitmap(1, 1, {test::kBlack}));
    test::Bytes eightBits = test::BuildBitmap(1, 1, {test::kBlack});
    test::Put16(eightBits, 28, 8);
    const std::string pictures = folder.File("pictures");
    ASSERT_TRUE(CreateDirectoryQuietly(pictures));
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string blamed;
        std::string message;
    };
    std::vector<Case> cases = {
        {"EmptyFile",
         {folder.Write("empty.bmp", {})},
         folder.File("empty.bmp"),
         "not a picture this program reads: PNG, JPEG, GIF, TGA or BMP"},
        {"SixBytesOfText",
         {folder.Write("note.png", {'h', 'e', 'l', 'l', 'o', '\n'})},
         folder.File("note.png"),
         "not a picture this program reads: PNG, JPEG, GIF, TGA or BMP"},
        {"CutOffBitmap", {folder.Write("cut.bmp", {'B', 'M', 0, 0})}, folder.File("cut.bmp"), "the file is cut off"},
        {"Missing", {folder.File("missing.bmp")}, folder.File("missing.bmp"), "no such file"},
        {"FolderAsSource",
         {pictures},
         pictures,
         "a folder, not a file (a folder is converted by naming its files, such as folder/*.png)"},
        {"OutputIsTheSource", {"-o", picture, picture}, picture, "permission denied (the output is the source itself)"},
        {"StrictKeepsTheWindowsText",
         {"--strict", folder.Write("eight.bmp", eightBits)},
         folder.File("eight.bmp"),
         "Keine unkomprimierte 24-Bit-Bitmap."},
    };
#ifdef __linux__
    // A folder that is there but takes no new file: not "file not found".
    cases.push_back({"FolderTakesNoNewFiles",
                     {"-o", "/proc/x.bam", picture},
                     "/proc/x.bam",
                     "permission denied (the folder takes no new files)"});
#endif
    for (const Case& c : cases) {
        const CliRun run = Convert(c.arguments);
        EXPECT_EQ(run.status, kExitSomeFailed) << c.name;
        EXPECT_EQ(run.err, c.blamed + ": " + c.message + "\n") << c.name;
    }
}

TEST(CommandLine, OutputOptionNamesTheFile) {
    test::TempFolder folder;
    const std::string source = folder.Write("in.bmp", test::BuildBitmap(2, 1, {test::kGreen}));
    const CliRun run = Convert({"-o", folder.File("sub/x.spr"), source});
    EXPECT_EQ(run.status, kExitConverted);
    EXPECT_EQ(test::ReadWholeFile(folder.File("sub/x.spr")).size(), 1066u);
}

TEST(CommandLine, UsageErrorsAreOneLineAndHelpListsEveryOption) {
    test::TempFolder folder;
    const std::string file = folder.Write("file", {'x'});
    struct Case {
        std::vector<std::string> arguments;
        std::string problem;
    };
    const Case cases[] = {
        {{}, "no source given"},
        {{"-o"}, "-o needs an output file"},
        {{"-o", "", "a.bmp"}, "-o needs an output file, not an empty name"},
        {{"-o", "x.bam", "a.bmp", "b.bmp"}, "-o allows one source only"},
        {{"--frobnicate", "a.bmp"}, "unknown option --frobnicate"},
        {{"-o", "a", "-o", "b", "c.bmp"}, "-o given twice"},
        {{"--output-dir"}, "--output-dir needs a folder"},
        {{"-d", "x", "-o", "y", "a.bmp"}, "-o and -d do not go together"},
        {{"--info", "-o", "x", "a.bam"},
         "--info writes nothing and takes neither -o, -d, --force, --frames, --strict, --exact nor --reduce"},
        {{"--info", "--dither", "a.bam"},
         "--info writes nothing and takes neither -o, -d, --force, --frames, --strict, --exact nor --reduce"},
        {{"--strict", "--reduce", "a.bmp"}, "--strict and --reduce do not go together"},
        {{"--strict", "--frames", "a.bmp"}, "--strict and --frames do not go together"},
        // The option the user typed, whichever of the three asked to reduce.
        {{"--strict", "--dither", "a.bmp"}, "--strict and --dither do not go together"},
        {{"--colours", "9", "--reduce", "--strict", "a.bmp"}, "--strict and --colours do not go together"},
        // A second value would silently overrule the first.
        {{"--colours", "8", "--colours", "9", "a.bmp"}, "--colours given twice"},
        {{"-j4", "--jobs", "2", "a.bmp"}, "-j given twice"},
        {{"-d", "x", "--output-dir", "y", "a.bmp"}, "-d given twice"},
        {{"-d", file, "a.bmp"}, "-d names a file, not a folder: " + file},
        {{"-v", "a.bmp"}, "--verbose goes with --info only"},
        {{"--info", "--frames", "a.bam"},
         "--info writes nothing and takes neither -o, -d, --force, --frames, --strict, --exact nor --reduce"},
        {{"--colours"}, "--colours needs a number of colours"},
        {{"--colours", "0", "a.bmp"}, "--colours needs a number from 1 to 253, not 0"},
        {{"--colours", "254", "a.bmp"}, "--colours needs a number from 1 to 253, not 254"},
        {{"--colours", "-5", "a.bmp"}, "--colours needs a number from 1 to 253, not -5"},
        {{"--colours", "12x", "a.bmp"}, "--colours needs a number from 1 to 253, not 12x"},
        {{"a.bmp", "-j"}, "-j needs a number of sources at once"},
        {{"-j", "0", "a.bmp"}, "-j needs a number from 1 to 63, not 0"},
        {{"--jobs", "64", "a.bmp"}, "-j needs a number from 1 to 63, not 64"},
        {{"-jx", "a.bmp"}, "-j needs a number from 1 to 63, not x"},
        {{"--colors", "254", "a.bmp"}, "--colors needs a number from 1 to 253, not 254"},
        {{"--alpha-threshold"}, "--alpha-threshold needs an alpha value"},
        {{"--alpha-threshold", "", "a.png"}, "--alpha-threshold needs an alpha value, not an empty name"},
        {{"--alpha-threshold", "0", "a.png"}, "--alpha-threshold needs a number from 1 to 255, not 0"},
        {{"--alpha-threshold", "256", "a.png"}, "--alpha-threshold needs a number from 1 to 255, not 256"},
        {{"--alpha-threshold", "0128", "a.png"}, "--alpha-threshold needs a number from 1 to 255, not 0128"},
        {{"--alpha-threshold", "50%", "a.png"}, "--alpha-threshold needs a number from 1 to 255, not 50%"},
        {{"--alpha-threshold", "0.5", "a.png"}, "--alpha-threshold needs a number from 1 to 255, not 0.5"},
        {{"--matte"}, "--matte needs a colour"},
        {{"--matte", "fff", "a.png"},
         "--matte needs a colour as rrggbb or #rrggbb in hexadecimal, black or white, not fff"},
        {{"--matte", "#12345g", "a.png"},
         "--matte needs a colour as rrggbb or #rrggbb in hexadecimal, black or white, not #12345g"},
        {{"--matte", "##123456", "a.png"},
         "--matte needs a colour as rrggbb or #rrggbb in hexadecimal, black or white, not ##123456"},
        {{"--matte", "0x123456", "a.png"},
         "--matte needs a colour as rrggbb or #rrggbb in hexadecimal, black or white, not 0x123456"},
        {{"--matte", "Black", "a.png"},
         "--matte needs a colour as rrggbb or #rrggbb in hexadecimal, black or white, not Black"},
        {{"--strict", "--matte", "white", "a.bmp"}, "--strict and --matte do not go together"},
        {{"--alpha-threshold", "9", "--strict", "a.bmp"}, "--strict and --alpha-threshold do not go together"},
        {{"--info", "--alpha-threshold", "9", "a.bam"},
         "--info reads sprites and takes neither --alpha-threshold nor --matte"},
    };
    for (const Case& c : cases) {
        const CliRun run = Convert(c.arguments);
        EXPECT_EQ(run.status, kExitUsage) << c.problem;
        EXPECT_EQ(run.err, "vorlent-convert: " + c.problem + "\nTry 'vorlent-convert --help' for more information.\n");
    }
    // Nothing was converted before the refusal.
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"file"}));
    // A switch given twice asks for nothing new.
    const ParsedArguments info = ParseArguments({"--info", "--info", "-v", "--verbose", "a.bam"});
    EXPECT_EQ(info.kind, ParsedArguments::Kind::kRun) << info.problem;
    const ParsedArguments switches =
        ParseArguments({"-f", "--force", "--dither", "--dither", "--frames", "--frames", "a"});
    EXPECT_EQ(switches.kind, ParsedArguments::Kind::kRun) << switches.problem;
    EXPECT_TRUE(switches.options.force && switches.options.reduction.dither && switches.options.frames);
    for (const char* asked : {"--help", "-h"
#ifdef _WIN32
                              ,
                              "/?"
#endif
         }) {
        const CliRun help = Convert({asked});
        EXPECT_EQ(help.status, kExitConverted) << asked;
        for (const char* shown : {"-o OUTPUT", "-d, --output-dir FOLDER", "--strict", "--reduce", "--colours N",
                                  "--colors N", "--dither", "--alpha-threshold N", "--matte COLOUR", "--info",
                                  "--frames", "--version", "Exit status", "253 places"}) {
            EXPECT_NE(help.out.find(shown), std::string::npos) << asked << " does not show " << shown;
        }
    }
}

// Where the outputs of a batch go, what a folder named as a source gets, and
// the one line that sums a run of several sources up.
TEST(CommandLine, BatchesIntoFoldersWithASummary) {
    test::TempFolder folder;
    const std::string a = folder.Write("a.bmp", test::BuildBitmap(1, 1, {test::kBlack}));
    const std::string b = folder.Write("b.png", PartlyTransparentPng());
    const std::string sub = folder.File("pictures");
    ASSERT_TRUE(CreateDirectoryQuietly(sub));

    CliRun run = Convert({"-d", folder.File("out/deeper"), a, b, sub});
    EXPECT_EQ(run.status, kExitSomeFailed);
    EXPECT_NE(run.err.find(sub + ": a folder, not a file"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "vorlent-convert: 3 sources: 2 converted (1 with warnings), 1 failed\n");
    EXPECT_EQ(test::ReadWholeFile(folder.File("out/deeper/a.bam")).size(), 1065u);
    EXPECT_EQ(test::ReadWholeFile(folder.File("out/deeper/b.bam")).size(), 1066u);

    // -o naming an existing folder writes into it, for one source or more.
    run = Convert({"-o", sub, a});
    EXPECT_EQ(run.status, kExitConverted);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(test::ReadWholeFile(folder.File("pictures/a.bam")).size(), 1065u);
    run = Convert({"-o", sub + "/", a, b});
    EXPECT_EQ(run.status, kExitConverted);
    EXPECT_EQ(run.out, "vorlent-convert: 2 sources: 2 converted (1 with warnings), 0 failed\n");
    EXPECT_EQ(test::ReadWholeFile(folder.File("pictures/b.bam")).size(), 1066u);
}

// A stream that takes nothing, like a standard output on a full disk.
class RefusingBuffer : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(CommandLine, HelpOrVersionThatCannotBeWrittenIsAFailure) {
    for (const char* option : {"--help", "--version"}) {
        RefusingBuffer refusing;
        std::ostream out(&refusing);
        std::ostringstream err;
        EXPECT_EQ(RunCommandLine({option}, out, err), kExitSomeFailed) << option;
        EXPECT_EQ(err.str(), "vorlent-convert: cannot write to standard output\n") << option;
    }
}

// A run's summary or a warning lost to a full disk or a closed stream: the
// user never learnt how the run went, so it did not succeed.
TEST(CommandLine, ASummaryOrWarningThatCannotBeWrittenIsAFailure) {
    test::TempFolder folder;
    const std::string a = folder.Write("a.bmp", test::BuildBitmap(1, 1, {test::kBlack}));
    const std::string b = folder.Write("b.bmp", test::BuildBitmap(1, 1, {test::kBlack}));
    const std::string green = folder.Write("green.bmp", test::BuildBitmap(1, 1, {test::kGreen}));
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool outRefuses;
        std::string err;
    };
    const Case cases[] = {
        {"SummaryLost", {a, b}, true, "vorlent-convert: cannot write to standard output\n"},
        {"WarningLost", {green}, false, ""},
    };
    for (const Case& c : cases) {
        RefusingBuffer refusing;
        std::ostream refused(&refusing);
        std::ostringstream kept;
        std::ostream& out = c.outRefuses ? refused : kept;
        std::ostream& err = c.outRefuses ? kept : refused;
        EXPECT_EQ(RunCommandLine(c.arguments, out, err), kExitSomeFailed) << c.name;
        EXPECT_EQ(kept.str(), c.err) << c.name;
        // The outputs were written all the same.
        EXPECT_TRUE(test::ReadWholeFile(OutputBesideSource(c.arguments.front())).size() > 0) << c.name;
    }
}

// The same file named twice, however spelled (a shell pattern and a name
// typed beside it), converts once, as cp copies it once: nothing is lost, so
// the second is no failure, but the user is told.
TEST(CommandLine, ASourceGivenTwiceConvertsOnce) {
    for (const char* spelling : {"pic.bmp", "./pic.bmp"}) {
        test::TempFolder folder;
        const std::string first = folder.Write("pic.bmp", test::BuildBitmap(1, 1, {test::kBlack}));
        const std::string second = folder.File(spelling);
        const std::string other = folder.Write("other.bmp", test::BuildBitmap(3, 1, {test::kBlack}));
        const CliRun run = Convert({first, other, second});
        EXPECT_EQ(run.status, kExitConverted) << spelling;
        EXPECT_EQ(run.err, second + ": warning: the same source as " + first + ", given twice: skipped\n") << spelling;
        EXPECT_EQ(run.out, "vorlent-convert: 3 sources: 2 converted (0 with warnings), 0 failed, 1 given twice\n")
            << spelling;
        EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"other.bam", "other.bmp", "pic.bam", "pic.bmp"}))
            << spelling;
    }
    // A missing file named twice fails once; the status stays the failure's.
    test::TempFolder folder;
    const std::string missing = folder.File("missing.bmp");
    const CliRun run = Convert({missing, missing});
    EXPECT_EQ(run.status, kExitSomeFailed);
    EXPECT_EQ(run.err, missing + ": no such file\n" + missing + ": warning: the same source as " + missing +
                           ", given twice: skipped\n");
}

// Two sources whose outputs beside them are one file: the second would
// silently replace the first's, however its path is spelled.
TEST(CommandLine, ASecondSourceMayNotReplaceTheFirstOnesOutput) {
    for (const char* spelling : {"pic.dib", "./pic.dib"}) {
        test::TempFolder folder;
        const std::string first = folder.Write("pic.bmp", test::BuildBitmap(1, 1, {test::kBlack}));
        folder.Write("pic.dib", test::BuildBitmap(2, 1, {test::kGreen}));
        const std::string second = folder.File(spelling);
        const std::string third = folder.Write("other.bmp", test::BuildBitmap(3, 1, {test::kBlack}));
        const CliRun run = Convert({first, second, third});
        EXPECT_EQ(run.status, kExitSomeFailed) << spelling;
        EXPECT_EQ(run.err, second + ": an earlier source of this run wrote the same output (" +
                               OutputBesideSource(second) + " was already written from " + first +
                               " in this run; not replaced)\n")
            << spelling;
        EXPECT_EQ(test::ReadWholeFile(folder.File("pic.bam")).size(), 1065u) << spelling;
        EXPECT_EQ(test::ReadWholeFile(folder.File("other.bam")).size(), 1067u) << spelling;
    }
}

#ifndef _WIN32
// A name with control characters in it (only POSIX names can hold them) is
// printed with them escaped, so that each message stays one line that a
// script can read and a terminal shows as it is.
TEST(CommandLine, ControlCharactersInNamesAreEscaped) {
    test::TempFolder folder;
    const std::string missing = folder.File("two\nlines\t\x1b[2J\\.bmp");
    const std::string shown = folder.File("two\\nlines\\t\\x1b[2J\\.bmp");
    EXPECT_EQ(Convert({missing}).err, shown + ": no such file\n");
    const std::string usage = Convert({"--a\rb"}).err;
    EXPECT_EQ(usage.substr(0, usage.find('\n')), "vorlent-convert: unknown option --a\\rb");
    // --info names the sprite on the line that describes it.
    const std::string source = folder.Write("rose.bmp", test::BuildBitmap(1, 1, {test::kBlack}));
    const std::string sprite = folder.File("new\nline\ttab.bam");
    ASSERT_EQ(Convert({"-o", sprite, source}).status, kExitConverted);
    const CliRun info = Convert({"--info", sprite});
    EXPECT_EQ(info.status, kExitConverted);
    EXPECT_EQ(info.out.substr(0, info.out.find('\n')),
              folder.File("new\\nline\\ttab.bam") + ": sprite file, BAM V1, 1 frame, 1 cycle");
}
#endif

// A failure while writing names the output, not the source that was read
// without fault.
TEST(CommandLine, AFailureOnTheOutputSideNamesTheOutput) {
    test::TempFolder folder;
    const std::string source = folder.Write("rose.bmp", test::BuildBitmap(1, 1, {test::kBlack}));
    folder.Write("blocker", {'x'});
    const std::string output = folder.File("blocker/x.bam");
    const CliRun run = Convert({"-o", output, source});
    EXPECT_EQ(run.status, kExitSomeFailed);
    EXPECT_EQ(run.err, output + ": a folder on the path does not exist\n");
    // A failure to read still names the source.
    const std::string missing = folder.File("missing.bmp");
    EXPECT_EQ(Convert({"-o", folder.File("y.bam"), missing}).err, missing + ": no such file\n");
}

// Conversions that throw what no check of ours throws, with the output half
// written. The front end reports each like any failure of ours.
template <typename Thrown>
ConversionSummary ThrowsWhileWriting(const std::string&, const std::string& output, const ReplacePermit&) {
    ReplacementFile replacement(output);
    replacement.WriteExact("half", 4);
    throw Thrown();
}

struct StrayLengthError : std::length_error {
    StrayLengthError() : std::length_error("index stream shorter than a row") {}
};

TEST(CommandLine, AnythingThrownIsReportedAndLeavesNoFile) {
    struct Case {
        const char* name;
        FileConverter convert;
        std::string message;
    };
    const Case cases[] = {
        {"StandardException", ThrowsWhileWriting<StrayLengthError>, "index stream shorter than a row"},
        {"OutOfMemory", ThrowsWhileWriting<std::bad_alloc>, "not enough memory"},
        {"NoExceptionClass", ThrowsWhileWriting<int>, "unknown error (an exception of no known type)"},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        const std::string first = folder.Write("first.bmp", test::BuildBitmap(1, 1, {test::kBlack}));
        const std::string second = folder.Write("second.bmp", test::BuildBitmap(1, 1, {test::kBlack}));
        std::ostringstream out, err;
        EXPECT_EQ(RunCommandLine({first, second}, out, err, c.convert), kExitSomeFailed) << c.name;
        EXPECT_EQ(err.str(), first + ": " + c.message + "\n" + second + ": " + c.message + "\n") << c.name;
        EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"first.bmp", "second.bmp"})) << c.name;
    }
}

// With --exact, colours beyond the full table are written as its first
// colour, as the window writes them: the file
// is what the format allows, so it is written, but the user is told what
// share of the picture turned transparent and how to avoid it, and the exit
// status tells a script, unless another source failed outright, before it
// or after it.
TEST(CommandLine, ColoursThatDidNotFitAreReported) {
    test::TempFolder folder;
    // Green and black have their positions; 253 more colours fill the
    // table, and 7 more, each on two pixels, find none.
    std::vector<PixelTriple> pixels = {test::kGreen, test::kBlack};
    for (std::uint32_t n = 0; n < 260; ++n) pixels.push_back(test::DistinctColour(n));
    for (std::uint32_t n = 253; n < 260; ++n) pixels.push_back(test::DistinctColour(n));
    const std::string source =
        folder.Write("many.bmp", test::BuildBitmap(static_cast<std::int32_t>(pixels.size()), 1, pixels));
    const std::string few = folder.Write("few.bmp", test::BuildBitmap(2, 1, {test::kGreen}));
    // One colour more than fits, on one pixel: both counts in the singular.
    pixels.resize(2 + 254);
    const std::string one =
        folder.Write("one.bmp", test::BuildBitmap(static_cast<std::int32_t>(pixels.size()), 1, pixels));
    const CliRun run = Convert({"--exact", source, few, one});
    EXPECT_EQ(run.status, kExitColoursLost);
    const auto green = [](const std::string& picture, const std::string& sprite, const char* counted) {
        return picture + ": warning: " + counted + " as transparent in " + sprite +
               ", where pure green means transparent\n";
    };
    // 14 of 269 pixels is 5.2 %; 1 of 256 is 0.4 %.
    EXPECT_EQ(run.err,
              green(source, folder.File("many.bam"), "1 opaque pure green pixel shows") + source +
                  ": warning: 7 colours (14 pixels, 5.2 % of the picture) did not fit in the colour table of " +
                  folder.File("many.bam") +
                  " and show its first colour, pure green, transparent; without --exact they are reduced to fit\n" +
                  green(few, folder.File("few.bam"), "2 opaque pure green pixels show") +
                  green(one, folder.File("one.bam"), "1 opaque pure green pixel shows") + one +
                  ": warning: 1 colour (1 pixel, 0.4 % of the picture) did not fit in the colour table of " +
                  folder.File("one.bam") +
                  " and shows its first colour, pure green, transparent; without --exact they are reduced to fit\n");
    EXPECT_EQ(Convert({"--exact", few}).status, kExitConverted);
    EXPECT_EQ(Convert({"--exact", one, folder.File("missing.bmp")}).status, kExitSomeFailed);
    EXPECT_EQ(Convert({"--exact", folder.File("missing.bmp"), one}).status, kExitSomeFailed);
    EXPECT_EQ(Convert({"--reduce", source}).status, kExitConverted);
}

// Pure green is the sprite's transparent colour: the picture's own opaque
// green is counted, its transparent pixels (made pure green) are not, also
// where alpha comes from a palette's transparency.
TEST(CommandLine, OpaqueGreenThatTurnsTransparentIsReported) {
    struct Case {
        const char* name;
        test::Bytes picture;
        std::uint64_t green;
    };
    test::PngRecipe rgba;
    rgba.width = 4;
    rgba.height = 1;
    rgba.samples = [](std::uint32_t x, std::uint32_t) {
        // Transparent green, transparent black, then opaque green twice.
        const std::uint32_t alpha[] = {0, 0, 255, 255};
        return std::vector<std::uint32_t>{0, x == 1 ? 0u : 255u, 0, alpha[x]};
    };
    test::PngRecipe paletted;
    paletted.width = 3;
    paletted.height = 1;
    paletted.colourType = 3;
    paletted.palette = {0, 255, 0, 0, 255, 0};
    paletted.transparency = {0};
    paletted.samples = [](std::uint32_t x, std::uint32_t) { return std::vector<std::uint32_t>{x == 0 ? 0u : 1u}; };
    const Case cases[] = {
        {"Bitmap", test::BuildBitmap(3, 2, {test::kGreen, test::kBlack}), 3},
        {"PngWithAlpha", test::BuildPng(rgba), 2},
        {"PngWithPaletteTransparency", test::BuildPng(paletted), 2},
        {"NoGreen", test::BuildBitmap(2, 2, {test::kBlack}), 0},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        const std::string source = folder.Write("pic", c.picture);
        const CliRun run = Convert({source});
        EXPECT_EQ(run.status, kExitConverted) << c.name;
        const std::string expected = c.green == 0 ? ""
                                                  : source + ": warning: " + std::to_string(c.green) +
                                                        " opaque pure green pixels show as transparent in " + source +
                                                        ".bam, where pure green means transparent\n";
        EXPECT_EQ(run.err, expected) << c.name;
    }
}

TEST(CommandLine, PartlyTransparentPixelsAreReported) {
    test::TempFolder folder;
    const std::string source = folder.Write("half.png", PartlyTransparentPng());
    const CliRun run = Convert({source});
    EXPECT_EQ(run.status, kExitConverted);
    EXPECT_EQ(run.err, source + ": warning: 1 partly transparent pixel keeps its full colour in " +
                           folder.File("half.bam") +
                           "; --matte COLOUR blends it, --alpha-threshold N chooses where it turns transparent\n");
}

// With --strict, the window's rules: a 24-bit bitmap converts as without it,
// anything else gets the window's message and is not written.
TEST(CommandLine, StrictAcceptsWhatTheWindowAccepts) {
    test::TempFolder folder;
    const std::string png = folder.Write("a.png", PartlyTransparentPng());
    test::Bytes eightBits = test::BuildBitmap(1, 1, {test::kBlack});
    test::Put16(eightBits, 28, 8);
    const std::string bitmap8 = folder.Write("b.bmp", eightBits);
    const std::string bitmap24 = folder.Write("c.bmp", test::BuildBitmap(3, 1, {{1, 2, 3}}));
    const CliRun run = Convert({"--strict", png, bitmap8, bitmap24});
    EXPECT_EQ(run.status, kExitSomeFailed);
    EXPECT_EQ(run.err,
              png + ": Keine unkomprimierte 24-Bit-Bitmap.\n" + bitmap8 + ": Keine unkomprimierte 24-Bit-Bitmap.\n");
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"a.png", "b.bmp", "c.bam", "c.bmp"}));
    EXPECT_EQ(Convert({png}).status, kExitConverted);
}

}  // namespace
}  // namespace vorlent
