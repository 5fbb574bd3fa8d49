// Reads a TGA image (Truevision's Targa) a block of rows at a time, for the
// command-line converter: colour-mapped (image type 1), true-colour (2) and
// grey (3) pictures, each also run-length coded (9, 10, 11).
//
// Accepted: 8-bit indices into a colour map of 15-, 16-, 24- or 32-bit
// entries that starts at any first index; true colour of 15 and 16 bits
// (5-5-5), 24 and 32 bits; grey of 8 bits, and of 16 (grey, then alpha).
// Rows bottom-up (the usual) or top-down (descriptor bit 5), each left to
// right or right to left (bit 4, mirrored here). The image ID is skipped,
// and a colour map in a true-colour picture too; whatever follows the pixel
// data (the extension area and footer of TGA 2.0) is never read.
//
// A 5-bit channel becomes v * 255 / 31, rounded down, as Pillow gives it.
// Alpha: the fourth byte of a 32-bit pixel or map entry and the second byte
// of a 16-bit grey pixel, whatever the descriptor's alpha bits say (a
// common writer leaves them 0 over real alpha, and Pillow reads the byte
// all the same); the top bit of a 16-bit pixel or map entry only where the
// descriptor says 1 alpha bit, for elsewhere it is often left 0 in opaque
// pictures. Pixels with alpha are decided by the caller's AlphaRule.
//
// A run-length packet may cross the end of a row, as the format allows: it
// goes on in the next. Memory follows the width, never the area: rows are
// decoded a block at a time, and the coded data is read ahead only as far
// as the pixels still to come must take at the least, so nothing past a
// picture's data is read, and whatever follows it is never taken for part
// of it. Every row handed out was made from data read: a packet makes at
// most 128 pixels from two bytes, within the pixel budget (pixel_budget.h),
// and a header that claims more pixels than the file holds ends in its
// data.
//
// TGA has no signature: a file is taken for one only by a header whose
// every field is one this reader takes (TgaHeaderFault). Every fault is
// refused as EUnreadableImage (kDamagedTga) with its cause: a header this
// reader does not take, a colour map, ID or pixel data cut short, and an
// index outside the colour map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "conversion/core/alpha_rule.h"
#include "conversion/core/image_errors.h"
#include "conversion/core/pixel_rows.h"
#include "platform/byte_source.h"

namespace vorlent {

constexpr std::size_t kTgaHeaderSize = 18;

// Why the first 18 bytes of a file are no header of a picture this reader
// takes, in English; empty when they are one: a colour-map type of 0 or 1
// that agrees with the image type (a map for indices, none for grey, either
// for true colour), an image type and depth named above, map entries of
// 15, 16, 24 or 32 bits and at least one of them where there is a map and
// no map fields where there is none, a width and height of at least 1, no
// more alpha bits than the pixel (or map entry) has beside its colour, and
// descriptor bits 6 and 7 (interleaving, which no writer uses) clear.
std::string TgaHeaderFault(const std::uint8_t* header);

// Reads the image from the start of `source` and hands out its rows in the
// order the file stores them (FrameSize says which). Header faults raise
// here; a pixel's fault, and data that ends early, from the NextRows that
// reaches it. Pixels with alpha are decided by `alpha`. `source` must
// outlive the rows.
std::unique_ptr<PixelRows> OpenTga(ByteSource& source, const AlphaRule& alpha);

}  // namespace vorlent
