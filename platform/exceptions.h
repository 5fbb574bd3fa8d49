// The failures a conversion can raise. Each carries the message the user
// sees, the window's German text, the same message in English, and its
// cause in English, which the command-line converter prints after it; a
// file error also carries the system's numeric code. They travel untouched to the one place that shows
// them (the error box, or the command line converter's standard error).
#pragma once

#include <stdexcept>
#include <string>

namespace vorlent {

// A message as the window shows it (UTF-8, German), the same in English,
// and its cause in English where it says more than the message (else the
// English message itself, or empty).
struct MessageText {
    std::string shown;
    std::string english;
    std::string cause;
};

class Exception : public std::runtime_error {
public:
    // A failure only the window can meet, which speaks German alone.
    explicit Exception(const std::string& message, const std::string& cause = std::string())
        : std::runtime_error(message), cause_(cause) {}
    // A failure from a table of messages; `cause` replaces the table's
    // where the one who raises it knows the real one.
    Exception(const MessageText& text, const std::string& cause)
        : std::runtime_error(text.shown), english_(text.english), cause_(cause.empty() ? text.cause : cause) {}
    std::string Message() const { return what(); }
    // The message in English; empty for a failure only the window meets.
    const std::string& English() const { return english_; }
    // Why it failed, in English, more precisely than the message where the
    // one who raised it knows more; empty where the message says it all.
    const std::string& Cause() const { return cause_; }

    // The file the failure concerns, when the one who raised it knows better
    // than whoever shows it (the output, when the shower names the source).
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& fileName) { fileName_ = fileName; }

private:
    std::string english_;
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
constexpr int kNoMatch = 0x20010007;         // a pattern (*, ?) that matches no file, which Windows leaves as it is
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
