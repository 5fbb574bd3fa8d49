// vorlent-convert's arguments, outputs, messages and exit status.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/command_line.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/temp_folder.h"

namespace vorlent {
namespace {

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
    EXPECT_EQ(run.err, bad + ": Versuch hinter dem Dateiende zu lesen.\n" + missing + ": Datei nicht gefunden.\n");
    EXPECT_EQ(test::ReadWholeFile(folder.File("good.bam")).size(), 1065u);
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"bad.bmp", "good.bam", "good.bmp"}));
}

TEST(CommandLine, OutputOptionNamesTheFile) {
    test::TempFolder folder;
    const std::string source = folder.Write("in.bmp", test::BuildBitmap(2, 1, {test::kGreen}));
    const CliRun run = Convert({"-o", folder.File("sub/x.spr"), source});
    EXPECT_EQ(run.status, kExitConverted);
    EXPECT_EQ(test::ReadWholeFile(folder.File("sub/x.spr")).size(), 1066u);
}

TEST(CommandLine, UsageErrorsAndHelp) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                      {"-o"},
                                                      {"-o", "x.bam", "a.bmp", "b.bmp"},
                                                      {"--frobnicate", "a.bmp"},
                                                      {"-o", "a", "-o", "b", "c.bmp"}}) {
        const CliRun run = Convert(arguments);
        EXPECT_EQ(run.status, kExitUsage);
        EXPECT_NE(run.err.find("Usage: vorlent-convert"), std::string::npos);
    }
    const CliRun help = Convert({"--help"});
    EXPECT_EQ(help.status, kExitConverted);
    EXPECT_NE(help.out.find("-o OUTPUT"), std::string::npos);
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);
}

}  // namespace
}  // namespace vorlent
