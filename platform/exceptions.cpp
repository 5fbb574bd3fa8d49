#include "platform/exceptions.h"

#include <cstring>

#include "platform/errno_codes.h"

namespace vorlent {

namespace {

// The file layer's own failures sit above the POSIX error numbers that
// travel with kUnmappedErrnoBit set.
constexpr int kOwnCodes = 0x20010000;

}  // namespace

MessageText InOutErrorText(int code) {
    switch (code) {
        case io_code::kFileNotFound: return {"Datei nicht gefunden", "no such file"};
        case io_code::kPathNotFound: return {"Ungültiger Dateiname", "a folder on the path does not exist"};
        case io_code::kTooManyOpenFiles: return {"Zu viele geöffnete Dateien", "the system has no file handle left"};
        case io_code::kAccessDenied: return {"Dateizugriff verweigert", "permission denied"};
        // Not "access denied": no permission the user could change would
        // let the file be written.
        case io_code::kWriteProtected: return {"Schreibgeschützter Datenträger", "the file system is read-only"};
        case io_code::kReadBeyondEnd: return {"Versuch hinter dem Dateiende zu lesen", "the file is cut off"};
        case io_code::kShortWrite: return {"Zu wenig Speicherplatz", "the disk took fewer bytes than were written"};
        case io_code::kSourceChanged:
            return {"Die Quelldatei wurde beim Lesen geändert", "another program changed the source while it was read"};
        case io_code::kOutputInUse:
            return {"Die Ausgabedatei wird gerade von einem anderen Programm benutzt",
                    "another program holds the output open"};
        case io_code::kIsAFolder:
            return {"Ein Ordner, keine Datei", "a folder is converted by naming its files, such as folder/*.png"};
        case io_code::kWrittenThisRun:
            return {"Die Ausgabedatei wurde schon aus einer anderen Quelle geschrieben",
                    "an earlier source of this run wrote the same output"};
        case io_code::kOutputExists:
            return {"Die Ausgabedatei gibt es schon",
                    "it is not an older output of this program and stays as it is; --force replaces it, -o or -d "
                    "writes elsewhere"};
        case io_code::kOutputIsSource:
            return {"Die Ausgabedatei ist eine Quelle dieses Laufs", "another source of this run is that file"};
        default: break;
    }
    const std::string shown = "E/A-Fehler " + std::to_string(code);
    switch (code) {
        case io_code::kNotEnoughMemory: return {shown, "not enough memory"};
        case io_code::kSharingViolation: return {shown, "the file is in use by another program"};
        case io_code::kDiskFull: return {shown, "the disk is full"};
        case io_code::kNegativeSeek: return {shown, "a position before the file's start"};
        case io_code::kNotSupported: return {shown, "not supported by the file system"};
        case io_code::kDeviceMissing: return {shown, "no such device"};
        case io_code::kFileExists: return {shown, "the file exists"};
        case io_code::kInvalidParameter: return {shown, "invalid argument"};
        case io_code::kSeekOnDevice: return {shown, "not a file that can be read at any position"};
        case io_code::kFolderNotEmpty: return {shown, "the folder is not empty"};
        case io_code::kBusy: return {shown, "the file or device is busy"};
        case io_code::kNameTooLong: return {shown, "the name is too long"};
        case io_code::kFileTooLarge: return {shown, "the file is too large"};
        case io_code::kDeviceIoError: return {shown, "input/output error of the device"};
        case io_code::kCannotResolveName: return {shown, "too many levels of symbolic links"};
        case io_code::kNotSameDevice: return {shown, "not on the same device"};
        default: break;
    }
    if ((code & kUnmappedErrnoBit) != 0 && code < kOwnCodes) return {shown, std::strerror(code & ~kUnmappedErrnoBit)};
    return {shown, "system error " + std::to_string(code)};
}

EInOutError::EInOutError(int code, const std::string& cause)
    : Exception(InOutErrorText(code).shown, cause.empty() ? InOutErrorText(code).cause : cause), code_(code) {}

ERangeError::ERangeError(const std::string& cause) : Exception("Fehler bei Bereichsprüfung", cause) {}

EOutOfMemory::EOutOfMemory(const std::string& cause) : Exception("Zu wenig Arbeitsspeicher", cause) {}

std::string MessageForDisplay(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + ".";
    }
    return message;
}

}  // namespace vorlent
