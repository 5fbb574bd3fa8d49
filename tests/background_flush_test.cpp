// Flushing an output while it is written: each stretch is flushed before the
// writing ends, a failed flush is reported at the end even when later ones
// succeed, giving the file up waits for a flush under way, and an output
// written out of order in many stretches comes out whole.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/background_flush.h"
#include "platform/exceptions.h"
#include "platform/replacement_file.h"
#include "tests/support/raised_code.h"
#include "tests/support/temp_folder.h"

#ifndef _WIN32
#include <filesystem>

#include "tests/support/bitmap_builder.h"
#include "tests/support/system_call_trace.h"
#endif

namespace vorlent {
namespace {

using test::Bytes;
using test::CodeRaisedBy;

constexpr auto kPatience = std::chrono::seconds(20);
constexpr std::size_t kStretch = static_cast<std::size_t>(BackgroundFlush::kStretch);

// Counts flushes and notes how many bytes had been written at each.
struct FlushLog {
    std::mutex mutex;
    std::condition_variable changed;
    int flushes = 0;
    std::uint64_t writtenAtLastFlush = 0;
    std::atomic<std::uint64_t> written{0};

    void Flushed() {
        const std::lock_guard<std::mutex> lock(mutex);
        ++flushes;
        writtenAtLastFlush = written;
        changed.notify_all();
    }
    // False when no flush came in time.
    bool WaitForFlushes(int count, std::chrono::milliseconds patience = kPatience) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, patience, [&] { return flushes >= count; });
    }
};

void Write(BackgroundFlush& flush, FlushLog& log, std::size_t count) {
    log.written += count;
    flush.Written(count);
}

TEST(BackgroundFlush, ASmallFileIsLeftToTheLastFlush) {
    FlushLog log;
    BackgroundFlush flush([&] { log.Flushed(); }, true);
    Write(flush, log, kStretch - 1);
    flush.Finish();
    EXPECT_EQ(log.flushes, 0);
}

// Where the system gains nothing by early flushes, none runs, however many
// stretches are written: the owner's last flush does all. An early one
// would run within moments of its stretch, well inside the wait.
TEST(BackgroundFlush, WithoutEarlyFlushesNoneRunsBeforeTheEnd) {
    FlushLog log;
    BackgroundFlush flush([&] { log.Flushed(); }, false);
    Write(flush, log, 3 * kStretch);
    EXPECT_FALSE(log.WaitForFlushes(1, std::chrono::seconds(2)));
    flush.Finish();
    EXPECT_EQ(log.flushes, 0);
}

TEST(BackgroundFlush, EachStretchIsFlushedWhileTheFileIsStillWritten) {
    FlushLog log;
    BackgroundFlush flush([&] { log.Flushed(); }, true);
    Write(flush, log, kStretch / 2);
    Write(flush, log, kStretch / 2);
    ASSERT_TRUE(log.WaitForFlushes(1)) << "no flush after the first stretch";
    EXPECT_EQ(log.writtenAtLastFlush, kStretch);

    // The next stretch, written in one piece, is flushed too, before Finish.
    Write(flush, log, kStretch);
    ASSERT_TRUE(log.WaitForFlushes(2)) << "no flush after the second stretch";
    EXPECT_EQ(log.writtenAtLastFlush, 2 * std::uint64_t{kStretch});
    flush.Finish();
}

TEST(BackgroundFlush, AFailedFlushIsReportedAtTheEnd) {
    FlushLog log;
    BackgroundFlush flush(
        [&] {
            log.Flushed();
            // Only the first flush sees the disk's refusal, as a system that
            // reports a failed write-back once would have it.
            if (log.flushes == 1) throw EInOutError(io_code::kDiskFull);
        },
        true);
    Write(flush, log, kStretch);
    ASSERT_TRUE(log.WaitForFlushes(1));
    Write(flush, log, 3 * kStretch);
    EXPECT_EQ(CodeRaisedBy([&] { flush.Finish(); }), io_code::kDiskFull);
}

