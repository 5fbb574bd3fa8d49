/*
 * Writes the frames of an animation one after another, then the tables that describe them, and the
 * head last. AddFrame holds back the first frame; Store writes frame data, or reuses data whose
 * digest it has met, and notes for each frame the stored one that stands for it. Finish checks the
 * cycles, turns their frame numbers into stored numbers and fills the space left at the start.
 * Frames must therefore all be added before Finish, which is called once.
 */
#include "conversion/animation/animation_file.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "conversion/core/frame_file.h"
#include "conversion/core/little_endian.h"
#include "platform/exceptions.h"

namespace vorlent {

namespace {

constexpr std::uint32_t kHeadBytes = 24;
constexpr std::uint32_t kPaletteOffset = kHeadBytes;
constexpr std::uint32_t kPaletteBytes = 4 * kTablePositions;
// 24 + 4 * 256 = 1048.
constexpr std::uint64_t kFirstDataOffset = kPaletteOffset + kPaletteBytes;
constexpr std::uint32_t kFrameEntryBytes = 12;
constexpr std::uint32_t kCycleEntryBytes = 4;
constexpr std::uint32_t kStoredAsIs = 0x80000000u;
// Data offsets have 31 bits.
constexpr std::uint64_t kDataLimit = 0x7FFFFFFFu;
constexpr std::size_t kMostFrames = 0xFFFF;
constexpr std::size_t kMostCycles = 0xFF;
constexpr std::size_t kMostLookupEntries = 0xFFFF;
// A run stands for at most 256 pixels.
constexpr std::size_t kLongestRun = 256;

// Walks the run-length coding of `count` places, handing `emit` each byte
// it is made of, in order: the one walk both for its length and its bytes.
template <typename Emit>
void CodeRuns(const std::uint8_t* places, std::size_t count, Emit emit) {
    // Five zeros and a 7 become 0, 4, 7. A run of 300 zeros is split: 0, 255 for the first 256,
    // then 0, 43 for the other 44. A lone zero takes two bytes, so the coding can be longer than
    // its input.
    for (std::size_t i = 0; i < count;) {
        if (places[i] != 0) {
            emit(places[i++]);
            continue;
        }
        std::size_t run = 1;
        while (run < kLongestRun && i + run < count && places[i + run] == 0) ++run;
        emit(std::uint8_t{0});
        emit(static_cast<std::uint8_t>(run - 1));
        i += run;
    }
}

// Two 64-bit hashes of different multipliers over the same words.
std::uint64_t Mix(std::uint64_t h, std::uint64_t word, std::uint64_t multiplier) {
    h ^= word;
    h *= multiplier;
    return h ^ (h >> 29);
}

}  // namespace

std::size_t RunLengthBytes(const std::uint8_t* places, std::size_t count) {
    std::size_t bytes = 0;
    CodeRuns(places, count, [&](std::uint8_t) { ++bytes; });
    return bytes;
}

AnimationFileWriter::AnimationFileWriter(ByteSink& output) : output_(output), dataEnd_(kFirstDataOffset) {}

AnimationFileWriter::Digest AnimationFileWriter::DigestOf(const FramePlaces& frame) {
    constexpr std::uint64_t kFirst = 0x9E3779B97F4A7C15u;
    constexpr std::uint64_t kSecond = 0xC2B2AE3D27D4EB4Fu;
    // The casts keep a negative centre within its 16 bits: -1 becomes 0xFFFF instead of spreading
    // ones over the fields above. Since the shape starts both hashes, a 2 x 3 and a 3 x 2 frame
    // with the same bytes differ.
    const std::uint64_t shape = std::uint64_t{frame.width} | std::uint64_t{frame.height} << 16 |
                                std::uint64_t{static_cast<std::uint16_t>(frame.centreX)} << 32 |
                                std::uint64_t{static_cast<std::uint16_t>(frame.centreY)} << 48;
    Digest d{Mix(0x243F6A8885A308D3u, shape, kFirst), Mix(0x13198A2E03707344u, shape, kSecond)};
    const std::uint8_t* bytes = frame.places.data();
    const std::size_t count = frame.places.size();
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        d.first = Mix(d.first, word, kFirst);
        d.second = Mix(d.second, word + i, kSecond);
    }
    std::uint64_t tail = 0;
    for (std::size_t k = 0; i + k < count; ++k) tail |= std::uint64_t{bytes[i + k]} << (8 * k);
    // The count goes in because the tail alone cannot tell missing bytes from zeros: {5} and {5,
    // 0} give the same tail.
    d.first = Mix(d.first, tail ^ count, kFirst);
    d.second = Mix(d.second, tail + count, kSecond);
    return d;
}

