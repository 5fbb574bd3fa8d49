// Writes one converted image as a BAM V1 sprite file: one frame, one cycle
// that shows it, the colour table as palette, one byte per pixel.
//
// Layout (little-endian):
//   0  header, 24 bytes: "BAM V1  ", 1 frame, 1 cycle, compressed colour
//      index 0, frame entries at 24, palette at 36, frame lookup at 1060
//   24 frame entry, 12 bytes: width, height, centre 0/0, data at 1064 with
//      bit 31 clear
//   36 cycle entry, 4 bytes: 1 frame index, starting at lookup index 0
//   40 colour table, 256 x (blue, green, red, 0)
//   1064 frame data: width x height bytes, top row first, left to right
//
// The frame bytes are written block by block as the rows are read, each at
// its place (a bottom-up bitmap's from the back of the frame towards the
// front), and the head last: the colour table is complete only once every
// pixel has been seen.
//
// The palette offset 36 makes a reader's palette start at the cycle entry,
// so its entry v is place v - 1, which is exactly the palette index each
// pixel carries. The lookup offset 1060 points into place 255, which
// stays black, so the reader's frame index is 0. Frame bytes are never 0,
// so the run-length decoding for colour index 0 passes them through.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/core/colour_table.h"
#include "conversion/core/frame_size.h"
#include "platform/byte_sink.h"

namespace vorlent {

constexpr std::uint32_t kFrameDataOffset = 1064;

// The first bytes of every sprite file of the layout.
constexpr char kSpriteSignature[] = "BAM V1  ";

// How many rows WriteFrameFile should be given at a time (the whole frame,
// if it is smaller): enough for at least a row block of frame bytes
// (kRowBlockBytes, pixel_rows.h). Large enough that writes are few, small
// enough that the rows stay in the processor's cache while they are turned
// over and written, and that few fresh pages are touched, which is dear
// where the system runs in a virtual machine (14 microseconds a page has
// been measured).
std::size_t RowsPerWrite(const FrameSize& size);

// Writes the frame bytes of the whole rows `stream` holds (numbered in file
// order) to their place in `output`, which starts empty. Their palette indices become
// frame bytes in the stream itself: a slot of 0 (no place) is written as 1, and a
// bottom-up block has its rows turned over. When the block ends with the
// bitmap's last row, the table holds every colour, and the head is written
// too. Given every block in file order, it writes the whole file.
void WriteFrameFile(ByteSink& output, const FrameSize& size, const ColourTable& table, IndexStream& stream);

}  // namespace vorlent
