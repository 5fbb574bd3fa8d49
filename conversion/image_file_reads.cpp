#include "conversion/image_file_reads.h"

#include <utility>

#include "conversion/readers/reader_choice.h"
#include "platform/file_system.h"

namespace vorlent {

ImageFileReads::ImageFileReads(std::string path, RawFile first, const AlphaRule& alpha)
    : path_(std::move(path)), file_(std::move(first)), alpha_(alpha) {}

std::unique_ptr<PixelRows> ImageFileReads::Open() {
    if (opened_) {
        // What the read before found holds for this one only if the file
        // stayed the same through it and until now.
        CheckUnchangedSinceOpened(file_);
        RawFile again = RawFile::OpenForReading(path_);
        CheckReopenedUnchanged(file_, again);
        file_ = std::move(again);
    }
    opened_ = true;
    file_.Seek(0);
    return OpenImage(file_, alpha_);
}

}  // namespace vorlent
