// Runs a program under strace and reads back the system calls it made, for
// tests of what must reach the disk in which order (a flush before a rename,
// say), which no crash in a test can show. POSIX only.
#pragma once

#include <string>
#include <vector>

namespace vorlent::test {

// One finished system call, as strace printed it with -y: a descriptor
// argument reads "5</folder/name>", a file name argument is quoted.
struct SystemCall {
    std::string name;
    std::vector<std::string> arguments;
    std::string result;  // "0", "1064", "-1 EIO (Input/output error) (INJECTED)"

    bool Succeeded() const;
    // The descriptor argument `n` and the path strace gave for it (-1 and ""
    // when the argument is no descriptor).
    int Descriptor(std::size_t n) const;
    std::string DescriptorPath(std::size_t n) const;
    // File name argument `n` without its quotes.
    std::string FileName(std::size_t n) const;
};

struct TracedRun {
    int status = -1;                // the program's exit status; -1 when it did not exit
    std::string err;                // what it wrote to standard error
    std::vector<SystemCall> calls;  // in the order they finished
};

// Why this process cannot trace a program ("" when it can): strace is
// missing or not allowed to trace, or the tests run under qemu-user, where
// strace would see the emulator's calls rather than the program's.
std::string WhyNoTrace(const std::string& program);

// Runs `program` with `arguments` under strace with `options` (which name the
// calls to trace or to fail, "-e trace=..."), following its threads.
TracedRun Trace(const std::string& program, const std::vector<std::string>& options,
                const std::vector<std::string>& arguments);

// The calls that write to a descriptor, and those that flush one, as
// "-e trace=" and "-e inject=" take them.
constexpr char kWriteCalls[] = "write,pwrite64,writev,pwritev,pwritev2";
constexpr char kFlushCalls[] = "fsync,fdatasync";

// A write that succeeded into a file of `folder` (spelled as the system
// resolves it: std::filesystem::canonical).
bool WritesIn(const SystemCall& call, const std::string& folder);
// A flush that succeeded.
bool Flushes(const SystemCall& call);

// The calls that give a file the name `path` in its folder: link, linkat,
// rename, renameat and renameat2 whose new name is `path` or, relative to a
// folder descriptor, its last part.
bool NamesFile(const SystemCall& call, const std::string& path);

}  // namespace vorlent::test
