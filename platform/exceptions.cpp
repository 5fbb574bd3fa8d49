/*
 * Gives file-error codes their texts and builds the exceptions that carry them. EInOutError passes
 * its code through InOutErrorText and hands the result to Exception, which takes the table's cause
 * only when the thrower gave none. The range and memory errors bring fixed messages instead of a
 * code. MessageForDisplay works apart from these, on a finished message.
 */
#include "platform/exceptions.h"

#include <cstring>

#include "platform/errno_codes.h"

namespace vorlent {

namespace {

// The file layer's own failures sit above the POSIX error numbers that
// travel with kUnmappedErrnoBit set.
constexpr int kOwnCodes = 0x20010000;

}  // namespace

// Where the cause says all the English message would, the two are one
// text, and the converter prints it once.
MessageText InOutErrorText(int code) {
    // Fills the English message and the cause from one argument, so the two stay equal to the
    // letter.
    const auto same = [](const char* shown, const char* english) { return MessageText{shown, english, english}; };
    switch (code) {
        // Codes in this first switch have a German message of their own and return at once; the
        // rest fall through to a message that only carries the number.
        case io_code::kFileNotFound: return same("Datei nicht gefunden", "no such file");
        case io_code::kPathNotFound: return same("Ungültiger Dateiname", "a folder on the path does not exist");
        case io_code::kTooManyOpenFiles:
            return same("Zu viele geöffnete Dateien", "the system has no file handle left");
        case io_code::kAccessDenied: return same("Dateizugriff verweigert", "permission denied");
        // Not "access denied": no permission the user could change would
        // let the file be written.
        case io_code::kWriteProtected: return same("Schreibgeschützter Datenträger", "the file system is read-only");
        case io_code::kReadBeyondEnd: return same("Versuch hinter dem Dateiende zu lesen", "the file is cut off");
        case io_code::kShortWrite:
            // Here the message names the likely reason and the cause what was actually seen, so
            // the two texts differ and both are kept.
            return {"Zu wenig Speicherplatz", "not enough space on the disk",
                    "the disk took fewer bytes than were written"};
        case io_code::kSourceChanged:
            return same("Die Quelldatei wurde beim Lesen geändert",
                        "another program changed the source while it was read");
        case io_code::kOutputInUse:
            return same("Die Ausgabedatei wird gerade von einem anderen Programm benutzt",
                        "another program holds the output open");
        case io_code::kIsAFolder:
            return {"Ein Ordner, keine Datei", "a folder, not a file",
                    "a folder is converted by naming its files, such as folder/*.png"};
        case io_code::kWrittenThisRun:
            return same("Die Ausgabedatei wurde schon aus einer anderen Quelle geschrieben",
                        "an earlier source of this run wrote the same output");
        case io_code::kOutputExists:
            return {"Die Ausgabedatei gibt es schon", "the output file exists already",
                    "it is not an older output of this program and stays as it is; --force replaces it, -o or -d "
                    "writes elsewhere"};
        case io_code::kNoMatch: return same("Keine Datei passt zum Muster", "no file matches this pattern");
        case io_code::kOutputIsSource:
            return {"Die Ausgabedatei ist eine Quelle dieses Laufs", "the output is a source of this run",
                    "another source of this run is that file"};
        default: break;
    }
    // From here on only the cause explains the failure: code 112 shows "E/A-Fehler 112" and
    // "input/output error 112", with the cause "the disk is full".
    const std::string shown = "E/A-Fehler " + std::to_string(code);
    const std::string english = "input/output error " + std::to_string(code);
    switch (code) {
        case io_code::kNotEnoughMemory: return {shown, english, "not enough memory"};
        case io_code::kSharingViolation: return {shown, english, "the file is in use by another program"};
        case io_code::kDiskFull: return {shown, english, "the disk is full"};
        case io_code::kNegativeSeek: return {shown, english, "a position before the file's start"};
        case io_code::kNotSupported: return {shown, english, "not supported by the file system"};
        case io_code::kDeviceMissing: return {shown, english, "no such device"};
        case io_code::kFileExists: return {shown, english, "the file exists"};
        case io_code::kInvalidParameter: return {shown, english, "invalid argument"};
        case io_code::kSeekOnDevice: return {shown, english, "not a file that can be read at any position"};
        case io_code::kFolderNotEmpty: return {shown, english, "the folder is not empty"};
        case io_code::kBusy: return {shown, english, "the file or device is busy"};
        case io_code::kNameTooLong: return {shown, english, "the name is too long"};
        case io_code::kFileTooLarge: return {shown, english, "the file is too large"};
        case io_code::kDeviceIoError: return {shown, english, "input/output error of the device"};
        case io_code::kCannotResolveName: return {shown, english, "too many levels of symbolic links"};
        case io_code::kNotSameDevice: return {shown, english, "not on the same device"};
        default: break;
    }
    // The file layer's own codes have bit 29 set too, so the upper bound is needed: 0x20000047
    // goes to strerror as 71, while an own code without an entry above would otherwise arrive
    // there as 65537 or more.
    if ((code & kUnmappedErrnoBit) != 0 && code < kOwnCodes) {
        return {shown, english, std::strerror(code & ~kUnmappedErrnoBit)};
    }
    // Last resort for any code without an entry: 6, for example, gives the cause "system error 6".
    return {shown, english, "system error " + std::to_string(code)};
}

// The code is kept as it came, so a handler can still tell failures apart whose texts look alike.
EInOutError::EInOutError(int code, const std::string& cause) : Exception(InOutErrorText(code), cause), code_(code) {}

// The table cause is empty here, so Cause() is exactly the argument: the header's default text, or
// nothing if an empty string is passed.
ERangeError::ERangeError(const std::string& cause)
    : Exception(MessageText{"Fehler bei Bereichsprüfung", "a value out of range", ""}, cause) {}

EOutOfMemory::EOutOfMemory(const std::string& cause)
    : Exception(MessageText{"Zu wenig Arbeitsspeicher", "not enough memory", ""}, cause) {}

// The emptiness test must come first, as back() needs at least one character. The cast matters
// where char is signed: the last byte of a UTF-8 letter would be negative there, compare below "."
// and get no full stop. A message ending in "n" gains one; one ending in "." or ")" is returned as
// it is.
std::string MessageForDisplay(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + ".";
    }
    return message;
}

}  // namespace vorlent
