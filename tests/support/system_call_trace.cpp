/*
 * Runs a program as a child under strace, with the call log and standard error going to files in a
 * temporary folder, and parses the log once the child has ended. The parser joins calls that
 * strace split between threads, then cuts each into name, arguments and result. The SystemCall
 * methods and the predicates read those strings, so they depend on the form that the strace
 * options in Trace produce. WhyNoTrace makes a trial run along the same path.
 */
#include "tests/support/system_call_trace.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/temp_folder.h"

namespace vorlent::test {

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty text, so a run whose child never started yields no
// calls rather than an error.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits strace's argument list at the commas that separate arguments, not
// at those inside a quoted name, a descriptor's path or a structure.
std::vector<std::string> SplitArguments(const std::string& list) {
    std::vector<std::string> arguments;
    std::string current;
    // The list 5</a,b>, "x, y", 0 gives three arguments: the comma in the path stands at depth 1,
    // and the one in the name is inside quotes.
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        if (quoted) {
            current += c;
            // An escaped character is taken together with its backslash, so an escaped quote does
            // not end the name.
            if (c == '\\' && i + 1 < list.size()) {
                current += list[++i];
            } else if (c == '"') {
                quoted = false;
            }
            continue;
        }
        if (c == '"') quoted = true;
        if (c == '<' || c == '[' || c == '{' || c == '(') ++depth;
        if (c == '>' || c == ']' || c == '}' || c == ')') --depth;
        if (c == ',' && depth == 0) {
            arguments.push_back(current);
            current.clear();
            while (i + 1 < list.size() && list[i + 1] == ' ') ++i;
            continue;
        }
        current += c;
    }
    // An empty list gives no arguments rather than one empty one.
    if (!current.empty()) arguments.push_back(current);
    return arguments;
}

// "name(arguments) = result", or its two halves when another thread's call
// came between: "name(arguments <unfinished ...>" and
// "<... name resumed>arguments) = result".
std::vector<SystemCall> ParseTrace(const std::string& text) {
    std::vector<SystemCall> calls;
    std::map<std::string, std::string> unfinished;  // pid -> the call's first half
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string pid = line.substr(0, space);
        std::string call = line.substr(line.find_first_not_of(' ', space));
        const std::string kUnfinished = " <unfinished ...>";
        if (call.size() > kUnfinished.size() &&
            call.compare(call.size() - kUnfinished.size(), kUnfinished.size(), kUnfinished) == 0) {
            // A thread waits in one call at a time, so its pid is enough to find this half again.
            unfinished[pid] = call.substr(0, call.size() - kUnfinished.size());
            continue;
        }
        if (call.rfind("<... ", 0) == 0) {
            const std::size_t resumed = call.find(" resumed>");
            if (resumed == std::string::npos) continue;
            const std::string first = unfinished[pid];
            unfinished.erase(pid);
            // 9 is the length of " resumed>". The unfinished marker was cut off with its leading
            // space, so a first half that ends in a comma gets that space back below.
            const std::string rest = call.substr(resumed + 9);
            // The first half may end in the middle of an argument list.
            const char* glue = first.empty() || first.back() == '(' || rest.empty() || rest[0] == ')' ? ""
                               : first.back() == ','                                                  ? " "
                                                                                                      : ", ";
            call = first + glue + rest;
        }
        const std::size_t open = call.find('(');
        const std::size_t equals = call.rfind(" = ");
        if (open == std::string::npos || equals == std::string::npos) continue;
        // Searching back from the equals sign leaves out brackets in the result: fsync(5</f/a>) =
        // -1 EIO (Input/output error) keeps 5</f/a> as its one argument.
        const std::size_t close = call.rfind(')', equals);
        if (close == std::string::npos || close < open) continue;
        SystemCall parsed;
        parsed.name = call.substr(0, open);
        parsed.arguments = SplitArguments(call.substr(open + 1, close - open - 1));
        parsed.result = call.substr(equals + 3);
        calls.push_back(parsed);
    }
    return calls;
}

// A path as a descriptor's path would show it, for comparing the two.
std::string Resolved(const std::string& path) {
    // weakly_canonical resolves links in the part of the path that exists and accepts a rest that
    // does not; on an error the path is compared as given.
    std::error_code ignored;
    const fs::path resolved = fs::weakly_canonical(fs::u8path(path), ignored);
    return resolved.empty() ? path : resolved.u8string();
}

}  // namespace

bool SystemCall::Succeeded() const {
    // strace prints -1 and the error's name for a failed call, and ? for one that returned no
    // value.
    return !result.empty() && result[0] != '-' && result[0] != '?';
}

int SystemCall::Descriptor(std::size_t n) const {
    if (n >= arguments.size()) return -1;
    const std::string& argument = arguments[n];
    const std::size_t open = argument.find('<');
    if (open == 0 || open == std::string::npos) return -1;
    // Only digits may stand before the bracket: 5</f/a> gives 5, while AT_FDCWD</f> gives -1.
    for (std::size_t i = 0; i < open; ++i) {
        if (argument[i] < '0' || argument[i] > '9') return -1;
    }
    return std::atoi(argument.substr(0, open).c_str());
}

