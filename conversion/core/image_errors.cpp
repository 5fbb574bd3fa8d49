/*
 * Turns each picture failure into an exception carrying a German text, an English text and a
 * cause. Where a class has a problem value, its constructor hands that value to a lookup function,
 * passes the chosen text to the Exception base and keeps the value for the caller to query. The
 * other two classes have one fixed text each. No state is shared, so the functions can be called
 * in any order.
 */
#include "conversion/core/image_errors.h"

namespace vorlent {

EInvalidBitmap::EInvalidBitmap()
    : Exception(MessageText{"Keine unkomprimierte 24-Bit-Bitmap", "not an uncompressed 24-bit bitmap",
                            "not an uncompressed 24-bit bitmap"},
                std::string()) {}

// Where the cause says all the English message would, the two are one
// text, and the converter prints it once.
MessageText UnreadableImageText(ImageProblem problem) {
    const auto same = [](const char* shown, const char* english) { return MessageText{shown, english, english}; };
    // There is no default label, so a compiler that checks enum switches can point out a newly
    // added problem that has no text.
    switch (problem) {
        case ImageProblem::kUnknownFormat:
            return same("Weder PNG-, JPEG-, GIF- noch TGA-Bild noch Bitmap",
                        "not a picture this program reads: PNG, JPEG, GIF, TGA or BMP");
        case ImageProblem::kUnsupportedBitmap:
            return same("Nicht unterstützte Art von Bitmap", "a kind of bitmap this program does not read");
        case ImageProblem::kDamagedBitmap:
            return {"Beschädigte Bitmap", "damaged bitmap", "fields that contradict each other"};
        case ImageProblem::kDamagedPng: return same("Beschädigtes PNG-Bild", "damaged PNG data");
        case ImageProblem::kDamagedGif: return same("Beschädigtes GIF-Bild", "damaged GIF data");
        case ImageProblem::kDamagedTga: return same("Beschädigtes TGA-Bild", "damaged TGA data");
        case ImageProblem::kDamagedJpeg: return same("Beschädigtes JPEG-Bild", "damaged JPEG data");
        case ImageProblem::kInterlacedTooLarge:
            return {"PNG-Bild mit Zeilensprung zu groß", "interlaced PNG image too large",
                    "an interlaced PNG image of more than 16777216 pixels"};
        case ImageProblem::kNotASprite: return same("Keine Sprite-Datei im Format BAM V1", "not a BAM V1 sprite file");
        case ImageProblem::kDamagedSprite:
            return {"Beschädigte Sprite-Datei", "damaged sprite file",
                    "an offset, count or run beyond the file or the frame"};
        // Both numbers repeat the constants of pixel_budget.h by hand and must change with them.
        // For example, a file of 70000 bytes may make 17920000 pixels; one more rounds up to 70001
        // bytes and is refused.
        case ImageProblem::kTooManyPixels:
            return {"Zu viele Bildpunkte für eine so kleine Datei", "too many pixels for so small a file",
                    "it would make more than 256 pixels for each of its bytes (and more than 4096 x 4096)"};
        // The cause says that nothing was written, so this problem fits only where it is raised
        // before any output.
        case ImageProblem::kNoPixels:
            return {"Die Sprite-Datei hat kein Bild mit Bildpunkten", "the sprite file has no frame with pixels",
                    "no frame has pixels; nothing written"};
    }
    // Reached only by a value outside the enumeration, such as a cast integer.
    return {"Unlesbares Bild", "unreadable picture", "unknown problem"};
}

// The text is chosen from the parameter, because the base is built before problem_ has its value.
EUnreadableImage::EUnreadableImage(ImageProblem problem, const std::string& cause)
    : Exception(UnreadableImageText(problem), cause), problem_(problem) {}

// Declared [[noreturn]], so every path must throw: returning would be undefined behaviour.
void RaiseDamaged(ImageProblem problem, const std::string& cause) {
    throw EUnreadableImage(problem, cause);
}

MessageText ColourReductionText(ReductionProblem problem, int code) {
    switch (problem) {
        // The code does not appear in this text, though Code() still returns it.
        case ReductionProblem::kTooLarge:
            return {"Bild zu groß für die Farbreduktion", "picture too large for the colour reduction",
                    "more than 536870911 pixels, the most the reduction takes"};
        case ReductionProblem::kLibraryFailed:
            return {"Farbreduktion fehlgeschlagen, Fehler " + std::to_string(code),
                    "colour reduction failed, error " + std::to_string(code),
                    "the library that chooses the colours refused the picture"};
    }
    return {"Farbreduktion fehlgeschlagen", "colour reduction failed", "unknown problem"};
}

EColourReduction::EColourReduction(ReductionProblem problem, int code)
    : Exception(ColourReductionText(problem, code), std::string()), problem_(problem), code_(code) {}

// WriteTo can raise this after earlier blocks have reached the output, so a partial frame may be
// left there.
EColoursBeyondTable::EColoursBeyondTable()
    : Exception(
          MessageText{"Mehr Farben als Plätze in der Farbtabelle", "more colours than the colour table has places for",
                      "more colours than the colour table has places for"},
          std::string()) {}

}  // namespace vorlent
