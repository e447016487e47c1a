#pragma once
// A thread that holds the unwinder's own lock for good, as the GL driver's
// shader compiler holds it for a moment while it registers or drops the
// frame tables of the code it compiled, and as a thread stopped at a fault
// in that moment holds it for ever.

namespace testsupport {

// Starts the thread and returns once it holds the lock. False when this
// unwinder takes no lock to look a frame up (one that searches its
// registered tables without a lock), or the program's own frame table
// cannot be found to register.
bool HoldTheUnwindersLock();

} // namespace testsupport
