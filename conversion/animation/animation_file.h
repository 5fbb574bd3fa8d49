// Writes a sprite file of several frames and cycles in the BAM V1 layout,
// frame by frame as they are converted, so that only one frame is held.
//
// Layout (little-endian), each part at its own offset:
//   0     head, 24 bytes: "BAM V1  ", frame count, cycle count, compressed
//         colour index 0, then the offsets of the frame entries, of the
//         palette (24) and of the frame lookup table
//   24    palette, 256 x (blue, green, red, 0): entry p is place p of the
//         colour table, so a frame byte is its pixel's place, and place 0,
//         pure green, is the transparent one and the compressed index
//   1048  frame data, frame after frame, top row first: run-length coded
//         (a 0 followed by a count c stands for c + 1 pixels of place 0)
//         where that is shorter, stored as it is where not
//   then  frame entries (12 bytes each: width, height, centre x and y, data
//         offset with bit 31 set for data stored as it is), straight after
//         them the cycle entries (4 bytes each: how many lookup entries,
//         the first), then the frame lookup table (16 bits each)
//
// The entries follow the data because a frame whose pixels and centre repeat
// an earlier frame's is stored once and shown through the lookup table: how
// many entries there are is known only after the last frame.
//
// A sprite of one frame at centre 0/0 that one cycle shows once keeps the
// layout every single picture is converted to (frame_file.h), byte for byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "conversion/core/colour_table.h"
#include "platform/byte_sink.h"

namespace vorlent {

// One frame as the writer takes it: its places (palette indices of the
// file), top row first, left to right.
struct FramePlaces {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::int16_t centreX = 0;
    std::int16_t centreY = 0;
    std::vector<std::uint8_t> places;
};

// The cycles, each the numbers of the frames it shows in the order they
// were added.
using CycleList = std::vector<std::vector<std::uint16_t>>;

// How many bytes the run-length coding of `count` places takes.
std::size_t RunLengthBytes(const std::uint8_t* places, std::size_t count);

class AnimationFileWriter {
public:
    // `output` starts empty.
    explicit AnimationFileWriter(ByteSink& output);

    // Adds the next frame. A sprite holds at most 65535 frames, and its
    // frame data must end below 2 GiB: beyond either, ERangeError.
    void AddFrame(FramePlaces frame);

    // Writes what follows the frames and the head: `cycles` name frames by
    // the order they were added. The colour table's places become the
    // palette. ERangeError for cycles the layout cannot hold (more than 255,
    // one of more than 65535 entries, a lookup table of more than 65535
    // entries, a frame number beyond the frames added).
    void Finish(const CycleList& cycles, const ColourTable& table);

private:
    struct StoredFrame {
        std::uint16_t width;
        std::uint16_t height;
        std::int16_t centreX;
        std::int16_t centreY;
        std::uint32_t data;  // offset, with bit 31 set for data stored as it is
    };

    void WriteSingleFrameFile(const ColourTable& table);

    ByteSink& output_;
    std::uint64_t dataEnd_;
    std::vector<StoredFrame> stored_;
    // For each frame added, the stored frame that shows it.
    std::vector<std::uint16_t> storedOf_;
    // Stored frames by a digest of 128 bits of their size, centre and
    // places: two frames that differ meet by chance once in 2^64 pairs or
    // more seldom, while keeping every frame's bytes to compare them would
    // hold the whole animation.
    struct Digest {
        std::uint64_t first;
        std::uint64_t second;
        friend bool operator==(const Digest& a, const Digest& b) { return a.first == b.first && a.second == b.second; }
    };
    struct DigestHash {
        std::size_t operator()(const Digest& d) const { return static_cast<std::size_t>(d.first); }
    };
    static Digest DigestOf(const FramePlaces& frame);
    void Store(const FramePlaces& frame);

    std::unordered_map<Digest, std::uint16_t, DigestHash> byDigest_;
    // The first frame, held back while it is the only one: a sprite of it
    // alone may yet be written in the single picture's layout.
    FramePlaces firstFrame_;
    std::size_t added_ = 0;
};

}  // namespace vorlent
