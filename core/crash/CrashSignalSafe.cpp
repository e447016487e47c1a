// The crash catcher inside the fault: what runs on the faulting thread
// before anything may allocate or lock. Only calls that are safe in a signal
// handler: fixed buffers, open, write, rename. Everything after it is in
// CrashCatcher.cpp.
#include "core/crash/CrashCatcher.h"

#include "core/app/ZestAppBase.h"
#include "core/crash/CrashReportState.h"
#include "core/crash/CrashReportText.h"
#include "platform/files/CrashSafeFile.h"
#include "platform/system/FaultHandler.h"
#include "platform/system/FixedText.h"

namespace Zest {

// A crash is one of the program's fatal errors and ends the run as they do.
static_assert(plat::kFaultExitStatus == kFatalErrorExitCode);

namespace {

struct ExceptionName {
    uint32_t code;
    const char* name;
};

// Searched in order; the first row with the code names it.
const ExceptionName kExceptionNames[] = {
    {0x40000005u, "Segment Notification"},
    {0x80000003u, "Breakpoint"},
    {0x80000004u, "Single step"},
    {0x00000000u, "Wait 0"},
    {0x00000080u, "Abandoned Wait 0"},
    {0x000000C0u, "User APC"},
    {0x00000102u, "Timeout"},
    {0x00000103u, "Pending"},
    {0x80000001u, "Guard Page Violation"},
    {0x80000002u, "Data Type Misalignment"},
    {0xC0000005u, "Access Violation"},
    {0xC0000006u, "In Page Error"},
    {0xC0000017u, "No Memory"},
    {0xC000001Du, "Illegal Instruction"},
    {0xC0000025u, "Noncontinuable Exception"},
    {0xC0000026u, "Invalid Disposition"},
    {0xC000008Cu, "Array Bounds Exceeded"},
    {0xC000008Du, "Float Denormal Operand"},
    {0xC000008Eu, "Divide by Zero"},
    {0xC000008Fu, "Float Inexact Result"},
    {0xC0000090u, "Float Invalid Operation"},
    {0xC0000091u, "Float Overflow"},
    {0xC0000092u, "Float Stack Check"},
    {0xC0000093u, "Float Underflow"},
    {0xC0000094u, "Integer Divide by Zero"},
    {0xC0000095u, "Integer Overflow"},
    {0xC0000096u, "Privileged Instruction"},
    {0xC00000FDu, "Stack Overflow"},
    {0xC000013Au, "Ctrl+C Exit"},
};

// Written inside the fault: static, so nothing is allocated there.
char gFaultText[64 * 1024];

} // namespace

const char* GetExceptionName(uint32_t code)
{
    for (const ExceptionName& row : kExceptionNames) {
        if (row.code == code)
            return row.name;
    }
    return nullptr;
}

void CrashFirstLine(const plat::FaultRecord& record)
{
    // To standard error before anything that may hang (the stack's walk, a
    // file system that does not answer): the window (or, headless, its
    // text there) may never come if the fault left the heap broken.
    static char line[256];
    plat::FixedText text(line, sizeof line);
    crashreport::AddFirstLine(text, record);
    plat::WriteToStandardError(text.Data(), text.Size());
}

namespace {

// The report without the application's part, as far as the record goes.
// Where the application's part is to follow, the file says it is missing
// until it is written again with it: a step after this one may wait for
// good on what the fault left taken (the heap), and the watchdog ends it.
void SaveFaultReport(const plat::FaultRecord& record, bool applicationPartToCome)
{
    plat::FixedText text(gFaultText, sizeof gFaultText);
    crashreport::AddFaultReport(text, record);
    if (applicationPartToCome)
        text.Add("\n").Add(crashreport::kApplicationPartMissing).Add("\n");
    plat::CrashSafeFile file;
    if (file.Open(crashreport::kTempName, crashreport::kFileName)) {
        file.Write(text.Data(), text.Size());
        file.Write("\n", 1);
        file.Commit();
    }
}

} // namespace

void CrashBeforeTheWalk(const plat::FaultRecord& record)
{
    // Should the walk never end (a broken stack faults the unwinder), the
    // file still holds the fault, where it was and the registers, and says
    // that the stack is missing.
    SaveFaultReport(record, gCrashApp != nullptr);
}

void CrashExceptionFilter(const plat::FaultRecord& record)
{
    // First, inside the fault: the report without the application's part
    // to the file, and the demo being recorded.
    ZestAppBase* app = gCrashApp;
    SaveFaultReport(record, app != nullptr);

    bool demoClosed = app != nullptr && app->WriteDemoFileOnCrash();
    // What must outlive the process is on disk: a request to end may end
    // it from here on.
    plat::FaultReportSaved();

    crashreport::ReportAfterTheFault(record, app, demoClosed);
}

bool InstallCrashCatcher()
{
    return plat::InstallFaultHandler(&CrashExceptionFilter, &CrashFirstLine, &CrashBeforeTheWalk);
}

void RestoreExceptionFilter()
{
    plat::RestoreFaultHandler();
}

} // namespace Zest
