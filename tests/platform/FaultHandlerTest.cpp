#include "platform/system/FaultHandler.h"
#include "platform/system/FixedText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/auxv.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/Backend.h"
#include "platform/posix/fault/FaultInternal.h"
#include "platform/window/MessageBox.h"
#include "tests/core/ChildWait.h"
#include "tests/platform/LoaderNames.h"

namespace {

TEST(FaultHandler, SignalsMapToTheirWindowsExceptionCodes)
{
    struct Case {
        int signal;
        int code;
        bool overflow;
        uint32_t exception;
    };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, 0xC0000005u},  {SIGSEGV, SEGV_ACCERR, false, 0xC0000005u},
        {SIGSEGV, SEGV_MAPERR, true, 0xC00000FDu},   {SIGSEGV, SI_TKILL, false, 0xC0000005u},
        {SIGBUS, BUS_ADRALN, false, 0x80000002u},    {SIGBUS, BUS_ADRERR, false, 0xC0000006u},
        {SIGBUS, BUS_OBJERR, false, 0xC0000006u},    {SIGFPE, FPE_INTDIV, false, 0xC0000094u},
        {SIGFPE, FPE_INTOVF, false, 0xC0000095u},    {SIGFPE, FPE_FLTDIV, false, 0xC000008Eu},
        {SIGFPE, FPE_FLTOVF, false, 0xC0000091u},    {SIGFPE, FPE_FLTUND, false, 0xC0000093u},
        {SIGFPE, FPE_FLTRES, false, 0xC000008Fu},    {SIGFPE, FPE_FLTINV, false, 0xC0000090u},
        {SIGFPE, FPE_FLTSUB, false, 0xC000008Cu},    {SIGFPE, SI_USER, false, 0xC0000094u},
        {SIGILL, ILL_ILLOPC, false, 0xC000001Du},    {SIGILL, ILL_PRVOPC, false, 0xC0000096u},
        {SIGILL, ILL_PRVREG, false, 0xC0000096u},    {SIGABRT, SI_TKILL, false, 0x40000015u},
        {SIGTERM, SI_USER, false, 0u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::ExceptionCodeForSignal(c.signal, c.code, c.overflow), c.exception)
            << "signal " << c.signal << " code " << c.code;
    }
}

TEST(FaultHandler, FixedTextFormatsWithoutAllocating)
{
    char storage[128];
    plat::FixedText text(storage, sizeof storage);
    text.Add("pc ").AddHex(0xBEEF, 8).Add(" ").AddHex(0, 1).Add(" ").AddHex(0xFFFFFFFFFFFFFFFFull, 4);
    text.Add(" 0x").AddLowerHex(0xC0000005u).Add(" ").AddDecimal(0).Add(" ").AddDecimal(18446744073709551615ull);
    EXPECT_EQ(std::string(text.Data(), text.Size()),
              "pc 0000BEEF 0 FFFFFFFFFFFFFFFF 0xc0000005 0 18446744073709551615");
    EXPECT_EQ(text.Data()[text.Size()], '\0');
}

TEST(FaultHandler, FixedTextDropsWhatDoesNotFit)
{
    char storage[8];
    plat::FixedText text(storage, sizeof storage);
    text.Add("abcdef").AddHex(0x1234, 4);
    EXPECT_EQ(std::string(text.Data(), text.Size()), "abcdef1");
    EXPECT_EQ(text.Size(), 7u);
    text.Add("more");
    EXPECT_EQ(text.Size(), 7u);
}