TEST(BackgroundFlush, GivingUpWaitsForAFlushUnderWay) {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool mayEnd = false;
    std::atomic<bool> ended{false};
    std::thread releaser;
    {
        BackgroundFlush flush(
            [&] {
                std::unique_lock<std::mutex> lock(mutex);
                started = true;
                changed.notify_all();
                changed.wait(lock, [&] { return mayEnd; });
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ended = true;
            },
            true);
        flush.Written(kStretch);
        {
            std::unique_lock<std::mutex> lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, kPatience, [&] { return started; }));
        }
        releaser = std::thread([&] {
            const std::lock_guard<std::mutex> lock(mutex);
            mayEnd = true;
            changed.notify_all();
        });
    }  // gives up while the flush may still run
    EXPECT_TRUE(ended) << "the flush was still under way when the file was given up";
    releaser.join();
}

// Written as a bottom-up frame is, from its end back to its start, in pieces
// smaller than a stretch, over an older output: every byte lands.
TEST(BackgroundFlush, AReplacementWrittenInManyStretchesComesOutWhole) {
    const test::TempFolder folder;
    const std::string target = folder.Write("out.bam", Bytes(1000, 7));
    constexpr std::size_t kPiece = 192 * 1024;
    constexpr std::size_t kPieces = 3 * kStretch / kPiece + 1;
    Bytes expected(kPieces * kPiece);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);

    ReplacementFile output(target);
    for (std::size_t piece = kPieces; piece-- > 0;) {
        output.Seek(static_cast<std::int64_t>(piece * kPiece));
        output.WriteExact(expected.data() + piece * kPiece, kPiece);
    }
    output.Commit();
    EXPECT_EQ(test::ReadWholeFile(target), expected);
    EXPECT_EQ(folder.Listing(), std::vector<std::string>{"out.bam"});
}

#ifndef _WIN32
// The real converter writing a sprite of three stretches and a bit asks for
// a flush once a stretch and flushes once more at the end: at most four in
// all, not one for each piece written. Every write is held up in the trace,
// so a flush asked for is under way before the next piece comes.
TEST(BackgroundFlush, TheConverterFlushesOncePerStretch) {
    const std::string whyNot = test::WhyNoTrace(VORLENT_CONVERT_EXE);
    if (!whyNot.empty()) GTEST_SKIP() << whyNot;
    const test::TempFolder folder;
    const std::int32_t width = 2048;
    const auto height = static_cast<std::int32_t>(3 * kStretch / width);
    const std::string source = folder.Write("in.bmp", test::BuildBitmap(width, height, {test::DistinctColour(5)}));
    const std::string output = folder.File("out.bam");
    const test::TracedRun run = test::Trace(VORLENT_CONVERT_EXE,
                                            {"-e", std::string("trace=") + test::kWriteCalls + "," + test::kFlushCalls,
                                             "-e", std::string("inject=") + test::kWriteCalls + ":delay_exit=20000"},
                                            {"-o", output, source});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::uint64_t size = test::ReadWholeFile(output).size();
    ASSERT_EQ(size, 1064 + 3 * std::uint64_t{kStretch});

    const std::string inFolder = std::filesystem::canonical(folder.Path()).u8string();
    int file = -1;
    int pieces = 0;
    for (const test::SystemCall& call : run.calls) {
        if (test::WritesIn(call, inFolder)) {
            file = call.Descriptor(0);
            ++pieces;
        }
    }
    int flushes = 0;
    for (const test::SystemCall& call : run.calls) flushes += test::Flushes(call) && call.Descriptor(0) == file;
    ASSERT_GT(pieces, 8) << "written in too few pieces to tell";
    EXPECT_LE(flushes, static_cast<int>(size / kStretch) + 1) << pieces << " pieces written";
    EXPECT_GE(flushes, 2) << "no flush while writing";
}
#endif

}  // namespace
}  // namespace vorlent