void AnimationFileWriter::AddFrame(FramePlaces frame) {
    if (added_ >= kMostFrames) throw ERangeError("a sprite holds at most 65535 frames");
    ++added_;
    if (added_ == 1) {
        // Held back until a second frame comes or the sprite ends.
        firstFrame_ = std::move(frame);
        return;
    }
    // The held frame goes first, so that storedOf_ stays in the order of adding, which the cycles
    // refer to.
    if (added_ == 2) {
        Store(firstFrame_);
        firstFrame_ = FramePlaces{};
    }
    Store(frame);
}

void AnimationFileWriter::Store(const FramePlaces& frame) {
    const Digest digest = DigestOf(frame);
    // A repeated frame costs one entry and no data: adding A, B, A gives storedOf_ 0, 1, 0 with
    // two stored frames.
    if (const auto found = byDigest_.find(digest); found != byDigest_.end()) {
        storedOf_.push_back(found->second);
        return;
    }
    const std::size_t count = frame.places.size();
    const std::size_t coded = RunLengthBytes(frame.places.data(), count);
    // A tie is stored as it is. An empty frame lands here too, with 0 >= 0, and writes nothing.
    const bool asItIs = coded >= count;
    const std::size_t bytes = asItIs ? count : coded;
    // Checked before anything is written or recorded for this frame. Keeping the end below the
    // limit leaves bit 31 of the offset free for kStoredAsIs.
    if (dataEnd_ + bytes > kDataLimit)
        throw ERangeError("the frames need more than 2 GiB, beyond the layout's offsets");

    const auto offset = static_cast<std::uint32_t>(dataEnd_);
    // The first data goes to 1048, leaving room before it for the head and palette.
    output_.Seek(static_cast<std::int64_t>(dataEnd_));
    if (asItIs) {
        if (count > 0) output_.WriteExact(frame.places.data(), count);
    } else {
        std::vector<std::uint8_t> runs;
        runs.reserve(coded);
        CodeRuns(frame.places.data(), count, [&](std::uint8_t byte) { runs.push_back(byte); });
        output_.WriteExact(runs.data(), runs.size());
    }
    dataEnd_ += bytes;

    // Fits 16 bits, as AddFrame lets in at most 65535 frames.
    const auto number = static_cast<std::uint16_t>(stored_.size());
    stored_.push_back(
        StoredFrame{frame.width, frame.height, frame.centreX, frame.centreY, asItIs ? offset | kStoredAsIs : offset});
    byDigest_.emplace(digest, number);
    storedOf_.push_back(number);
}

void AnimationFileWriter::WriteSingleFrameFile(const ColourTable& table) {
    const FrameSize size{firstFrame_.width, firstFrame_.height, false};
    const std::size_t pixels = firstFrame_.places.size();
    IndexStream stream = CreateIndexStream(static_cast<std::int64_t>(pixels));
    stream.Place(0, pixels);
    // The single picture's layout names places by palette index place + 1.
    for (std::size_t i = 0; i < pixels; ++i) stream[i] = static_cast<std::uint8_t>(firstFrame_.places[i] + 1);
    WriteFrameFile(output_, size, table, stream);
}