// The names a fault's addresses get without the loader's lock are those
// dladdr and the loader's program headers give with it: in the program, in shared libraries (relocated
// tables) and in the vDSO (tables left as linked), in a library with only
// the old hash table, at a symbol's start, in its middle, where no exported
// symbol covers the address, and where an absolute symbol's value would
// fall were it moved with the library.
TEST(FaultHandler, AddressesAreNamedAsTheLoaderNamesThem)
{
    plat::fault::RememberTheProgram();
    void* sysv = dlopen(CATGAME_SYSV_HASH_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(sysv, nullptr) << dlerror();
    struct link_map* sysvMap = nullptr;
    ASSERT_EQ(dlinfo(sysv, RTLD_DI_LINKMAP, &sysvMap), 0);
    bool oldHash = false;
    bool gnuHash = false;
    for (const ElfW(Dyn)* entry = sysvMap->l_ld; entry->d_tag != DT_NULL; ++entry) {
        oldHash = oldHash || entry->d_tag == DT_HASH;
        gnuHash = gnuHash || entry->d_tag == DT_GNU_HASH;
    }
    ASSERT_TRUE(oldHash && !gnuHash) << "the stand-in library was linked with the GNU hash table";

    std::vector<uintptr_t> addresses = {
        reinterpret_cast<uintptr_t>(&plat::ExceptionCodeForSignal),
        reinterpret_cast<uintptr_t>(&plat::ExceptionCodeForSignal) + 5,
        reinterpret_cast<uintptr_t>(&std::fwrite),
        reinterpret_cast<uintptr_t>(&std::fwrite) + 17,
        reinterpret_cast<uintptr_t>(static_cast<double (*)(double)>(&std::cos)) + 3,
        reinterpret_cast<uintptr_t>(&dlopen) + 1,
        reinterpret_cast<uintptr_t>(&typeid(std::string)),
    };
    // Two bytes into SysvHashSecond is where the library's absolute symbol
    // would fall, were it moved with the library (tests/CMakeLists.txt).
    for (const char* name : {"SysvHashFirst", "SysvHashSecond", "SysvHashTable"}) {
        const auto place = reinterpret_cast<uintptr_t>(dlsym(sysv, name));
        ASSERT_NE(place, 0u) << name;
        addresses.push_back(place);
        addresses.push_back(place + 2);
    }
    const auto hiddenAddress = reinterpret_cast<void* (*)()>(dlsym(sysv, "SysvHashHiddenAddress"));
    ASSERT_NE(hiddenAddress, nullptr);
    addresses.push_back(reinterpret_cast<uintptr_t>(hiddenAddress()) + 1);
    if (void* vdso = reinterpret_cast<void*>(getauxval(AT_SYSINFO_EHDR))) {
        addresses.push_back(reinterpret_cast<uintptr_t>(vdso) + 0x40);
        for (const char* library : {"linux-vdso.so.1", "linux-vdso64.so.1", "linux-vdso.so"}) {
            void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
            if (handle == nullptr)
                continue;
            for (const char* name : {"__vdso_clock_gettime", "__kernel_clock_gettime"}) {
                if (void* symbol = dlsym(handle, name))
                    addresses.push_back(reinterpret_cast<uintptr_t>(symbol) + 2);
            }
            dlclose(handle);
        }
    }
    for (uintptr_t address : addresses)
        testutil::ExpectNamedAsTheLoaderNamesIt(address);
    // Memory no module holds has no name.
    plat::FaultAddress nowhere;
    plat::fault::NameAddress(16, nowhere);
    EXPECT_EQ(nowhere.modulePath, nullptr);
    EXPECT_EQ(nowhere.symbol, nullptr);
    dlclose(sysv);
}

// A program started by a relative argv[0] names itself by its whole path at
// a fault, even once it has left the folder it was started in: this test
// starts its own program again from the program's folder as "./NAME", and
// that child changes to another folder before it names an address of its
// own.
TEST(FaultHandler, TheProgramStartedByARelativeNameIsNamedByItsWholePath)
{
    if (std::getenv("CATGAME_FAULT_NAMES_CHILD") != nullptr) {
        ASSERT_EQ(chdir("/"), 0);
        plat::fault::RememberTheProgram();
        plat::FaultAddress named;
        plat::fault::NameAddress(reinterpret_cast<uintptr_t>(&plat::ExceptionCodeForSignal), named);
        testutil::ExpectTheProgramsWholePath(named.modulePath);
        return;
    }
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    std::string relative = "./" + self.filename().string();
    std::string filter = std::string("--gtest_filter=") + testing::UnitTest::GetInstance()->current_test_suite()->name() +
                         "." + testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string brief = "--gtest_brief=1";
    char* argv[] = {relative.data(), filter.data(), brief.data(), nullptr};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    env.emplace_back("CATGAME_FAULT_NAMES_CHILD=1");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ASSERT_EQ(posix_spawn_file_actions_init(&actions), 0);
    ASSERT_EQ(posix_spawn_file_actions_addchdir_np(&actions, self.parent_path().c_str()), 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child ended with status " << status << " (its output is above)";
}

// A module whose loadable segments lie pages apart, as a link can leave
// them (whether it does can hang on no more than the length of the paths
// it was built in), is named as one whose segments meet, in each of its
// segments: a library linked to start at 0 and one linked to start
// elsewhere, whose header lies past its load bias, and a program built to
// be placed anywhere and one built for a fixed place, each of which names
// its own addresses in a run of its own.
TEST(FaultHandler, ModulesWithPagesBetweenTheirSegmentsAreNamedAsTheLoaderNamesThem)
{
    plat::fault::RememberTheProgram();
    struct Library {
        const char* path;
        bool linkedAtZero;
    };
    const Library libraries[] = {{CATGAME_GAPPED_LIBRARY, true}, {CATGAME_GAPPED_BASED_LIBRARY, false}};
    for (const Library& library : libraries) {
        SCOPED_TRACE(library.path);
        void* handle = dlopen(library.path, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        std::vector<uintptr_t> places;
        for (const char* name : {"GappedFunction", "GappedData", "GappedConstant"}) {
            places.push_back(reinterpret_cast<uintptr_t>(dlsym(handle, name)));
            ASSERT_NE(places.back(), 0u) << name;
        }
        struct link_map* map = nullptr;
        ASSERT_EQ(dlinfo(handle, RTLD_DI_LINKMAP, &map), 0);
        const std::vector<testutil::LoadedSegment> segments = testutil::LoadedSegmentsAround(places.front());
        ASSERT_FALSE(segments.empty());
        EXPECT_EQ(segments.front().start == map->l_addr, library.linkedAtZero);
        testutil::ExpectEachSegmentNamedAsTheLoaderNamesIt(places);
        const auto pointer = reinterpret_cast<uintptr_t>(dlsym(handle, "GappedPointer"));
        ASSERT_NE(pointer, 0u);
        testutil::ExpectNamedAsTheLoaderNamesIt(pointer + 1);
        dlclose(handle);
    }
    struct Program {
        const char* path;
        uint16_t type;  // ET_DYN: placed anywhere; ET_EXEC: at a fixed place
    };
    const Program programs[] = {{CATGAME_GAPPED_PROGRAM, ET_DYN}, {CATGAME_GAPPED_FIXED_PROGRAM, ET_EXEC}};
    for (const Program& program : programs) {
        SCOPED_TRACE(program.path);
        // The file's type, in the byte order of this machine, whose file it is.
        unsigned char header[sizeof(ElfW(Ehdr))] = {};
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(program.path, "rbe"), &std::fclose);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fread(header, 1, sizeof header, file.get()), sizeof header);
        uint16_t type = 0;
        std::memcpy(&type, header + offsetof(ElfW(Ehdr), e_type), sizeof type);
        EXPECT_EQ(type, program.type);
        std::string path = program.path;
        std::string brief = "--gtest_brief=1";
        char* argv[] = {path.data(), brief.data(), nullptr};
        std::fflush(nullptr);
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, program.path, nullptr, nullptr, argv, environ), 0);
        const testutil::ChildEnd end = testutil::WaitForChildOrKill(child, std::chrono::seconds(60));
        ASSERT_TRUE(end.ended) << "the program " << end.failure;
        EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0)
            << "the program ended with status " << end.status << " (its output is above)";
    }
}