std::string SystemCall::DescriptorPath(std::size_t n) const {
    if (Descriptor(n) < 0) return std::string();
    const std::string& argument = arguments[n];
    const std::size_t open = argument.find('<');
    const std::size_t close = argument.rfind('>');
    return close == std::string::npos ? std::string() : argument.substr(open + 1, close - open - 1);
}

std::string SystemCall::FileName(std::size_t n) const {
    if (n >= arguments.size()) return std::string();
    const std::string& argument = arguments[n];
    if (argument.size() < 2 || argument.front() != '"' || argument.back() != '"') return std::string();
    return argument.substr(1, argument.size() - 2);
}

bool WritesIn(const SystemCall& call, const std::string& folder) {
    const bool write = call.name == "write" || call.name == "pwrite64" || call.name == "writev" ||
                       call.name == "pwritev" || call.name == "pwritev2";
    // The added slash keeps folder /t/a from matching a file in /t/ab; files in subfolders of /t/a
    // do count.
    return write && call.Succeeded() && call.DescriptorPath(0).rfind(folder + "/", 0) == 0;
}

bool Flushes(const SystemCall& call) {
    return (call.name == "fsync" || call.name == "fdatasync") && call.Succeeded();
}

bool NamesFile(const SystemCall& call, const std::string& path) {
    // 0 stands for no folder descriptor, since link and rename take none; the other calls have the
    // new name's folder at 2 and the name itself at 3.
    std::size_t folderArgument = 0;
    std::size_t nameArgument = 0;
    if (call.name == "link" || call.name == "rename") {
        nameArgument = 1;
    } else if (call.name == "linkat" || call.name == "renameat" || call.name == "renameat2") {
        folderArgument = 2;
        nameArgument = 3;
    } else {
        return false;
    }
    const std::string name = call.FileName(nameArgument);
    if (name.empty()) return false;
    std::string full = name;
    if (name[0] != '/') {
        // AT_FDCWD is no number, so Descriptor gives -1 and the name is taken from this process's
        // current folder, which the child inherits.
        const std::string folder = folderArgument != 0 && call.Descriptor(folderArgument) >= 0
                                       ? call.DescriptorPath(folderArgument)
                                       : fs::current_path().u8string();
        full = folder + "/" + name;
    }
    return Resolved(full) == Resolved(path);
}

TracedRun Trace(const std::string& program, const std::vector<std::string>& options,
                const std::vector<std::string>& arguments) {
    const TempFolder logs;
    const std::string traceLog = logs.File("trace");
    const std::string errLog = logs.File("err");
    // -y adds the paths that DescriptorPath reads, -s 0 keeps written data out of the log, and
    // signal=none leaves out lines that are no calls.
    std::vector<std::string> command = {"strace", "-f", "-y", "-qq", "-s", "0", "-e", "signal=none", "-o", traceLog};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back("--");
    command.push_back(program);
    command.insert(command.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of command, which must not change from here until the
    // child has started strace.
    std::vector<char*> argv;
    for (std::string& part : command) argv.push_back(part.data());
    argv.push_back(nullptr);
    // LeakSanitizer's check at the end traces the process itself, which a
    // traced process cannot allow.
    std::vector<std::string> environment;
    std::string asan = "ASAN_OPTIONS=detect_leaks=0";
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
            // The last setting of an option wins, so this overrides a detect_leaks the caller's
            // environment already has.
            asan = entry + ":detect_leaks=0";
        } else {
            environment.push_back(entry);
        }
    }
    environment.push_back(asan);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    // The argument and environment arrays are built before the fork: in the child of a threaded
    // process, the heap's lock may be held by a thread that no longer exists.
    const pid_t child = ::fork();
    if (child == 0) {
        const int err = ::open(errLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) ::dup2(err, 2);
        const int none = ::open("/dev/null", O_WRONLY);
        if (none >= 0) ::dup2(none, 1);
        ::execvpe("strace", argv.data(), envp.data());
        ::_exit(127);
    }
    TracedRun run;
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // strace exits with the traced program's status and dies by the same signal if that was
    // killed, which leaves -1 here.
    if (child > 0 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.err = ReadText(errLog);
    run.calls = ParseTrace(ReadText(traceLog));
    return run;
}

std::string WhyNoTrace(const std::string& program) {
    if (sizeof(void*) == 4 && fs::exists("/proc/sys/fs/binfmt_misc/qemu-i386")) {
        return "32-bit programs run under qemu-user here: strace would see the emulator's system calls";
    }
    // The program must answer --version with status 0. The child in Trace exits with 127 when
    // strace cannot be started, so that status is tested first.
    const TracedRun probe = Trace(program, {"-e", "trace=none"}, {"--version"});
    if (probe.status == 127) return "strace is not installed (scripts/install-deps.sh native installs it)";
    if (probe.status != 0) return "strace cannot trace a program here: " + probe.err.substr(0, probe.err.find('\n'));
    return std::string();
}

}  // namespace vorlent::test
