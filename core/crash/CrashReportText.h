#pragma once
// The report's text as the fault gives it, written by the same steps into a
// text of fixed room inside the fault (plat::FixedText: nothing allocated,
// safe in a signal handler) and into a string after it, when the stack's
// names can be demangled. A frame's symbol goes in through AddFrameSymbol:
// as it is here, demangled on the string's side, which overloads it.
#include <cstddef>
#include <cstdint>

#include "core/crash/CrashCatcher.h"
#include "platform/system/FaultHandler.h"
#include "platform/system/FixedText.h"

namespace Zest::crashreport {

// Addresses are shown with every digit a pointer has.
constexpr int kAddressDigits = static_cast<int>(sizeof(void*) * 2);

// The part after the last '\\' or '/', or the whole path; "" for none.
inline const char* FileNameOnly(const char* path)
{
    if (path == nullptr)
        return "";
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

inline void AddFrameSymbol(plat::FixedText& out, const char* symbol)
{
    out.Add(symbol);
}

template <class Text>
void AddLogicalAddress(Text& out, const plat::FaultAddress& address)
{
    out.AddHex(address.segment, 4).Add(":").AddHex(address.segmentOffset, 8);
}

template <class Text>
void AddSystemInfo(Text& out, const plat::FaultRecord& record)
{
    if (record.systemName[0] == '\0')
        return;
    out.Add(record.systemName).Add(" Ver: ").Add(record.systemRelease).Add(" ").Add(record.systemVersion);
    out.Add(" ").Add(record.machine).Add("\n");
}

// The report's first line: the exception, where and on which thread. It
// needs nothing named, so it goes out before anything else is done.
template <class Text>
void AddFirstLine(Text& out, const plat::FaultRecord& record)
{
    const char* name = GetExceptionName(record.exceptionCode);
    if (name != nullptr && name[0] != '\0')
        out.Add("Exception: ").Add(name).Add(" (code 0x");
    else
        out.Add("Unknown exception: (code 0x");
    out.AddLowerHex(record.exceptionCode).Add(") at address ");
    out.AddHex(record.where.address, kAddressDigits).Add(" in thread ").AddHex(record.threadId, 1).Add("\n");
}

// Where the stack is not whole, the report says so under what it has.
template <class Text>
void AddMissingStack(Text& out, const plat::FaultRecord& record)
{
    switch (record.walk) {
    case plat::FaultRecord::Walk::Whole:
        return;
    case plat::FaultRecord::Walk::NotYet:
        out.Add("(The rest of the stack is missing: the report ended before it was walked.)\n");
        return;
    case plat::FaultRecord::Walk::Stopped:
        out.Add("(The rest of the stack is missing: its walk waited more than ");
        out.AddDecimal(plat::kFaultStackWalkMilliseconds).Add(" ms, for a lock another thread holds.)\n");
        return;
    }
}

// The report without the application's part: the first line, the module
// and logical address, the stack, the registers and the system.
template <class Text>
void AddFaultReport(Text& out, const plat::FaultRecord& record)
{
    AddFirstLine(out, record);
    out.Add("Module: ").Add(FileNameOnly(record.where.modulePath)).Add("\n");
    out.Add("Logical Address: ");
    AddLogicalAddress(out, record.where);
    out.Add("\n\n");

    for (int i = 0; i < record.frameCount; ++i) {
        const plat::FaultAddress& frame = record.frames[i];
        out.AddHex(frame.address, kAddressDigits).Add(" ");
        if (frame.symbol != nullptr) {
            AddFrameSymbol(out, frame.symbol);
            out.Add("+").AddHex(frame.symbolOffset, 1);
        } else {
            AddLogicalAddress(out, frame);
            out.Add(" ").Add(FileNameOnly(frame.modulePath));
        }
        out.Add("\n");
    }
    AddMissingStack(out, record);
    out.Add("\n");

    if (record.registerCount > 0) {
        for (int i = 0; i < record.registerCount; ++i) {
            const plat::FaultRegister& reg = record.registers[i];
            out.Add(reg.name).Add(":").AddHex(reg.value, reg.digits);
            out.Add(reg.lineBreakAfter || i + 1 == record.registerCount ? "\n" : " ");
        }
        out.Add("\n");
    }

    AddSystemInfo(out, record);
}

} // namespace Zest::crashreport
