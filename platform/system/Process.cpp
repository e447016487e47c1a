#include "platform/system/Process.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <link.h>
#include <mutex>
#include <string_view>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat {

namespace {
std::mutex gCommandLineLock;
std::string gCommandLine;
}

void SetProcessCommandLine(std::string_view commandLine)
{
    std::lock_guard<std::mutex> guard(gCommandLineLock);
    gCommandLine.assign(commandLine);
}

std::string GetProcessCommandLine()
{
    std::lock_guard<std::mutex> guard(gCommandLineLock);
    return gCommandLine;
}

std::string GetExecutablePath()
{
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return std::string();
    return std::string(buffer, static_cast<size_t>(n));
}

const char* RunningProgramPath() { return "/proc/self/exe"; }

namespace {

bool ActionIgnores(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// With SIGCHLD ignored (or set to reap children) the system takes each
// child's end as it comes: waitpid then waits for the end and finds no
// child, its exit code lost.
bool SystemTakesChildEnds(const struct sigaction& action)
{
    return ActionIgnores(action) || (action.sa_flags & SA_NOCLDWAIT) != 0;
}

bool KeepChildEnds()
{
    struct sigaction keep {};
    keep.sa_handler = SIG_DFL;
    sigemptyset(&keep.sa_mask);
    return sigaction(SIGCHLD, &keep, nullptr) == 0;
}

// Where the process has it so all the same (set after the start), the
// signal is at its default for the time of one run, and put back
// afterwards.
class ChildStatusKept {
public:
    ChildStatusKept()
    {
        if (sigaction(SIGCHLD, nullptr, &mOld) != 0 || !SystemTakesChildEnds(mOld))
            return;
        mChanged = KeepChildEnds();
    }
    ~ChildStatusKept()
    {
        if (mChanged)
            sigaction(SIGCHLD, &mOld, nullptr);
    }
    ChildStatusKept(const ChildStatusKept&) = delete;
    ChildStatusKept& operator=(const ChildStatusKept&) = delete;

private:
    struct sigaction mOld {};
    bool mChanged = false;
};

// The file of the input, read from its start; -1 when it cannot be made.
int InputFile(std::string_view input)
{
    int fd = memfd_create("input", MFD_CLOEXEC);
    if (fd < 0) {
        // A system without memfd: a file with no name in the temporary
        // folder, which only this user can open.
        fd = open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    }
    if (fd < 0)
        return -1;
    for (size_t done = 0; done < input.size();) {
        const ssize_t wrote = write(fd, input.data() + done, input.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            close(fd);
            return -1;
        }
        done += static_cast<size_t>(wrote);
    }
    if (lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The pipe's writing end on a descriptor above those the child is handed
// (an end that came out as kReadyDescriptor itself would keep its
// close-on-exec mark through the child's dup2 onto it).
bool MakeReadyPipe(int ends[2])
{
    int made[2];
    if (pipe2(made, O_CLOEXEC) != 0)
        return false;
    ends[0] = made[0];
    ends[1] = fcntl(made[1], F_DUPFD_CLOEXEC, kReadyDescriptor + 1);
    close(made[1]);
    if (ends[1] < 0) {
        close(ends[0]);
        return false;
    }
    return true;
}

// Until the child writes its byte or closes its end (or ends).
void WaitUntilReady(int readEnd, void (*onReady)())
{
    char byte = 0;
    ssize_t got = 0;
    while ((got = read(readEnd, &byte, 1)) < 0 && errno == EINTR) {
    }
    if (got == 1)
        onReady();
}

bool Spawn(const std::string& path, const std::vector<std::string>& args, int inputFd, void (*onReady)(),
           int& status)
{
    ChildStatusKept keep;
    std::vector<std::string> copies(args);
    std::vector<char*> argv;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int ready[2] = {-1, -1};
    if (onReady != nullptr && !MakeReadyPipe(ready))
        return false;
    const auto closeReady = [&] {
        for (int& end : ready) {
            if (end >= 0)
                close(end);
            end = -1;
        }
    };
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) {
        closeReady();
        return false;
    }
    sigset_t none;
    sigemptyset(&none);
    const sigset_t defaults = SignalsAtDefaultInChildren();
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        posix_spawnattr_destroy(&attr);
        closeReady();
        return false;
    }
    if (inputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, inputFd, STDIN_FILENO);
    if (ready[1] >= 0)
        posix_spawn_file_actions_adddup2(&actions, ready[1], kReadyDescriptor);
    pid_t pid = 0;
    int result = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (ready[1] >= 0) {
        // The child's end alone stays open: its end, or its closing it,
        // is the end of the wait.
        close(ready[1]);
        ready[1] = -1;
    }
    if (result != 0) {
        closeReady();
        return false;
    }
    if (ready[0] >= 0)
        WaitUntilReady(ready[0], onReady);
    closeReady();

    int raw = 0;
    pid_t ended;
    while ((ended = waitpid(pid, &raw, 0)) < 0 && errno == EINTR) {
    }
    // The program did start, but whatever took its end from us (the system,
    // with SIGCHLD ignored meanwhile, or another waiter) took its exit code
    // with it: whether it did what it was started for is unknown.
    if (ended != pid)
        return false;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : 255;
    return true;
}

} // namespace

namespace {

// Whether SIGPIPE came ignored from what started the process, as
// IgnoreBrokenPipes found it: unknown until then.
enum class BrokenPipesAtStart : int { Unknown, AtDefault, Ignored };
std::atomic<BrokenPipesAtStart> gBrokenPipesAtStart{BrokenPipesAtStart::Unknown};

} // namespace

void IgnoreBrokenPipes()
{
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGPIPE, &ignore, &before) != 0)
        return;
    BrokenPipesAtStart unknown = BrokenPipesAtStart::Unknown;
    gBrokenPipesAtStart.compare_exchange_strong(
        unknown, ActionIgnores(before) ? BrokenPipesAtStart::Ignored : BrokenPipesAtStart::AtDefault);
}

