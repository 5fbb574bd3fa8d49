// The failures a conversion can raise. Each carries the message the user
// sees, the window's German text, and its cause in English, which the
// command-line converter prints after it; a file error also carries the
// system's numeric code. They travel untouched to the one place that shows
// them (the error box, or the command line converter's standard error).
#pragma once

#include <stdexcept>
#include <string>

namespace vorlent {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message, const std::string& cause = std::string())
        : std::runtime_error(message), cause_(cause) {}
    std::string Message() const { return what(); }
    // Why it failed, in English, more precisely than the message where the
    // one who raised it knows more; empty where the message says it all.
    const std::string& Cause() const { return cause_; }

    // The file the failure concerns, when the one who raised it knows better
    // than whoever shows it (the output, when the shower names the source).
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& fileName) { fileName_ = fileName; }

private:
    std::string cause_;
    std::string fileName_;
};

// A file operation failed. The message and the cause are chosen from the
// code by InOutErrorText; `cause` replaces the table's where the one who
// raises it knows the real one.
class EInOutError : public Exception {
public:
    explicit EInOutError(int code, const std::string& cause = std::string());
    int Code() const { return code_; }

private:
    int code_;
};

// A value read from a file lies outside the range the conversion accepts.
class ERangeError : public Exception {
public:
    explicit ERangeError(const std::string& cause = "width or height is 0 or more than 65535 pixels");
};

// Memory for the image could not be had.
class EOutOfMemory : public Exception {
public:
    explicit EOutOfMemory(const std::string& cause = "not enough memory");
};

// A message as the window shows it (UTF-8, German) and its cause in English.
struct MessageText {
    std::string shown;
    std::string cause;
};

// Codes the file layer raises itself, beside the system's own.
namespace io_code {
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kSharingViolation = 32;
constexpr int kDiskFull = 112;
constexpr int kNegativeSeek = 131;
constexpr int kReadBeyondEnd = 100;
constexpr int kShortWrite = 101;
// The Windows codes the POSIX backend reports its failures with, too.
constexpr int kInvalidHandle = 6;
constexpr int kNotEnoughMemory = 8;
constexpr int kNotSameDevice = 17;
constexpr int kWriteProtected = 19;
constexpr int kNotSupported = 50;
constexpr int kDeviceMissing = 55;
constexpr int kFileExists = 80;
constexpr int kInvalidParameter = 87;
constexpr int kSeekOnDevice = 132;
constexpr int kFolderNotEmpty = 145;
constexpr int kBusy = 170;
constexpr int kNameTooLong = 206;
constexpr int kFileTooLarge = 223;
constexpr int kDeviceIoError = 1117;
constexpr int kTooManyLinks = 1142;
constexpr int kCannotResolveName = 1921;
// Failures the file layer names itself, which no system has a code for: bit
// 29 set, as Windows leaves it to programs, and above every POSIX error
// number kUnmappedErrnoBit is combined with.
constexpr int kSourceChanged = 0x20010001;   // the source changed while it was read
constexpr int kOutputInUse = 0x20010002;     // another program holds the output it was to replace
constexpr int kIsAFolder = 0x20010003;       // a folder was named where a file belongs
constexpr int kWrittenThisRun = 0x20010004;  // the output was already written by this run
constexpr int kOutputExists = 0x20010005;    // a file the program was not asked to replace stands at the output
constexpr int kOutputIsSource = 0x20010006;  // the output would be a source of the same run
}  // namespace io_code

// The one table from file-error code to message.
MessageText InOutErrorText(int code);
inline std::string InOutErrorMessage(int code) {
    return InOutErrorText(code).shown;
}

// The text shown for a message: a full stop is added when the message is not
// empty and its last byte comes after "." (letters, digits and every byte of a
// multi-byte character qualify).
std::string MessageForDisplay(const std::string& message);

}  // namespace vorlent
