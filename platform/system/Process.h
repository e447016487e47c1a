#pragma once
// What the process was started with: its raw command line (program name
// first, as the application's scanner expects it) and its executable.
#include <csignal>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

void SetProcessCommandLine(std::string_view commandLine);
std::string GetProcessCommandLine();

// Absolute path of the running executable; empty when it cannot be read.
std::string GetExecutablePath();

// A path that starts the running program itself, even after its file was
// replaced or removed (an update while the game runs), unlike the path
// GetExecutablePath gave at start.
const char* RunningProgramPath();

// Puts SIGCHLD at its default for the rest of the process's life where it
// came ignored (or set to reap children): a launcher may hand it on so, and
// the system then takes every child's end, and its exit code with it.
// Nothing in the program wants that. Called first thing at start: the
// switch RunProgramAndWait makes for the time of one run is undone as that
// run ends, under any other run still going.
void KeepChildExitCodes();

// Writing to a pipe or socket whose reader has gone (standard error read by
// a launcher that quit, the display's connection as the server drops it)
// fails with an error from here on, rather than end the process by SIGPIPE
// before it can say anything or end with its own status. Called as the
// application starts; the first call remembers whether the process was
// started with SIGPIPE ignored, which is all a program it starts inherits
// of it (see RunProgramAndWait).
void IgnoreBrokenPipes();

// The signals a program started from here begins with at their default:
// every one but those this process ignores, and SIGPIPE too where this
// process ignores it only since IgnoreBrokenPipes. What the process was
// started ignoring (nohup's SIGHUP, a launcher's SIGPIPE) stays ignored in
// it, as across any exec; what the process set for itself does not.
sigset_t SignalsAtDefaultInChildren();

// Starts the program at path with exactly these arguments (the program's
// own name first), each one argument as given: no shell ever reads them.
// The child starts with no signal blocked and every signal at its default,
// whatever this process (even inside a fault) has set, but for the signals
// this process was started ignoring, which it ignores too, as across any
// exec (SignalsAtDefaultInChildren): a game started with nohup has its
// SIGHUP ignored, and so has what it starts. Of this process's files it
// gets the standard ones (every other file and socket the program opens is
// closed on exec). Waits for it to end; status receives its exit code, or
// 128 plus the signal that ended it, also when this process ignores
// SIGCHLD. False when it could not be started, or when its end could not
// be learnt (something else took it): then nothing is known of what it did.
bool RunProgramAndWait(const std::string& path, const std::vector<std::string>& args, int& status);
// The descriptor on which a program started with onReady (below) finds the
// writing end of a pipe: it writes a byte there once it is ready (the
// report run, once its window shows).
constexpr int kReadyDescriptor = 3;
// The same with the input as the child's standard input: a file in memory,
// with no name and readable by this user alone, so that nothing of it shows
// on a command line, whatever its length or bytes. False also when that
// file cannot be made. With onReady, the child is handed the ready pipe,
// and onReady is called on this thread when it says it is ready; not at all
// when it ends (or closes the pipe) without saying so.
bool RunProgramAndWait(const std::string& path, const std::vector<std::string>& args, std::string_view input,
                       int& status, void (*onReady)() = nullptr);

// Ends the process at once with this status, from any thread: the message
// (when there is one) goes to standard error, what must outlive the run is
// saved (SetFatalEndSaver), what the standard streams hold is written out,
// and nothing else runs on the way out. None of it waits for long:
// standard error or output may be a full pipe nobody reads or a terminal
// stopped with Ctrl+S, whose text is dropped after
// kStandardErrorWaitMilliseconds (platform/system/FaultHandler.h) as at a
// fault, and the saving is cut after kFatalEndSaveMilliseconds, so the
// process ends with its status within a second whatever they are. A second
// end meanwhile, from another thread, waits for the first; one from inside
// the end's own steps (its saver) ends the process at once with its own
// status. A fault meanwhile, on this thread (in the saver) or another,
// is reported whole, each of its report's steps within its own bound
// whatever time the end had left, and the process ends with the crash's
// status (platform/system/FaultHandler.h). No static
// object is taken down and no exit handler runs, so the threads still at
// work (the application's pointer and loading threads, the mixer's, SDL's
// sound thread, a driver's) end with the process where they stand, rather
// than meet the window system or the path cache taken down under them by
// exit(). No file is left half written by it: every file the program
// writes is written whole beside its place and renamed. Of what an
// application saves at its normal end, only what it hands the saver is
// saved here (exit() saved none of it: it never took the application
// object down).
[[noreturn]] void EndProcessAtOnce(int status, std::string_view message = {});
constexpr unsigned kFatalEndSaveMilliseconds = 400;

// What EndProcessAtOnce saves before the process ends, set by the layer
// that has it (the application's recording of a demo). It is called on the
// thread that ends the process, whichever that is, at any moment of its
// work and holding whatever locks it holds: it takes no lock, allocates
// nothing, and saves only what no other thread moves under it then (the
// recording's saver first asks the main thread, which alone adds to the
// recording, to stand still, for a bounded time). One at a time; null for
// none.
using FatalEndSaver = void (*)();
void SetFatalEndSaver(FatalEndSaver saver);

// A readable stretch of a loaded program image.
struct MemoryRange {
    const char* start = nullptr;
    size_t length = 0;
    bool writable = false;  // the image's data rather than its code or constants
};
// The images loaded into the process, the program first and then its shared
// libraries, each as its readable segments in address order. Empty when the
// loader cannot be asked.
std::vector<std::vector<MemoryRange>> LoadedImageRanges();

} // namespace plat
