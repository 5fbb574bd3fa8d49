/*
 * Gives a test its own folder under the system's temporary folder and removes it when the object
 * dies, with helpers to write, read, list and delete files. Paths travel as UTF-8 strings and are
 * turned back with u8path, so names beyond ASCII survive on Windows.
 */
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include "platform/utf16.h"
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errno_codes.h"
#endif
#include "platform/exceptions.h"

namespace vorlent::test {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (;;) {
        path_ = fs::temp_directory_path() / ("vorlent-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        // create_directory returns false for a folder that is already there, so a clash moves on
        // to the next count; other failures throw.
        if (fs::create_directory(path_)) return;
    }
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // A test may have taken rights away from the folder, and without them its contents could not
    // be deleted. Errors are dropped because a destructor must not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::string TempFolder::File(const std::string& name) const {
    return (path_ / name).u8string();
}

std::string TempFolder::Write(const std::string& name, const Bytes& bytes) const {
    const std::string path = File(name);
    std::ofstream out(fs::u8path(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

std::vector<std::string> TempFolder::Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().u8string());
    // directory_iterator promises no order, so sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

bool TempFolder::HasUnnamedFiles() const {
#if defined(_WIN32) || !defined(O_TMPFILE)
    return false;
#else
    // O_TMPFILE takes the folder's path and needs write access; the nameless file is gone once
    // closed. An open that fails for any reason counts as no.
    const int fd = ::open(path_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
#endif
}

Bytes ReadWholeFile(const std::string& path) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string SampleFile(const std::string& relativePath) {
    // The two parts are joined as they stand, with no separator added.
    return std::string(VORLENT_SAMPLES_DIR) + relativePath;
}

void RemoveFile(const std::string& path) {
#ifdef _WIN32
    if (!DeleteFileW(Utf16FromUtf8(path).c_str())) throw EInOutError(static_cast<int>(GetLastError()));
#else
    if (::unlink(path.c_str()) != 0) throw EInOutError(CodeFromErrno(errno, path));
#endif
}

}  // namespace vorlent::test
