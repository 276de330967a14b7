/*
 * Starts another program as a child process, waits for it or ends it by force, with a Windows and
 * a POSIX implementation behind the same class. The constructor starts the child at once. The
 * first wait() blocks until the child ends, releases it to the system and keeps its status in the
 * handle, so later calls return the same number: the exit code, or -1 for a child that was killed
 * or crashed. An object destroyed or assigned over kills and reaps a child still running.
 */
#include "support/child_process.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

extern char** environ;
#endif

namespace tavrin::support {

// Only single quotes are special; backslashes and double quotes are ordinary characters. Quoted
// and bare text that touch join into one word: a 'b c'd gives "a" and "b cd".
std::vector<std::string> shellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (quoted) {
            if (c == '\'')
                quoted = false;
            else
                word += c;
        } else if (c == '\'') {
            // Being in a word is noted apart from its text, so '' yields an empty word instead of
            // nothing.
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) throw std::invalid_argument("unclosed quote in: " + line);
    if (inWord) words.push_back(std::move(word));
    return words;
}

#ifdef _WIN32

namespace {

// Empty text returns early because MultiByteToWideChar fails on a length of zero. The first call
// only asks for the size.
std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// One argument as the C runtime of the child splits its command line again: in quotes, with
// backslashes doubled where they come before a quote.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
        } else {
            // Backslashes count as escapes only before a quote: C:\x stays as it is, while one
            // backslash and a quote become three backslashes and a quote.
            line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
            backslashes = 0;
        }
        if (c != L'\\') line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// The handle is inheritable, so the child can write through it; the caller closes its own copy.
// Sharing lets others read, rename or delete the file meanwhile.
HANDLE openOutput(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE h = ::CreateFileW(wide(path).c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + path);
    return h;
}

// Below 0xC0000000, so wait() tells a kill by the killed flag, not by this code.
constexpr UINT kKilled = 0xDEAD;

}  // namespace

// The process handle in info is open until done is set; wait() closes it.
struct ChildProcess::Handle {
    PROCESS_INFORMATION info{};
    bool done = false;
    bool killed = false;
    int status = -1;
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& outFile, const std::string& errFile)
    : handle_(std::make_unique<Handle>()) {
    std::wstring line;
    appendQuoted(line, wide(program));
    for (const auto& arg : args) {
        line += L' ';
        appendQuoted(line, wide(arg));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // With this flag all three handles are taken from startup, so those not redirected are filled
    // with the parent's own.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outFile.empty() ? ::GetStdHandle(STD_OUTPUT_HANDLE) : openOutput(outFile);
    startup.hStdError = errFile.empty() ? ::GetStdHandle(STD_ERROR_HANDLE) : openOutput(errFile);
    // wine now and then refuses a start with an internal error while many processes come and
    // go (seen in the crash loop, which kills one after another); a few more tries get it.
    BOOL started = FALSE;
    DWORD startError = 0;
    for (int tries = 0; tries < 5; ++tries) {
        started = ::CreateProcessW(wide(program).c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                   nullptr, nullptr, &startup, &handle_->info);
        // Kept at once, since the CloseHandle calls below may change the last error.
        startError = started ? 0 : ::GetLastError();
        if (started || startError != ERROR_INTERNAL_ERROR) break;
        ::Sleep(200);
    }
    // Only handles opened here are closed; without a file name it is the parent's own output.
    if (!outFile.empty()) ::CloseHandle(startup.hStdOutput);
    if (!errFile.empty()) ::CloseHandle(startup.hStdError);
    if (!started)
        throw std::runtime_error("cannot start " + program + " (error " +
                                 std::to_string(startError) + ")");
    ::CloseHandle(handle_->info.hThread);
}

int ChildProcess::wait() {
    if (!handle_->done) {
        ::WaitForSingleObject(handle_->info.hProcess, INFINITE);
        DWORD code = 0;
        ::GetExitCodeProcess(handle_->info.hProcess, &code);
        ::CloseHandle(handle_->info.hProcess);
        handle_->done = true;
        // Killed by us, or ended by an exception of the system (0xC0000005 and the like).
        handle_->status = handle_->killed || code >= 0xC0000000u ? -1 : static_cast<int>(code);
        if (!handle_->killed && code >= 0xC0000000u)
            std::fprintf(stderr, "child process ended by system exception 0x%08lX\n",
                         static_cast<unsigned long>(code));
    }
    return handle_->status;
}

void ChildProcess::kill() {
    if (handle_->done) return;
    handle_->killed = ::TerminateProcess(handle_->info.hProcess, kKilled) != 0;
}

std::string currentProgram() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A path that does not fit is cut and fills the buffer, so n equals the size; then the
        // buffer doubles and the call is repeated.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), out.data(), n,
                          nullptr, nullptr);
    return out;
}

#else

struct ChildProcess::Handle {
    pid_t pid = -1;
    bool done = false;
    int status = -1;
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& outFile, const std::string& errFile)
    : handle_(std::make_unique<Handle>()) {
    // The pointers borrow from program and args, which outlive the spawn call; the list must end
    // in a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file is opened in the child as descriptor 1, so the parent has nothing to close.
    if (!outFile.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    if (!errFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    const int failed =
        posix_spawn(&handle_->pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start " + program);
}

int ChildProcess::wait() {
    if (!handle_->done) {
        int raw = 0;
        while (::waitpid(handle_->pid, &raw, 0) < 0) {
        }
        handle_->done = true;
        // exit(3) gives 3; a child ended by a signal has no exit code and gives -1.
        handle_->status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    return handle_->status;
}

void ChildProcess::kill() {
    // Once reaped, the pid may belong to another process, so it must not be signalled. The killed
    // child still needs wait().
    if (!handle_->done) ::kill(handle_->pid, SIGKILL);
}

std::string currentProgram() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink adds no terminator and cuts silently, so a full buffer is taken as a cut path.
    if (n <= 0 || n == static_cast<ssize_t>(sizeof path))
        throw std::runtime_error("cannot find the running program");
    return std::string(path, static_cast<std::size_t>(n));
}

#endif

// The moved-from object has no handle: it may be destroyed or assigned to, but wait() and kill()
// would dereference null.
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The old child is ended and reaped first, while its handle is still here.
        if (handle_) {
            kill();
            wait();
        }
        handle_ = std::move(other.handle_);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    if (!handle_) return;
    if (!handle_->done) kill();
    // Also after a kill: without it a zombie process, or on Windows an open handle, would remain.
    wait();
}

}  // namespace tavrin::support
