#pragma once
// What the fault handler's files share: the record made at the fault
// (FaultHandler.cpp), the names of its addresses (FaultNames.cpp), and what
// the rest of the process does from the fault on (FaultAftermath.cpp). For
// platform/posix alone; everything here is safe inside a signal handler.
#include <cstdint>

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
// Neither this process nor a program it starts leaves a core dump.
void KeepNoCoreDump();

// Runs step on the calling thread, for at most the time given: a step
// that waits longer (for a lock another thread holds, a terminal that does
// not take its text) is left where it waits, and false comes back. A step
// left so keeps whatever it had taken (a lock, a half-written line).
bool RunWithin(unsigned milliseconds, void (*step)(void*), void* context);

// Names an address from the loaded modules' own tables without the
// loader's lock, which a stopped thread may hold (it was inside dlopen).
void NameAddress(uintptr_t address, FaultAddress& out);

} // namespace plat::fault
