// Nothing a user made is replaced: an output never lands on a source of its
// run, a name the program chose replaces only an older sprite file, the
// pictures of a sprite go into a new folder of their own, and a small file
// cannot make work without end.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "cli/command_line.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/image_builders.h"
#include "tests/support/sprite_builder.h"
#include "tests/support/temp_folder.h"

namespace vorlent {
namespace {

namespace fs = std::filesystem;

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// Arguments with "{}" standing for the folder's path (and its delimiter).
CliRun Convert(const test::TempFolder& folder, const std::vector<std::string>& arguments) {
    std::vector<std::string> resolved;
    for (const std::string& argument : arguments) {
        const std::size_t at = argument.find("{}");
        resolved.push_back(at == std::string::npos ? argument
                                                   : argument.substr(0, at) + folder.File(argument.substr(at + 2)));
    }
    std::ostringstream out, err;
    const int status = RunCommandLine(resolved, out, err);
    return {status, out.str(), err.str()};
}

// A picture of partly transparent pixels and more colours than the table
// holds, which a sprite cannot give back as it was.
test::Bytes UsersPicture() {
    test::PngRecipe recipe;
    recipe.width = 20;
    recipe.height = 20;
    recipe.samples = [](std::uint32_t x, std::uint32_t y) {
        const PixelTriple t = test::DistinctColour(y * 20 + x);
        return std::vector<std::uint32_t>{t.red, t.green, t.blue, (x * 13 + y) % 256};
    };
    return test::BuildPng(recipe);
}

// Two frames of 2 x 1, one cycle.
test::Bytes TwoFrameSprite() {
    test::SpriteRecipe recipe;
    recipe.frames = {{2, 1, 0, 0, false, {3, 4}, -1}, {2, 1, 0, 0, false, {5, 0}, -1}};
    recipe.cycles = {{0, 1}};
    return test::BuildSprite(recipe);
}

// Every file under the folder, by its path relative to it, with its bytes.
std::map<std::string, test::Bytes> Snapshot(const test::TempFolder& folder) {
    std::map<std::string, test::Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path())) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder.Path()).generic_string()] =
                test::ReadWholeFile(entry.path().string());
        }
    }
    return files;
}

struct Way {
    const char* name;
    // What the folder holds before, by name.
    std::vector<std::pair<std::string, test::Bytes>> before;
    // Runs before the one that counts (each must convert, colours lost or not).
    std::vector<std::vector<std::string>> earlierRuns;
    std::vector<std::string> arguments;
    int status;
    // Files whose bytes must stay exactly as they were before the last run.
    std::vector<std::string> kept;
    // Files that must be there after it, new or replaced.
    std::vector<std::string> made;
    // A text the standard error must hold.
    std::string message;
};

TEST(OriginalsKept, NoOrdinaryRunReplacesWhatTheUserMade) {
    const test::Bytes picture = UsersPicture();
    const test::Bytes notes = {'m', 'y', ' ', 'n', 'o', 't', 'e', 's', '\n'};
    const Way ways[] = {
        {"the round trip beside the source",
         {{"pic.png", picture}},
         {{"{}pic.png"}},
         {"{}pic.bam"},
         kExitConverted,
         {"pic.png", "pic.bam"},
         {"pic.frames/pic.png"},
         ""},
        {"picture and its sprite in one run",
         {{"pic.png", picture}},
         {{"{}pic.png"}},
         {"{}pic.png", "{}pic.bam"},
         kExitSomeFailed,
         {"pic.png", "pic.bam"},
         {"pic.frames/pic.png"},
         "another source of this run"},
        {"sprites back into the originals' folder",
         {{"pic.png", picture}},
         {{"-d", "{}sprites", "{}pic.png"}},
         {"-d", "{}", "{}sprites/pic.bam"},
         kExitConverted,
         {"pic.png", "sprites/pic.bam"},
         {"pic.frames/pic.png"},
         ""},
        {"the same batch twice",
         {{"a.png", picture}, {"b.png", picture}},
         {{"--reduce", "{}a.png", "{}b.png"}},
         {"--reduce", "{}a.bam", "{}a.png", "{}b.bam", "{}b.png"},
         kExitSomeFailed,
         {"a.png", "b.png", "a.bam", "b.bam"},
         {"a.frames/a.png", "b.frames/b.png"},
         "another source of this run"},
        {"a file of the user's at the chosen name",
         {{"pic.png", picture}, {"pic.bam", notes}},
         {},
         {"{}pic.png"},
         kExitSomeFailed,
         {"pic.png", "pic.bam"},
         {},
         "--force replaces it"},
        {"--force replaces it",
         {{"pic.png", picture}, {"pic.bam", notes}},
         {},
         {"--force", "{}pic.png"},
         kExitConverted,
         {"pic.png"},
         {"pic.bam"},
         ""},
        {"--force never replaces a source",
         {{"pic.png", picture}},
         {{"{}pic.png"}},
         {"-f", "{}pic.png", "{}pic.bam"},
         kExitSomeFailed,
         {"pic.png", "pic.bam"},
         {},
         "another source"},
        {"a name given with -o is the user's to replace",
         {{"pic.png", picture}, {"mine.bam", notes}},
         {},
         {"-o", "{}mine.bam", "{}pic.png"},
         kExitConverted,
         {"pic.png"},
         {"mine.bam"},
         ""},
        {"an older sprite at the chosen name",
         {{"pic.png", picture}},
         {{"{}pic.png"}},
         {"{}pic.png"},
         kExitConverted,
         {"pic.png"},
         {"pic.bam"},
         ""},
        {"a folder of pictures is never replaced",
         {{"pic.png", picture}, {"pic.frames/pic.png", picture}},
         {{"{}pic.png"}},
         {"--force", "{}pic.bam"},
         kExitSomeFailed,
         {"pic.png", "pic.frames/pic.png"},
         {},
         "a folder is never replaced"},
        {"frame pictures of two sprites of one run",
         {{"anim.bam", TwoFrameSprite()}, {"anim-0.bam", TwoFrameSprite()}},
         {},
         {"{}anim.bam", "{}anim-0.bam"},
         kExitConverted,
         {"anim.bam", "anim-0.bam"},
         {"anim.frames/anim-0.png", "anim.frames/anim-1.png", "anim-0.frames/anim-0-0.png",
          "anim-0.frames/anim-0-1.png"},
         ""},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        test::TempFolder folder;
        for (const auto& [name, bytes] : way.before) {
            fs::create_directories(fs::path(folder.File(name)).parent_path());
            folder.Write(name, bytes);
        }
        for (const auto& earlier : way.earlierRuns) ASSERT_NE(Convert(folder, earlier).status, kExitSomeFailed);
        const std::map<std::string, test::Bytes> before = Snapshot(folder);
        const CliRun run = Convert(folder, way.arguments);
        EXPECT_EQ(run.status, way.status) << run.err;
        const std::map<std::string, test::Bytes> after = Snapshot(folder);
        for (const std::string& kept : way.kept) {
            ASSERT_EQ(before.count(kept), 1u) << kept;
            EXPECT_TRUE(after.count(kept) == 1 && after.at(kept) == before.at(kept)) << kept << " changed";
        }
        for (const std::string& made : way.made) {
            ASSERT_EQ(after.count(made), 1u) << made << " missing";
            const std::string start(after.at(made).begin(), after.at(made).begin() + 8);
            EXPECT_EQ(start,
                      made.size() > 4 && made.substr(made.size() - 4) == ".png" ? "\x89PNG\r\n\x1a\n" : "BAM V1  ")
                << made;
        }
        if (!way.message.empty()) {
            EXPECT_NE(run.err.find(way.message), std::string::npos) << run.err;
        }
        // Nothing half made stays behind.
        for (const auto& [name, bytes] : after) EXPECT_EQ(name.find(".vorlent-"), std::string::npos) << name;
    }
}

