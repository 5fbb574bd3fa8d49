// A source file a conversion must refuse, with its exact message: the shape
// of every table of broken files. Each table builds its rows from its own
// small fixtures; one test (refused_bitmap_test.cpp) gives them all to their
// conversion and checks what each leaves behind.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/bitmap_builder.h"

namespace vorlent::test {

// The conversion a broken file is given to: ConvertBitmapFile, which takes
// only uncompressed 24-bit bitmaps, or ConvertImageFile, which takes every
// format.
enum class Converter { kBitmap, kImage };

constexpr int kNoCode = 0;    // the failure is no file error
constexpr int kAnyCode = -1;  // the row is about the message only

struct Refusal {
    std::string name;
    Bytes file;
    std::string message;
    int code = kAnyCode;  // the EInOutError code, or kNoCode
    Converter converter = Converter::kImage;
};

inline void PrintTo(const Refusal& value, std::ostream* os) {
    *os << value.name;
}

// The PNG images and bitmaps of every depth that ConvertImageFile refuses
// (image_decoding_test.cpp).
std::vector<Refusal> ImageRefusals();

}  // namespace vorlent::test
