// The failures that are about pictures: a source the readers refuse, and a
// picture the colour reduction cannot take. Each carries the window's
// German text and its cause in English, like every failure; the tables
// from problem to message live here, in the core every room raises them from.
#pragma once

#include <string>

#include "platform/exceptions.h"

namespace vorlent {

// The source is a bitmap of another kind than uncompressed 24 bits per pixel.
class EInvalidBitmap : public Exception {
public:
    EInvalidBitmap();
};

// What is wrong with a source that the command-line converter, which reads
// more than 24-bit bitmaps, cannot read. The message and the cause are
// chosen from the problem by UnreadableImageText; `cause` replaces the
// table's where the reader knows exactly what is wrong.
enum class ImageProblem {
    kUnknownFormat,       // neither a PNG, JPEG, GIF or TGA image nor a bitmap
    kUnsupportedBitmap,   // a bitmap of another depth or compression, or an old header
    kDamagedBitmap,       // fields that contradict each other
    kDamagedPng,          // a broken signature, header, chunk or image data
    kInterlacedTooLarge,  // an interlaced PNG image beyond the pixels it may have
    kDamagedGif,          // a broken signature, screen, record or image data of a GIF
    kDamagedTga,          // a TGA header, colour map or pixel data cut short or contradicting itself
    kDamagedJpeg,         // markers, tables or coded data of a JPEG that libjpeg refuses or finds corrupt
    kNotASprite,          // not a sprite file of the BAM V1 layout
    kDamagedSprite,       // offsets, counts or frame data that break the layout
    kTooManyPixels,       // more pixels than a file of its size may make (pixel_budget.h)
    kNoPixels,            // a sprite without a frame that has pixels, which has no picture
};

class EUnreadableImage : public Exception {
public:
    explicit EUnreadableImage(ImageProblem problem, const std::string& cause = std::string());
    ImageProblem Problem() const { return problem_; }

private:
    ImageProblem problem_;
};

// The one table from image problem to message.
MessageText UnreadableImageText(ImageProblem problem);

// Raises EUnreadableImage for `problem`, with `cause` in place of the
// table's when it is given: how every reader says that its source is
// broken.
[[noreturn]] void RaiseDamaged(ImageProblem problem, const std::string& cause = {});

// Why a picture could not be reduced to the colours the table holds. The
// message is chosen from the problem and the quantizing library's own code
// by ColourReductionText.
enum class ReductionProblem {
    kTooLarge,       // more pixels than the quantizing library takes
    kLibraryFailed,  // the library answered with an error code
};

class EColourReduction : public Exception {
public:
    EColourReduction(ReductionProblem problem, int code);
    ReductionProblem Problem() const { return problem_; }
    int Code() const { return code_; }

private:
    ReductionProblem problem_;
    int code_;
};

// The one table from reduction problem to message (UTF-8) and cause.
MessageText ColourReductionText(ReductionProblem problem, int code);

// A conversion that keeps colours exactly only while they fit met one the
// full table has no place for (UnplacedColourRule::kGiveUp): its caller
// reduces the picture. It reaches the user only if a caller forgot to.
class EColoursBeyondTable : public Exception {
public:
    EColoursBeyondTable();
};

}  // namespace vorlent
