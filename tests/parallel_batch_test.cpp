// A batch on several threads is the batch on one: the same outputs, byte
// for byte, the same messages in the order of the sources, the same
// summary and exit status, however the threads happen to finish.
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

struct BatchResult {
    int status;
    std::string out;
    std::string err;
    std::map<std::string, test::Bytes> files;
};

bool operator==(const BatchResult& a, const BatchResult& b) {
    return a.status == b.status && a.out == b.out && a.err == b.err && a.files == b.files;
}

// A mixed folder: good pictures of several kinds, ones that warn or lose
// colours, broken and missing ones, a sprite to take apart, outputs that
// meet (the first of two failing, so the second writes), and an output
// that is another source.
std::vector<std::pair<std::string, test::Bytes>> MixedFolder() {
    std::vector<std::pair<std::string, test::Bytes>> files;
    for (std::uint32_t n = 0; n < 6; ++n) {
        files.push_back(
            {"good" + std::to_string(n) + ".bmp",
             test::BuildBitmap(3, 2, {test::DistinctColour(n), test::kBlack, test::DistinctColour(n + 9)})});
    }
    test::PngRecipe soft;
    soft.width = 4;
    soft.height = 4;
    soft.samples = [](std::uint32_t x, std::uint32_t y) {
        return std::vector<std::uint32_t>{x * 60, y * 60, 9, (x + y) * 30};
    };
    files.push_back({"soft.png", test::BuildPng(soft)});
    std::vector<PixelTriple> many;
    for (std::uint32_t n = 0; n < 300; ++n) many.push_back(test::DistinctColour(n));
    files.push_back({"many.bmp", test::BuildBitmap(300, 1, many)});
    files.push_back({"broken.bmp", {'B', 'M', 1, 2, 3}});
    files.push_back({"clash.bmp", {'B', 'M', 0, 0}});
    files.push_back({"clash.png", test::BuildPng(soft)});
    files.push_back({"twice.bmp", test::BuildBitmap(1, 1, {test::kBlack})});
    files.push_back({"twice.dib", test::BuildBitmap(1, 1, {test::kGreen})});
    test::SpriteRecipe sprite;
    sprite.frames = {{2, 1, 0, 0, false, {3, 4}, -1}, {2, 1, 0, 0, false, {5, 0}, -1}};
    sprite.cycles = {{0, 1}};
    files.push_back({"anim.bam", test::BuildSprite(sprite)});
    // Its output, other.bam, is a source of the run.
    files.push_back({"other.png", test::BuildPng(soft)});
    files.push_back({"other.bam", test::BuildSprite(sprite)});
    return files;
}

BatchResult RunBatch(const test::TempFolder& folder, const std::vector<std::string>& options) {
    for (const auto& entry : fs::directory_iterator(folder.Path())) fs::remove_all(entry.path());
    std::vector<std::string> arguments = options;
    for (const auto& [name, bytes] : MixedFolder()) arguments.push_back(folder.Write(name, bytes));
    arguments.insert(arguments.begin() + static_cast<std::ptrdiff_t>(options.size()) + 3, folder.File("missing.bmp"));
    std::ostringstream out, err;
    BatchResult result{RunCommandLine(arguments, out, err), out.str(), err.str(), {}};
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path())) {
        if (entry.is_regular_file()) {
            result.files[fs::relative(entry.path(), folder.Path()).generic_string()] =
                test::ReadWholeFile(entry.path().string());
        }
    }
    return result;
}

TEST(ParallelBatch, GivesWhatOneThreadGives) {
    test::TempFolder folder;
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--reduce"}, std::vector<std::string>{"--force"}}) {
        std::vector<std::string> one = options;
        one.insert(one.begin(), "-j1");
        const BatchResult alone = RunBatch(folder, one);
        // The run knows every way a source can end (--reduce fits the
        // colours of many.bmp in).
        EXPECT_EQ(alone.status, kExitSomeFailed);
        std::vector<std::string> seenAlways = {"soft.png: warning", "broken.bmp: ",    "missing.bmp: ",
                                               "clash.png",         "already written", "another source of this run"};
        if (options.empty()) seenAlways.push_back("many.bmp: warning");
        for (const std::string& seen : seenAlways) {
            EXPECT_NE(alone.err.find(seen), std::string::npos) << seen << " in\n" << alone.err;
        }
        EXPECT_EQ(alone.files.count("clash.bam"), 1u);
        EXPECT_EQ(alone.files.count("anim.frames/anim-1.png"), 1u);
        // More threads than cores, and than most runs would choose, each
        // run several times, since threads end in another order each time.
        for (const char* workers : {"-j2", "-j5", "-j63"}) {
            for (int again = 0; again < 4; ++again) {
                std::vector<std::string> many = options;
                many.insert(many.begin(), workers);
                const BatchResult together = RunBatch(folder, many);
                ASSERT_TRUE(together == alone) << workers << "\n" << together.err << "\nagainst\n" << alone.err;
            }
        }
    }
}

}  // namespace
}  // namespace vorlent
