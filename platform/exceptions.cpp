#include "platform/exceptions.h"

namespace vorlent {

std::string InOutErrorMessage(int code) {
    switch (code) {
        case io_code::kFileNotFound: return "Datei nicht gefunden";
        case io_code::kPathNotFound: return "Ungültiger Dateiname";
        case io_code::kTooManyOpenFiles: return "Zu viele geöffnete Dateien";
        case io_code::kAccessDenied: return "Dateizugriff verweigert";
        case io_code::kReadBeyondEnd: return "Versuch hinter dem Dateiende zu lesen";
        case io_code::kShortWrite: return "Zu wenig Speicherplatz";
        case io_code::kSourceChanged: return "Die Quelldatei wurde beim Lesen geändert";
        case io_code::kOutputInUse: return "Die Ausgabedatei wird gerade von einem anderen Programm benutzt";
        default: return "E/A-Fehler " + std::to_string(code);
    }
}

EInOutError::EInOutError(int code) : Exception(InOutErrorMessage(code)), code_(code) {}

ERangeError::ERangeError() : Exception("Fehler bei Bereichsprüfung") {}

EOutOfMemory::EOutOfMemory() : Exception("Zu wenig Arbeitsspeicher") {}

EInvalidBitmap::EInvalidBitmap() : Exception("Keine unkomprimierte 24-Bit-Bitmap") {}

std::string UnreadableImageMessage(ImageProblem problem) {
    switch (problem) {
        case ImageProblem::kUnknownFormat: return "Weder PNG-Bild noch Bitmap";
        case ImageProblem::kUnsupportedBitmap: return "Keine unkomprimierte Bitmap mit 1, 4, 8, 16, 24 oder 32 Bit";
        case ImageProblem::kDamagedBitmap: return "Beschädigte Bitmap";
        case ImageProblem::kDamagedPng: return "Beschädigtes PNG-Bild";
        case ImageProblem::kInterlacedTooLarge: return "PNG-Bild mit Zeilensprung zu groß";
        case ImageProblem::kNotASprite: return "Keine Sprite-Datei im Format BAM V1";
        case ImageProblem::kDamagedSprite: return "Beschädigte Sprite-Datei";
    }
    return "Unlesbares Bild";
}

EUnreadableImage::EUnreadableImage(ImageProblem problem)
    : Exception(UnreadableImageMessage(problem)), problem_(problem) {}

std::string ColourReductionMessage(ReductionProblem problem, int code) {
    switch (problem) {
        case ReductionProblem::kTooLarge: return "Bild zu groß für die Farbreduktion";
        case ReductionProblem::kLibraryFailed: return "Farbreduktion fehlgeschlagen, Fehler " + std::to_string(code);
    }
    return "Farbreduktion fehlgeschlagen";
}

EColourReduction::EColourReduction(ReductionProblem problem, int code)
    : Exception(ColourReductionMessage(problem, code)), problem_(problem), code_(code) {}

std::string MessageForDisplay(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + ".";
    }
    return message;
}

}  // namespace vorlent
