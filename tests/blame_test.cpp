// Which file a failure names, one rule for every format: reading, decoding
// and the colour table name the source; creating, writing and replacing the
// output name the output. Each source goes through the one output funnel
// (ConvertToFile) as the converter's and the window's runs do, and the name
// is the one the command line shows.
//
// This program replaces the global operator new, so that one allocation of
// a chosen size can be refused, as a shim in front of malloc would: the
// colour table's record of unplaced colours (2 MiB, made only for an image
// whose colours overflow the table) is refused that way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "conversion/output_file.h"
#include "conversion/readers/reader_choice.h"
#include "platform/exceptions.h"
#include "platform/failure_report.h"
#include "platform/raw_file.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_folder.h"

namespace {

std::size_t refusedSize = 0;  // no allocation is refused while 0

}  // namespace

void* operator new(std::size_t size) {
    if (refusedSize != 0 && size == refusedSize) throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace vorlent {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

constexpr std::size_t kUnplacedRecordSize = std::size_t{1} << 24 >> 3;  // one bit per 24-bit colour
constexpr int kWidth = 20;
constexpr int kHeight = 15;  // 300 colours: more than the table holds

PixelTriple ColourOf(int x, int y) {
    const int n = y * kWidth + x;
    return PixelTriple{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0x55};
}

Bytes Bitmap24() {
    test::BitmapRecipe recipe;
    recipe.width = kWidth;
    recipe.height = kHeight;
    for (int y = 0; y < kHeight; ++y) {
        std::vector<PixelTriple> row;
        for (int x = 0; x < kWidth; ++x) row.push_back(ColourOf(x, y));
        recipe.rows.push_back(row);
    }
    return test::BuildBitmap(recipe);
}

Bytes Bitmap32() {
    test::DepthBitmapRecipe recipe;
    recipe.width = kWidth;
    recipe.height = kHeight;
    recipe.bitsPerPixel = 32;
    for (int y = 0; y < kHeight; ++y) {
        std::vector<std::uint32_t> row;
        for (int x = 0; x < kWidth; ++x) {
            const PixelTriple c = ColourOf(x, y);
            row.push_back(std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue);
        }
        recipe.rows.push_back(row);
    }
    return test::BuildDepthBitmap(recipe);
}

Bytes PngRgb() {
    test::PngRecipe recipe;
    recipe.width = kWidth;
    recipe.height = kHeight;
    recipe.colourType = 2;
    recipe.samples = [](std::uint32_t x, std::uint32_t y) {
        const PixelTriple c = ColourOf(static_cast<int>(x), static_cast<int>(y));
        return std::vector<std::uint32_t>{c.red, c.green, c.blue};
    };
    return test::BuildPng(recipe);
}

enum class Fault { kNone, kTableOutOfMemory, kSourceCut, kOutputFolderBlocked, kReplaceRefused };

// Hands on the real rows; when the last are handed on, the output's target
// becomes a folder with a file in it, which no file can replace.
class TargetTakenAtTheEnd : public PixelRows {
public:
    TargetTakenAtTheEnd(PixelRows& rows, const std::string& target) : rows_(rows), target_(fs::u8path(target)) {}
    FrameSize Frame() const override { return rows_.Frame(); }
    std::uint64_t PartlyTransparentPixels() const override { return rows_.PartlyTransparentPixels(); }
    RowBlock NextRows(std::size_t most) override {
        const RowBlock block = rows_.NextRows(most);
        handed_ += block.rows;
        if (handed_ == Frame().height) {
            fs::remove(target_);
            fs::create_directory(target_);
            std::ofstream(target_ / "inside") << "x";
        }
        return block;
    }

private:
    PixelRows& rows_;
    fs::path target_;
    std::size_t handed_ = 0;
};

// "NAME: message." as the command line reports a failure, or "converted".
std::string Outcome(const std::string& source, const std::string& output, Fault fault) {
    try {
        RawFile file = RawFile::OpenForReading(source);
        const std::unique_ptr<PixelRows> rows = OpenImage(file);
        TargetTakenAtTheEnd watched(*rows, output);
        PixelRows& given = fault == Fault::kReplaceRefused ? watched : *rows;
        if (fault == Fault::kTableOutOfMemory) refusedSize = kUnplacedRecordSize;
        ConvertToFile(given, file, output);
        refusedSize = 0;
        return "converted";
    } catch (...) {
        refusedSize = 0;
        const FailureReport failure = ReportCurrentException();
        return (failure.fileName.empty() ? source : failure.fileName) + ": " + MessageForDisplay(failure.message);
    }
}

struct Row {
    const char* name;
    Fault fault;
    bool blamesOutput;
    const char* message;
};

TEST(Blame, OneRuleForEveryFormat) {
    const Row rows[] = {
        {"Converts", Fault::kNone, false, nullptr},
        {"ColourTableOutOfMemory", Fault::kTableOutOfMemory, false, "Zu wenig Arbeitsspeicher."},
        {"SourceCut", Fault::kSourceCut, false, "Versuch hinter dem Dateiende zu lesen."},
        {"OutputFolderBlocked", Fault::kOutputFolderBlocked, true, "Ungültiger Dateiname."},
        {"ReplaceRefused", Fault::kReplaceRefused, true, nullptr},
    };
    const struct {
        const char* name;
        Bytes file;
    } formats[] = {{"Bitmap24", Bitmap24()}, {"Bitmap32", Bitmap32()}, {"PngRgb", PngRgb()}};
    for (const auto& format : formats) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(format.name) + " " + row.name);
            test::TempFolder folder;
            const Bytes file =
                row.fault == Fault::kSourceCut ? Bytes(format.file.begin(), format.file.end() - 30) : format.file;
            const std::string source = folder.Write("in", file);
            folder.Write("blocker", {'x'});
            const std::string output =
                folder.File(row.fault == Fault::kOutputFolderBlocked ? "blocker/out.bam" : "out.bam");
            if (row.fault == Fault::kReplaceRefused) folder.Write("out.bam", {'o', 'l', 'd'});
            const std::string outcome = Outcome(source, output, row.fault);
            if (row.fault == Fault::kNone) {
                EXPECT_EQ(outcome, "converted");
                continue;
            }
            const std::string blamed = (row.blamesOutput ? output : source) + ": ";
            EXPECT_EQ(outcome.substr(0, blamed.size()), blamed);
            if (row.message) {
                EXPECT_EQ(outcome.substr(blamed.size()), row.message);
            }
            // Nothing of the failed run is left beside the source.
            const std::vector<std::string> expectedListing = row.fault == Fault::kReplaceRefused
                                                                 ? std::vector<std::string>{"blocker", "in", "out.bam"}
                                                                 : std::vector<std::string>{"blocker", "in"};
            EXPECT_EQ(folder.Listing(), expectedListing);
        }
    }
}

}  // namespace
}  // namespace vorlent