// A symbol's name is read only as far as its module's string table goes
// (the size its dynamic section gives): a name that runs past the end
// names nothing, and an alias with a whole name at the same place stands
// for it. The tables are made here, with the string table on the heap at
// exactly its size, so a read past it is caught.
TEST(FaultHandler, SymbolNamesAreReadOnlyWithinTheStringTable)
{
    // "\0whole\0also\0cut" without the final zero: "cut" runs to the end.
    const char text[] = "\0whole\0also\0cut";
    constexpr uint32_t kWhole = 1, kAlso = 7, kCut = 12;
    constexpr uintptr_t kBias = 0x40000;
    auto function = [](uint32_t name, uintptr_t value) {
        ElfW(Sym) symbol{};
        symbol.st_name = name;
        symbol.st_info = (STB_GLOBAL << 4) | STT_FUNC;
        symbol.st_shndx = 12;
        symbol.st_value = value;
        symbol.st_size = 0x10;
        return symbol;
    };
    const ElfW(Sym) symbols[] = {
        ElfW(Sym){}, function(kWhole, 0x100), function(kCut, 0x200), function(kCut, 0x300), function(kAlso, 0x300),
    };
    struct Case {
        uintptr_t address;   // from the bias
        size_t stringsSize;  // as the dynamic section gives it
        const char* name;    // null: none
    };
    const Case cases[] = {
        {0x104, sizeof text - 1, "whole"},
        {0x204, sizeof text - 1, nullptr},  // runs past the end
        {0x204, sizeof text, "cut"},        // ends on the table's last byte
        {0x304, sizeof text - 1, "also"},   // the alias stands for it
        {0x104, kWhole + 6, "whole"},
        {0x104, kWhole + 5, nullptr},
        {0x104, kWhole, nullptr},  // starts past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.address) + " in a table of " + std::to_string(c.stringsSize));
        const std::unique_ptr<char[]> strings(new char[c.stringsSize]);
        std::memcpy(strings.get(), text, c.stringsSize);
        plat::fault::SymbolTable table;
        table.symbols = symbols;
        table.count = static_cast<uint32_t>(std::size(symbols));
        table.strings = strings.get();
        table.stringsSize = c.stringsSize;
        table.bias = kBias;
        plat::FaultAddress named;
        plat::fault::NameSymbol(kBias + c.address, table, named);
        if (c.name == nullptr) {
            EXPECT_EQ(static_cast<const void*>(named.symbol), nullptr);
            continue;
        }
        const char* end = strings.get() + c.stringsSize;
        ASSERT_TRUE(named.symbol >= strings.get() && named.symbol < end);
        EXPECT_EQ(std::string(named.symbol, strnlen(named.symbol, static_cast<size_t>(end - named.symbol))), c.name);
        EXPECT_EQ(named.symbolOffset, 4u);
    }
}

