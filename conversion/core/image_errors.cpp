#include "conversion/core/image_errors.h"

namespace vorlent {

EInvalidBitmap::EInvalidBitmap()
    : Exception("Keine unkomprimierte 24-Bit-Bitmap", "not an uncompressed 24-bit bitmap") {}

MessageText UnreadableImageText(ImageProblem problem) {
    switch (problem) {
        case ImageProblem::kUnknownFormat:
            return {"Weder PNG-, JPEG-, GIF- noch TGA-Bild noch Bitmap",
                    "not a picture this program reads: PNG, JPEG, GIF, TGA or BMP"};
        case ImageProblem::kUnsupportedBitmap:
            return {"Nicht unterstützte Art von Bitmap", "a kind of bitmap this program does not read"};
        case ImageProblem::kDamagedBitmap: return {"Beschädigte Bitmap", "fields that contradict each other"};
        case ImageProblem::kDamagedPng: return {"Beschädigtes PNG-Bild", "damaged PNG data"};
        case ImageProblem::kDamagedGif: return {"Beschädigtes GIF-Bild", "damaged GIF data"};
        case ImageProblem::kDamagedTga: return {"Beschädigtes TGA-Bild", "damaged TGA data"};
        case ImageProblem::kDamagedJpeg: return {"Beschädigtes JPEG-Bild", "damaged JPEG data"};
        case ImageProblem::kInterlacedTooLarge:
            return {"PNG-Bild mit Zeilensprung zu groß", "an interlaced PNG image of more than 16777216 pixels"};
        case ImageProblem::kNotASprite: return {"Keine Sprite-Datei im Format BAM V1", "not a BAM V1 sprite file"};
        case ImageProblem::kDamagedSprite:
            return {"Beschädigte Sprite-Datei", "an offset, count or run beyond the file or the frame"};
        case ImageProblem::kTooManyPixels:
            return {"Zu viele Bildpunkte für eine so kleine Datei",
                    "it would make more than 256 pixels for each of its bytes (and more than 4096 x 4096)"};
        case ImageProblem::kNoPixels:
            return {"Die Sprite-Datei hat kein Bild mit Bildpunkten", "no frame has pixels; nothing written"};
    }
    return {"Unlesbares Bild", "unknown problem"};
}

EUnreadableImage::EUnreadableImage(ImageProblem problem, const std::string& cause)
    : Exception(UnreadableImageText(problem).shown, cause.empty() ? UnreadableImageText(problem).cause : cause),
      problem_(problem) {}

void RaiseDamaged(ImageProblem problem, const std::string& cause) {
    throw EUnreadableImage(problem, cause);
}

MessageText ColourReductionText(ReductionProblem problem, int code) {
    switch (problem) {
        case ReductionProblem::kTooLarge:
            return {"Bild zu groß für die Farbreduktion", "more than 536870911 pixels, the most the reduction takes"};
        case ReductionProblem::kLibraryFailed:
            return {"Farbreduktion fehlgeschlagen, Fehler " + std::to_string(code),
                    "the library that chooses the colours refused the picture"};
    }
    return {"Farbreduktion fehlgeschlagen", "unknown problem"};
}

EColourReduction::EColourReduction(ReductionProblem problem, int code)
    : Exception(ColourReductionText(problem, code).shown, ColourReductionText(problem, code).cause),
      problem_(problem),
      code_(code) {}

EColoursBeyondTable::EColoursBeyondTable()
    : Exception("Mehr Farben als Plätze in der Farbtabelle", "more colours than the colour table has places for") {}

}  // namespace vorlent
