#include "conversion/image_file_conversion.h"

#include "conversion/image_decoder.h"
#include "platform/raw_file.h"

namespace vorlent {

ConversionSummary ConvertImageFile(const std::string& sourcePath, const std::string& outputPath) {
    RawFile source = RawFile::OpenForReading(sourcePath);
    const std::unique_ptr<PixelRows> rows = OpenImage(source);
    return ConvertToFile(*rows, source, outputPath);
}

}  // namespace vorlent