sigset_t SignalsAtDefaultInChildren()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction now {};
        if (sigaction(signal, nullptr, &now) != 0)
            continue;
        if (!ActionIgnores(now))
            sigaddset(&set, signal);
    }
    // Ignored here for the process's own writes alone: a program it starts
    // (a shell's pipeline, the desktop's opener) relies on the signal to
    // end when its reader goes.
    if (gBrokenPipesAtStart.load() == BrokenPipesAtStart::AtDefault)
        sigaddset(&set, SIGPIPE);
    return set;
}

void KeepChildExitCodes()
{
    struct sigaction now {};
    if (sigaction(SIGCHLD, nullptr, &now) == 0 && SystemTakesChildEnds(now))
        KeepChildEnds();
}

bool RunProgramAndWait(const std::string& path, const std::vector<std::string>& args, int& status)
{
    return Spawn(path, args, -1, nullptr, status);
}

bool RunProgramAndWait(const std::string& path, const std::vector<std::string>& args, std::string_view input,
                       int& status, void (*onReady)())
{
    const int fd = InputFile(input);
    if (fd < 0)
        return false;
    const bool ran = Spawn(path, args, fd, onReady, status);
    close(fd);
    return ran;
}

namespace {

int CollectImage(dl_phdr_info* info, size_t, void* data)
{
    auto* images = static_cast<std::vector<std::vector<MemoryRange>>*>(data);
    std::vector<MemoryRange> ranges;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_R) == 0 || segment.p_memsz == 0)
            continue;
        MemoryRange range;
        range.start = reinterpret_cast<const char*>(info->dlpi_addr + segment.p_vaddr);
        range.length = segment.p_memsz;
        range.writable = (segment.p_flags & PF_W) != 0;
        ranges.push_back(range);
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const MemoryRange& a, const MemoryRange& b) { return a.start < b.start; });
    if (!ranges.empty())
        images->push_back(std::move(ranges));
    return 0;
}

} // namespace

std::vector<std::vector<MemoryRange>> LoadedImageRanges()
{
    std::vector<std::vector<MemoryRange>> images;
    dl_iterate_phdr(&CollectImage, &images);
    return images;
}

} // namespace plat
