// A source may pass 4 GiB (a bitmap of 65535 x 65535 pixels takes 12 GiB),
// also where the program is 32 bits wide: the file layer reaches positions
// past 2 GiB and 4 GiB, neither refusing the file nor wrapping a position.
// The file is sparse, so its holes take no disk.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/raw_file.h"
#include "tests/support/raised_code.h"
#include "tests/support/temp_folder.h"

namespace vorlent {
namespace {

using test::CodeRaisedBy;

TEST(LargeFile, PositionsPast2And4GiBAreReadWhereTheyAre) {
    constexpr std::int64_t k2GiB = std::int64_t{1} << 31;
    constexpr std::int64_t k4GiB = std::int64_t{1} << 32;
    struct Mark {
        std::int64_t at;
        char byte;
    };
    // Position 5 stays a hole (zero): a position wrapped to 32 bits lands on
    // it, and one taken as a negative 32-bit number is refused.
    const Mark marks[] = {{k2GiB + 1, 'a'}, {k4GiB + 5, 'b'}};
    test::TempFolder folder;
    const std::string path = folder.File("large");
    {
        std::ofstream out(std::filesystem::u8path(path), std::ios::binary);
        for (const Mark& mark : marks) {
            out.seekp(mark.at);
            out.put(mark.byte);
        }
        ASSERT_TRUE(out.good()) << "could not write a sparse file of 4 GiB in " << path;
    }

    RawFile file = RawFile::OpenForReading(path);
    for (const Mark& mark : marks) {
        char byte = 0;
        file.Seek(mark.at);
        file.ReadExact(&byte, 1);
        EXPECT_EQ(byte, mark.byte) << "at " << mark.at;
    }
    // The last byte is the file's end.
    char two[2];
    file.Seek(k4GiB + 5);
    EXPECT_EQ(CodeRaisedBy([&] { file.ReadExact(two, 2); }), 100);
    file.Close();
}

}  // namespace
}  // namespace vorlent
