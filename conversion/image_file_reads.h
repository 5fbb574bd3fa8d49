// An image file read more than once, as the streamed reduction reads it
// (reduce/streamed_reduction.h): each read opens the file afresh, and a
// file that is not the one first read, or was written since, is refused
// as a source that changed while it was read (io_code::kSourceChanged).
#pragma once

#include <memory>
#include <string>

#include "conversion/core/alpha_rule.h"
#include "conversion/core/pixel_rows.h"
#include "platform/raw_file.h"

namespace vorlent {

class ImageFileReads {
public:
    // `first` is the file at `path`, just opened by RawFile::OpenForReading.
    ImageFileReads(std::string path, RawFile first, const AlphaRule& alpha);

    // The rows of the next read. The rows of the read before must have
    // been let go: they read from the file this one replaces.
    std::unique_ptr<PixelRows> Open();
    // The file of the latest read, for the output funnel's checks.
    RawFile& File() { return file_; }

private:
    std::string path_;
    RawFile file_;
    AlphaRule alpha_;
    bool opened_ = false;
};

}  // namespace vorlent
