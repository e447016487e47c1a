#pragma once
// What the fault handler's files share: the record made at the fault
// (FaultHandler.cpp), the names of its addresses (FaultNames.cpp), and what
// the rest of the process does from the fault on (FaultAftermath.cpp). For
// platform/posix alone; everything here but ReachEveryThread is safe inside
// a signal handler.
#include <cstddef>
#include <cstdint>

#include <elf.h>
#include <link.h>

#include "platform/system/FaultHandler.h"

namespace plat::fault {

// From the fault on, a watchdog ends the process with kFaultExitStatus
// should a step of the report hang.
void StartWatchdog();
// A request to end after the fault ends the process with kFaultExitStatus
// once the report is saved.
void EndOnRequestsAfterTheFault();
// Every other thread of the process stops where it is, for good.
void StopOtherThreads(uint32_t self);
// Before a fault, the signal that stops the threads at one does nothing
// (sent from outside, it would otherwise end the game at once, unsaved);
// the action that was there before comes back on restoring.
void QuietStopSignalUntilAFault();
void RestoreStopSignal();
// The same for the signal that cuts a step of the report short
// (RunWithin): sent from outside before a fault, it does nothing.
void QuietDeadlineSignalUntilAFault();
void RestoreDeadlineSignal();
// The signal that cuts a bounded step short (SIGRTMIN + 4).
int DeadlineSignal();
// The signal that stops every other thread at a fault (SIGRTMIN + 3).
int StopSignal();
// Every thread of the process, whoever starts it, gets an alternate stack
// and keeps the fault signals and the stop signal unblocked
// (FaultThreads.cpp); this finds the C library's calls it stands in front
// of, outside any signal handler.
void ReachEveryThread();
// The calling thread takes the signals of its own faults (SIGSEGV, SIGBUS,
// SIGILL, SIGFPE) whatever mask it inherited: blocked, such a fault ends the
// process by the kernel's default action, and one raised waits for good.
// And it takes the stop signal: blocked, it leaves the thread running
// after a fault elsewhere, the game playing on.
void UnblockTheHandlersSignals();
// The calling thread, the main one, takes the requests to end (SIGTERM,
// SIGINT, SIGHUP, SIGQUIT) whatever mask it inherited: before a fault the
// first three are the game's (a close of its window) and SIGQUIT keeps its
// default end, after one all four end the crash.
// The threads the libraries start may block them; the main thread takes
// them for the whole process, stopped or not.
void UnblockTheRequestsToEnd();
// Neither this process nor a program it starts leaves a core dump.
void KeepNoCoreDump();

// Runs step on the calling thread, for at most the time given: a step
// that waits longer (for a lock another thread holds, a terminal that does
// not take its text) is left where it waits, and false comes back. A step
// left so keeps whatever it had taken (a lock, a half-written line). Each
// thread's steps are its own; a step run inside another one on the same
// thread is left with it when the outer one's time is up first.
bool RunWithin(unsigned milliseconds, void (*step)(void*), void* context);
// For tests alone: the calling thread's next step to return has the time
// of the step stepsOut steps out from it (0: its own) up at the point of
// its way out given, and the deadline's signal comes there, as that
// step's timer's would. kReturned: the step has returned and is still the
// thread's innermost; kLeft: it has left the thread's steps, its timer not
// yet deleted.
enum class StepWayOut { kNone, kReturned, kLeft };
void ForceDeadlineForTesting(StepWayOut at, unsigned stepsOut);
// At a fault on the calling thread, before its report: the steps it was
// inside (a fatal end's) never return, and their time no longer counts.
// The report's own steps are bounded each by its own time.
void SetAsideTheThreadsSteps();
// The kernel's id of the thread whose fault is being reported; 0 before
// the first fault. Another thread's steps are no longer cut from then on:
// the fault has stopped that thread where it stands, and its end is the
// report's.
uint32_t ReportingThread();

// Names an address from the loaded modules' own tables without the
// loader's lock, which a stopped thread may hold (it was inside dlopen).
void NameAddress(uintptr_t address, FaultAddress& out);
// Reads the main program's whole path and its program headers once,
// before any fault, for NameAddress: argv[0] may be relative to a folder
// the program has left since, or any word at all, and a program linked to
// a fixed place with gaps between its segments keeps its headers where
// nothing at the fault points. Until it is called, or where it cannot read
// the path, the main program is named by argv[0].
void RememberTheProgram();

// A module's dynamic symbol table, its string table and its load bias, as
// its dynamic section gives them, each checked to lie in the module.
struct SymbolTable {
    const ElfW(Sym)* symbols = nullptr;
    uint32_t count = 0;
    const char* strings = nullptr;
    size_t stringsSize = 0;
    uintptr_t bias = 0;
};
// Names the address by the table's exported symbol whose extent holds it,
// as dladdr chooses it; leaves the symbol null when none does.
void NameSymbol(uintptr_t address, const SymbolTable& table, FaultAddress& out);

} // namespace plat::fault
