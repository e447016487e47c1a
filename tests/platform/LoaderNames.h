#pragma once
// The names the loader gives an address, through dladdr and the program
// headers dl_iterate_phdr hands out (both take the loader's lock, which a
// test may), that the names a fault gives without the lock are held to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

#include "platform/posix/fault/FaultInternal.h"
#include "platform/system/FaultHandler.h"

namespace testutil {

// A loadable segment where the loader mapped it.
struct LoadedSegment {
    uintptr_t start = 0;
    uintptr_t size = 0;

    bool Holds(uintptr_t address) const { return address >= start && address - start < size; }
};

// The loadable segments, in the order of the program headers, of the module
// one of whose segments holds the address; none where no module's does.
inline std::vector<LoadedSegment> LoadedSegmentsAround(uintptr_t address)
{
    struct Search {
        uintptr_t address;
        std::vector<LoadedSegment> found;
    } search{address, {}};
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) -> int {
            auto& wanted = *static_cast<Search*>(data);
            std::vector<LoadedSegment> segments;
            for (size_t i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& header = info->dlpi_phdr[i];
                if (header.p_type == PT_LOAD)
                    segments.push_back({info->dlpi_addr + header.p_vaddr, header.p_memsz});
            }
            if (std::none_of(segments.begin(), segments.end(),
                             [&](const LoadedSegment& s) { return s.Holds(wanted.address); }))
                return 0;
            wanted.found = std::move(segments);
            return 1;
        },
        &search);
    return search.found;
}

// The most room, in whole pages of the system's, between two segments in a
// row: where it is a page or more, the loader counts the module as one whose
// segments are apart.
inline uintptr_t WidestGap(const std::vector<LoadedSegment>& segments)
{
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t widest = 0;
    for (size_t i = 1; i < segments.size(); ++i) {
        const uintptr_t end = (segments[i - 1].start + segments[i - 1].size + page - 1) / page * page;
        const uintptr_t next = segments[i].start / page * page;
        if (next > end)
            widest = std::max(widest, next - end);
    }
    return widest;
}

// The main program's whole path, wherever the program has gone since its
// start and whatever argv[0] it was given: the file that is running.
inline void ExpectTheProgramsWholePath(const char* path)
{
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path[0], '/') << path;
    std::error_code error;
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe", error)) << path;
}

// The fault's names of the address are the loader's: the module, the
// loadable segment and the offset in it, the exported symbol that covers
// the address and the offset in it, or none.
inline void ExpectNamedAsTheLoaderNamesIt(uintptr_t address)
{
    SCOPED_TRACE(testing::Message() << "address 0x" << std::hex << address);
    Dl_info info{};
    void* entry = nullptr;
    ASSERT_NE(dladdr1(reinterpret_cast<void*>(address), &info, &entry, RTLD_DL_SYMENT), 0);
    plat::FaultAddress named;
    plat::fault::NameAddress(address, named);
    EXPECT_EQ(named.address, address);
    ASSERT_NE(named.modulePath, nullptr);
    // dladdr names the main program by argv[0], the fault by its whole
    // path.
    if (std::strcmp(info.dli_fname, program_invocation_name) == 0)
        ExpectTheProgramsWholePath(named.modulePath);
    else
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
    const std::vector<LoadedSegment> segments = LoadedSegmentsAround(address);
    const auto holding = std::find_if(segments.begin(), segments.end(),
                                      [&](const LoadedSegment& s) { return s.Holds(address); });
    ASSERT_NE(holding, segments.end()) << "no loadable segment holds it";
    EXPECT_EQ(named.segment, static_cast<uint32_t>(holding - segments.begin() + 1));
    EXPECT_EQ(named.segmentOffset, address - holding->start);
}

// Places in one module whose loadable segments lie at least a page apart,
// each in a segment none of the others lies in, are named as the loader
// names them, at the place and a few bytes into it, and so are both ends
// of each of the module's segments.
inline void ExpectEachSegmentNamedAsTheLoaderNamesIt(const std::vector<uintptr_t>& places)
{
    ASSERT_FALSE(places.empty());
    const std::vector<LoadedSegment> segments = LoadedSegmentsAround(places.front());
    ASSERT_GE(WidestGap(segments), static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)))
        << "the module was linked with its segments less than a page apart";
    std::vector<size_t> holding;
    for (uintptr_t place : places) {
        const auto segment = std::find_if(segments.begin(), segments.end(),
                                          [&](const LoadedSegment& s) { return s.Holds(place); });
        ASSERT_NE(segment, segments.end()) << std::hex << "0x" << place << " lies in another module";
        holding.push_back(static_cast<size_t>(segment - segments.begin()));
        ExpectNamedAsTheLoaderNamesIt(place);
        ExpectNamedAsTheLoaderNamesIt(place + 3);
    }
    std::sort(holding.begin(), holding.end());
    EXPECT_EQ(std::unique(holding.begin(), holding.end()), holding.end()) << "two places lie in one segment";
    for (const LoadedSegment& segment : segments) {
        ExpectNamedAsTheLoaderNamesIt(segment.start);
        ExpectNamedAsTheLoaderNamesIt(segment.start + segment.size - 1);
    }
}

} // namespace testutil