// A sprite whose later frame is damaged leaves no picture at all.
TEST(OriginalsKept, ADamagedLaterFrameWritesNothing) {
    test::SpriteRecipe recipe;
    recipe.frames = {{2, 1, 0, 0, false, {3, 4}, -1}, {2, 2, 0, 0, false, {5}, -1}};
    recipe.cycles = {{0, 1}};
    test::TempFolder folder;
    const std::string sprite = folder.Write("pic.bam", test::BuildSprite(recipe));
    const CliRun run = Convert(folder, {sprite});
    EXPECT_EQ(run.status, kExitSomeFailed);
    EXPECT_NE(run.err.find("damaged sprite file"), std::string::npos) << run.err;
    EXPECT_EQ(folder.Listing(), std::vector<std::string>{"pic.bam"});
}

// Small files that stand for endless pixels are refused at once, by --info
// and by the conversion alike, and write nothing; frames without pixels are
// valid to both.
TEST(OriginalsKept, WorkIsBoundedByWhatTheInputHolds) {
    test::TempFolder folder;
    // 65535 frames of 4096 x 4096 that all show one run-length coded block
    // of transparent pixels: about 1 MB standing for 10^12 pixels.
    test::SpriteRecipe shared;
    test::Bytes runs;
    for (int r = 0; r < 4096 * 4096 / 256; ++r) runs.insert(runs.end(), {0, 255});
    shared.frames.push_back({4096, 4096, 0, 0, true, runs, -1});
    for (int f = 1; f < 65535; ++f) shared.frames.push_back({4096, 4096, 0, 0, true, {}, 0});
    shared.cycles = {{0}};
    const std::string sprite = folder.Write("bomb.bam", test::BuildSprite(shared));
    // A run-length coded bitmap of 65535 x 65535 that holds nothing but its
    // end mark.
    const std::string bitmap = folder.Write("rle.bmp", test::BuildRunLengthBitmap(65535, 65535, 8, {0, 1}, 2));
    // Frames without pixels beside one with.
    test::SpriteRecipe empty;
    empty.frames = {{0, 0, 0, 0, false, {}, -1}, {1, 1, 0, 0, false, {7}, -1}};
    empty.cycles = {{0, 1}};
    const std::string holes = folder.Write("holes.bam", test::BuildSprite(empty));

    const CliRun info = Convert(folder, {"--info", sprite, holes});
    EXPECT_EQ(info.status, kExitSomeFailed);
    EXPECT_EQ(info.err, sprite + ": too many pixels for so small a file (its frames hold " +
                            std::to_string(65535ull * 4096 * 4096) + " pixels, more than 256 for each of its " +
                            std::to_string(fs::file_size(sprite)) + " bytes)\n");
    EXPECT_NE(info.out.find("frame 0: 0 x 0"), std::string::npos) << info.out;
    const CliRun run = Convert(folder, {sprite, bitmap, holes});
    EXPECT_EQ(run.status, kExitSomeFailed);
    EXPECT_NE(run.err.find(bitmap + ": too many pixels for so small a file"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1 frame has no pixels and no picture"), std::string::npos) << run.err;
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"bomb.bam", "holes.bam", "holes.frames", "rle.bmp"}));
}

}  // namespace
}  // namespace vorlent