void NoReport(const plat::FaultRecord&) {}

// The signals the handler uses from a fault on, the one that stops the
// other threads and the one that cuts short a step of the report that
// waits too long, sent from outside to a game that has not faulted, to the
// process or to one of its threads: nothing happens, where by the kernel's
// default each ended the game at once. Restored, the handler leaves each
// signal's action as it found it.
TEST(FaultHandler, ItsSignalsDoNothingBeforeAFault)
{
    struct Case {
        const char* name;
        int signal;
    };
    const Case cases[] = {
        {"the stop signal", SIGRTMIN + 3},
        {"the deadline signal", SIGRTMIN + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            if (!plat::InstallFaultHandler(&NoReport))
                _exit(90);
            std::thread other([] {
                struct timespec moment{0, 200 * 1000 * 1000};
                while (nanosleep(&moment, &moment) != 0) {
                }
            });
            kill(getpid(), c.signal);
            pthread_kill(other.native_handle(), c.signal);
            other.join();
            plat::RestoreFaultHandler();
            struct sigaction now{};
            sigaction(c.signal, nullptr, &now);
            _exit((now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_DFL ? 0 : 91);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "91: the action before was not put back";
        }
    }
}

[[noreturn]] void WaitForGood(void*)
{
    for (;;)
        pause();
}

// Each case runs in a child of its own, whose exit code names what went
// wrong: 0, nothing.
int TwoThreadsEachCutByItsOwnTime()
{
    // Each thread's step waits until the other's has begun, so both are
    // inside one at once.
    static std::atomic<int> inside{0};
    auto run = [](std::atomic<bool>& cut) {
        cut = !plat::fault::RunWithin(
            500,
            [](void*) {
                inside.fetch_add(1);
                while (inside.load() < 2) {
                    struct timespec moment{0, 1000 * 1000};
                    nanosleep(&moment, nullptr);
                }
                WaitForGood(nullptr);
            },
            nullptr);
    };
    std::atomic<bool> firstCut{false}, secondCut{false};
    std::thread first([&] { run(firstCut); });
    std::thread second([&] { run(secondCut); });
    first.join();
    second.join();
    return firstCut && secondCut ? 0 : 10;
}

struct Nested {
    unsigned outer;
    unsigned inner;
    volatile int innerFinished = -1;  // -1: the inner step never came back
};

int NestedStep(unsigned outer, unsigned inner, bool outerFinishes, int innerFinished)
{
    static Nested nested{};
    nested = Nested{outer, inner};
    const bool finished = plat::fault::RunWithin(
        outer,
        [](void*) { nested.innerFinished = plat::fault::RunWithin(nested.inner, &WaitForGood, nullptr) ? 1 : 0; },
        nullptr);
    if (finished != outerFinishes)
        return 20;
    return nested.innerFinished == innerFinished ? 0 : 21;
}

int TheSignalFromOutsideCutsNothing()
{
    const bool finished = plat::fault::RunWithin(
        5000,
        [](void*) {
            pthread_kill(pthread_self(), plat::fault::DeadlineSignal());
            struct timespec moment{0, 50 * 1000 * 1000};
            while (nanosleep(&moment, &moment) != 0) {
            }
        },
        nullptr);
    return finished ? 0 : 30;
}

// The POSIX timers the process holds; -1 where the kernel lists none.
int TimersOfTheProcess()
{
    std::FILE* list = std::fopen("/proc/self/timers", "r");
    if (list == nullptr)
        return -1;
    int count = 0;
    char line[256];
    while (std::fgets(line, sizeof line, list) != nullptr)
        count += std::strncmp(line, "ID:", 3) == 0 ? 1 : 0;
    std::fclose(list);
    return count;
}

// Runs a case in a child process of its own, for a bounded step's timers
// and signal to be the child's alone, and gives how it ended (its status
// run's result). A step that was not cut waits for good: the guard kills
// it long before its outer step's time.
testutil::ChildEnd EndOfCaseInChild(const std::function<int()>& run)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
        _exit(run());
    if (child < 0) {
        testutil::ChildEnd none;
        none.failure = std::string("could not be started: ") + std::strerror(errno);
        return none;
    }
    return testutil::WaitForChildOrKill(child, std::chrono::seconds(10));
}

