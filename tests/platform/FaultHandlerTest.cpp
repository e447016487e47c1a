#include "platform/system/FaultHandler.h"
#include "platform/system/FixedText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Backend.h"
#include "platform/posix/FaultInternal.h"
#include "platform/window/MessageBox.h"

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
// dladdr gives with it: in the program, in shared libraries (relocated
// tables) and in the vDSO (tables left as linked), at a symbol's start, in
// its middle, and where no exported symbol covers the address.
TEST(FaultHandler, AddressesAreNamedAsTheLoaderNamesThem)
{
    std::vector<uintptr_t> addresses = {
        reinterpret_cast<uintptr_t>(&plat::ExceptionCodeForSignal),
        reinterpret_cast<uintptr_t>(&plat::ExceptionCodeForSignal) + 5,
        reinterpret_cast<uintptr_t>(&std::fwrite),
        reinterpret_cast<uintptr_t>(&std::fwrite) + 17,
        reinterpret_cast<uintptr_t>(static_cast<double (*)(double)>(&std::cos)) + 3,
        reinterpret_cast<uintptr_t>(&dlopen) + 1,
        reinterpret_cast<uintptr_t>(&typeid(std::string)),
    };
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
    for (uintptr_t address : addresses) {
        SCOPED_TRACE(std::to_string(address));
        Dl_info info{};
        void* entry = nullptr;
        ASSERT_NE(dladdr1(reinterpret_cast<void*>(address), &info, &entry, RTLD_DL_SYMENT), 0);
        plat::FaultAddress named;
        plat::fault::NameAddress(address, named);
        EXPECT_EQ(named.address, address);
        ASSERT_NE(named.modulePath, nullptr);
        EXPECT_STREQ(named.modulePath, info.dli_fname);
        const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
        const bool covered = info.dli_sname != nullptr && symbol != nullptr &&
                             address - reinterpret_cast<uintptr_t>(info.dli_saddr) <
                                 std::max<uintptr_t>(symbol->st_size, 1);
        if (covered) {
            ASSERT_NE(named.symbol, nullptr);
            EXPECT_STREQ(named.symbol, info.dli_sname);
            EXPECT_EQ(named.symbolOffset, address - reinterpret_cast<uintptr_t>(info.dli_saddr));
        } else {
            EXPECT_EQ(named.symbol, nullptr) << named.symbol;
        }
        EXPECT_NE(named.segment, 0u);
    }
    // Memory no module holds has no name.
    plat::FaultAddress nowhere;
    plat::fault::NameAddress(16, nowhere);
    EXPECT_EQ(nowhere.modulePath, nullptr);
    EXPECT_EQ(nowhere.symbol, nullptr);
}

void NoReport(const plat::FaultRecord&) {}

// The signal that stops the other threads at a fault, sent from outside to
// a game that has not faulted, to the process or to one of its threads:
// nothing happens, where by the kernel's default it ended the game at once.
TEST(FaultHandler, TheStopSignalDoesNothingBeforeAFault)
{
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
        kill(getpid(), SIGRTMIN + 3);
        pthread_kill(other.native_handle(), SIGRTMIN + 3);
        other.join();
        plat::RestoreFaultHandler();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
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
