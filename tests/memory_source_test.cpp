// Bytes in memory are read as the file layer reads a file: the same bytes,
// the same failures at the same steps, so that a reader tested or fuzzed in
// memory behaves as it does on a file.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "platform/memory_source.h"
#include "platform/raw_file.h"
#include "tests/support/raised_code.h"
#include "tests/support/temp_folder.h"

namespace vorlent {
namespace {

using test::CodeRaisedBy;

struct Step {
    enum { kRead, kSeek } operation;
    std::int64_t argument;  // bytes to read, or the position
    int code;               // of the failure, 0 for none
    test::Bytes bytes;      // read, when it succeeds
};

// After a failed read a file may have moved on, so a seek follows each.
const Step kSteps[] = {
    {Step::kRead, 3, 0, {1, 2, 3}}, {Step::kRead, 3, 100, {}},  // two bytes left
    {Step::kSeek, 4, 0, {}},        {Step::kRead, 1, 0, {5}},
    {Step::kRead, 0, 0, {}},                                    // nothing, at the end
    {Step::kRead, 1, 100, {}},      {Step::kSeek, 100, 0, {}},  // beyond the end: taken, the read fails
    {Step::kRead, 0, 0, {}},        {Step::kRead, 1, 100, {}},
    {Step::kSeek, -1, 131, {}},     {Step::kSeek, -2147483647 - 1, 131, {}},
    {Step::kSeek, 0, 0, {}},        {Step::kRead, 5, 0, {1, 2, 3, 4, 5}},
};

void RunSteps(ByteSource& source, const std::string& which) {
    for (std::size_t s = 0; s < std::size(kSteps); ++s) {
        const Step& step = kSteps[s];
        SCOPED_TRACE(which + ", step " + std::to_string(s));
        test::Bytes bytes(static_cast<std::size_t>(step.operation == Step::kRead ? step.argument : 0));
        const int code = CodeRaisedBy([&] {
            if (step.operation == Step::kRead)
                source.ReadExact(bytes.data(), bytes.size());
            else
                source.Seek(step.argument);
        });
        EXPECT_EQ(code, step.code);
        if (code == 0) {
            EXPECT_EQ(bytes, step.bytes);
        }
        // Neither reading nor seeking changes what the source holds.
        EXPECT_EQ(source.Length(), 5u);
    }
}

TEST(MemorySource, ReadsAndFailsLikeAFileOfTheSameBytes) {
    const test::Bytes content{1, 2, 3, 4, 5};
    test::TempFolder folder;
    RawFile file = RawFile::OpenForReading(folder.Write("five", content));
    RunSteps(file, "file");
    MemorySource memory(content.data(), content.size());
    RunSteps(memory, "memory");
}

}  // namespace
}  // namespace vorlent
