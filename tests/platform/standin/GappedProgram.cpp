// A program linked with pages between its loadable segments, which the
// loader then gives out one segment at a time, names addresses in each of
// its segments as a fault would and holds the names to the loader's. Built
// both to be placed anywhere and for a fixed place; FaultHandlerTest runs
// each.
#include <gtest/gtest.h>

#include "platform/posix/fault/FaultInternal.h"
#include "tests/platform/LoaderNames.h"
#include "tests/platform/standin/GappedModule.h"

namespace {

TEST(GappedProgram, AddressesInEachSegmentAreNamedAsTheLoaderNamesThem)
{
    // As the fault handler does when it is installed.
    plat::fault::RememberTheProgram();
    testutil::ExpectEachSegmentNamedAsTheLoaderNamesIt({
        reinterpret_cast<uintptr_t>(&GappedFunction),
        reinterpret_cast<uintptr_t>(&GappedData),
        reinterpret_cast<uintptr_t>(&GappedConstant),
    });
    testutil::ExpectNamedAsTheLoaderNamesIt(reinterpret_cast<uintptr_t>(&GappedPointer) + 1);
}

} // namespace