void AnimationFileWriter::Finish(const CycleList& cycles, const ColourTable& table) {
    // The frame is still held back here and Store has not run, so nothing has been written to
    // output_ yet. A frame without pixels takes the general layout.
    if (added_ == 1 && cycles.size() == 1 && cycles[0] == std::vector<std::uint16_t>{0} && firstFrame_.centreX == 0 &&
        firstFrame_.centreY == 0 && !firstFrame_.places.empty()) {
        WriteSingleFrameFile(table);
        return;
    }
    // With more frames, AddFrame has stored the first one already. This must precede the checks
    // below, which take the number of frames from storedOf_.
    if (added_ == 1) Store(firstFrame_);

    if (cycles.size() > kMostCycles) throw ERangeError("a sprite holds at most 255 cycles");
    std::size_t lookupEntries = 0;
    for (const auto& cycle : cycles) {
        if (cycle.size() > kMostLookupEntries) throw ERangeError("a cycle shows at most 65535 frames");
        lookupEntries += cycle.size();
        for (const std::uint16_t frame : cycle) {
            if (frame >= storedOf_.size()) {
                throw ERangeError("frame " + std::to_string(frame) + " of a cycle is beyond the " +
                                  std::to_string(storedOf_.size()) + " frames");
            }
        }
    }
    // Where a cycle starts in the lookup table is a 16-bit field.
    std::size_t start = 0;
    // It is the start that is limited, not the sum: cycles of 65535 and 10 entries pass, as the
    // second starts at 65535, but a third that is not empty would start at 65545 and is refused.
    for (const auto& cycle : cycles) {
        if (!cycle.empty() && start > kMostLookupEntries) {
            throw ERangeError(
                "the cycles show so many frames together that a cycle would start beyond entry 65535 "
                "of the lookup table");
        }
        start += cycle.size();
    }

    // With data ending at 2000, two stored frames and one cycle of three entries, the lookup table
    // starts at 2000 + 24 + 4 = 2028, and the tail is 28 + 6 = 34 bytes.
    const std::uint64_t entriesOffset = dataEnd_;
    const std::uint64_t lookupOffset = entriesOffset + std::uint64_t{kFrameEntryBytes} * stored_.size() +
                                       std::uint64_t{kCycleEntryBytes} * cycles.size();
    if (lookupOffset + 2 * lookupEntries > 0xFFFFFFFFu) throw ERangeError("the sprite would pass 4 GiB");

    std::vector<std::uint8_t> tail(lookupOffset - entriesOffset + 2 * lookupEntries);
    std::uint8_t* at = tail.data();
    for (const StoredFrame& frame : stored_) {
        Put16(at, frame.width);
        Put16(at + 2, frame.height);
        Put16(at + 4, static_cast<std::uint16_t>(frame.centreX));
        Put16(at + 6, static_cast<std::uint16_t>(frame.centreY));
        Put32(at + 8, frame.data);
        at += kFrameEntryBytes;
    }
    std::size_t first = 0;
    for (const auto& cycle : cycles) {
        Put16(at, static_cast<std::uint32_t>(cycle.size()));
        // An empty cycle shows nothing; one that would start beyond the
        // 16-bit field's reach starts at 0.
        Put16(at + 2, static_cast<std::uint32_t>(first <= kMostLookupEntries ? first : 0));
        at += kCycleEntryBytes;
        first += cycle.size();
    }
    for (const auto& cycle : cycles) {
        for (const std::uint16_t frame : cycle) {
            // Cycles count frames as added, the file counts them as stored; here one becomes the
            // other.
            Put16(at, storedOf_[frame]);
            at += 2;
        }
    }
    output_.Seek(static_cast<std::int64_t>(entriesOffset));
    output_.WriteExact(tail.data(), tail.size());

    // Zeroed, so the fourth byte of each palette entry needs no assignment.
    std::uint8_t head[kHeadBytes + kPaletteBytes] = {};
    std::memcpy(head, kSpriteSignature, 8);
    Put16(head + 8, static_cast<std::uint32_t>(stored_.size()));
    head[10] = static_cast<std::uint8_t>(cycles.size());
    head[11] = 0;  // compressed colour index: place 0, the transparent one
    Put32(head + 12, static_cast<std::uint32_t>(entriesOffset));
    Put32(head + 16, kPaletteOffset);
    Put32(head + 20, static_cast<std::uint32_t>(lookupOffset));
    const auto& positions = table.Positions();
    for (std::size_t p = 0; p < positions.size(); ++p) {
        std::uint8_t* entry = head + kPaletteOffset + 4 * p;
        entry[0] = positions[p].blue;
        entry[1] = positions[p].green;
        entry[2] = positions[p].red;
    }
    // Comes last, as the counts and offsets in it depend on all that was stored.
    output_.Seek(0);
    output_.WriteExact(head, sizeof head);
}

}  // namespace vorlent
