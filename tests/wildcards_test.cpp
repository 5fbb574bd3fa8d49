// Patterns on a Windows command line, expanded by the program as a shell
// would: the names that match, in order, with the pattern's folder; the
// argument itself where nothing matches or there is no pattern.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/wildcards.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/temp_folder.h"

namespace vorlent {
namespace {

TEST(Wildcards, ExpandToTheMatchingNamesInOrder) {
    test::TempFolder folder;
    for (const char* name : {"b.png", "A.png", "c.bmp", "d.gif.bak"}) folder.Write(name, {1});
    const std::string in = folder.File("");
    struct Case {
        std::string argument;
        std::vector<std::string> expanded;
    };
    const Case cases[] = {
        {in + "*.png", {in + "A.png", in + "b.png"}},
        {in + "?.bmp", {in + "c.bmp"}},
        {in + "*.gif", {in + "*.gif"}},
        {in + "b.png", {in + "b.png"}},
        {"no-such-folder\\*.png", {"no-such-folder\\*.png"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExpandWildcards(c.argument), c.expanded) << c.argument;
    }
}

// Left as it stands, a pattern that matches nothing is a source of its own
// that fails as that, and the other sources still convert.
TEST(Wildcards, APatternThatMatchesNothingFailsAsSuch) {
    test::TempFolder folder;
    const std::string bitmap = folder.Write("a.bmp", test::BuildBitmap(1, 1, {test::kBlack}));
    const std::string pattern = folder.File("*.gif");
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({pattern, bitmap}, out, err), kExitSomeFailed);
    EXPECT_EQ(err.str(), pattern + ": no file matches this pattern\n");
    EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"a.bam", "a.bmp"}));
}

}  // namespace
}  // namespace vorlent