struct WayOut {
    plat::fault::StepWayOut at;
    unsigned stepsOut;
    bool nested;  // the step that returns runs inside another one
    bool outerFinishes;  // the outermost step's result
    int innerFinished;  // -1: the inner step never came back
};

// A step that returns at once, alone or inside another, with the time of
// one of them forced up on its way out; neither time is up otherwise.
int ForcedOnTheWayOut(const WayOut& way)
{
    static volatile int innerFinished = -1;
    innerFinished = -1;
    const int timersBefore = TimersOfTheProcess();
    if (timersBefore < 0)
        return 40;
    plat::fault::ForceDeadlineForTesting(way.at, way.stepsOut);
    const bool finished =
        way.nested ? plat::fault::RunWithin(
                         60000,
                         [](void*) { innerFinished = plat::fault::RunWithin(60000, [](void*) {}, nullptr) ? 1 : 0; },
                         nullptr)
                   : plat::fault::RunWithin(60000, [](void*) {}, nullptr);
    if (finished != way.outerFinishes)
        return 41;
    if (innerFinished != way.innerFinished)
        return 42;
    return TimersOfTheProcess() == timersBefore ? 0 : 43;
}

// What a step's result says is whether it returned: a deadline's signal
// that comes after that, before the step has left, cuts nothing of it.
// Every way out deletes the timers the steps armed, the outer step's time
// coming up while the inner one is between leaving and deleting its timer
// too.
TEST(FaultHandler, AReturnedStepFinishedAndLeavesNoTimerArmed)
{
    using plat::fault::StepWayOut;
    struct Case {
        const char* name;
        WayOut way;
    };
    const Case cases[] = {
        {"its own time up just as it returns", {StepWayOut::kReturned, 0, false, true, -1}},
        {"the outer step's time up just as the inner one returns", {StepWayOut::kReturned, 1, true, false, -1}},
        {"the outer step's time up once the inner one has left, its timer not yet deleted",
         {StepWayOut::kLeft, 1, true, false, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testutil::ChildEnd end = EndOfCaseInChild([&] { return ForcedOnTheWayOut(c.way); });
        EXPECT_TRUE(end.ended) << end.failure;
        EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0)
            << "exit code " << (WIFEXITED(end.status) ? WEXITSTATUS(end.status) : -1)
            << " (40: no list of timers, 41: the step's result, 42: the inner step's, 43: a timer left)";
    }
}

// A bounded step is the calling thread's own: two threads inside one at
// once are each cut by its own time. A step inside another ends no later
// than the one around it, whichever time is shorter, and the inner one's
// time comes back to the outer step as any cut does. The deadline's signal
// from anywhere but the step's own timer, before its time is up, cuts
// nothing.
TEST(FaultHandler, BoundedStepsAreEachThreadsOwnAndEndWithTheStepAroundThem)
{
    struct Case {
        const char* name;
        int (*run)();
    };
    const Case cases[] = {
        {"two threads each in a step that waits for good", &TwoThreadsEachCutByItsOwnTime},
        {"a short step inside a long one", [] { return NestedStep(20000, 100, true, 0); }},
        {"a long step inside a short one", [] { return NestedStep(100, 20000, false, -1); }},
        {"the deadline's signal sent from outside", &TheSignalFromOutsideCutsNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testutil::ChildEnd end = EndOfCaseInChild(c.run);
        EXPECT_TRUE(end.ended) << end.failure;
        EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0)
            << "exit code " << (WIFEXITED(end.status) ? WEXITSTATUS(end.status) : -1);
    }
}

class ButtonBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetBackend(&plat::kHeadlessBackend);
        plat::SetMessageBoxQuiet(true);
        plat::ClearScriptedAnswers();
    }
    void TearDown() override
    {
        plat::ClearScriptedAnswers();
        plat::SetMessageBoxQuiet(false);
        plat::SetBackend(nullptr);
    }
};

TEST_F(ButtonBoxes, HeadlessAnswersAreScriptedOrTheDefaultButton)
{
    const std::vector<plat::BoxButton> buttons = {
        {11, "Send", false, false}, {12, "Copy", false, false}, {13, "Close", true, true}};
    EXPECT_EQ(plat::ShowButtonBox("text", "caption", plat::kMbIconError, buttons), 13);
    plat::PushScriptedAnswer(12);
    EXPECT_EQ(plat::ShowButtonBox("second", "box", plat::kMbIconError, buttons), 12);
    EXPECT_EQ(plat::LastMessageBox().caption, "box");
    EXPECT_EQ(plat::LastMessageBox().text, "second");
    EXPECT_EQ(plat::LastMessageBox().answer, 12);

    // Without a default button, the first one.
    const std::vector<plat::BoxButton> plain = {{5, "A", false, false}, {6, "B", false, false}};
    EXPECT_EQ(plat::ShowButtonBox("text", "caption", 0, plain), 5);
    EXPECT_EQ(plat::ShowButtonBox("text", "caption", 0, {}), 0);
}

} // namespace
