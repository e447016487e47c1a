/*
 * Keeps the process's command line and asks Linux for the executable's path and the memory of the
 * loaded images. The command line is a global string behind a mutex, empty until it is set, and is
 * handed out as a copy. For the images, dl_iterate_phdr calls CollectImage for each loaded object,
 * which adds one sorted list of its readable segments.
 */
#include "platform/Process.h"

#include <algorithm>
#include <climits>
#include <link.h>
#include <mutex>
#include <unistd.h>

namespace plat {

namespace {
std::mutex gCommandLineLock;
std::string gCommandLine;
}

void SetProcessCommandLine(std::string_view commandLine)
{
    std::lock_guard<std::mutex> guard(gCommandLineLock);
    gCommandLine.assign(commandLine);
}

std::string GetProcessCommandLine()
{
    std::lock_guard<std::mutex> guard(gCommandLineLock);
    return gCommandLine;
}

std::string GetExecutablePath()
{
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return std::string();
    // readlink writes no terminating zero, so the length comes from its result.
    return std::string(buffer, static_cast<size_t>(n));
}

namespace {

int CollectImage(dl_phdr_info* info, size_t, void* data)
{
    auto* images = static_cast<std::vector<std::vector<MemoryRange>>*>(data);
    std::vector<MemoryRange> ranges;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_R) == 0 || segment.p_memsz == 0)
            continue;
        MemoryRange range;
        // Segment addresses are relative to the object's load base.
        range.start = reinterpret_cast<const char*>(info->dlpi_addr + segment.p_vaddr);
        range.length = segment.p_memsz;
        range.writable = (segment.p_flags & PF_W) != 0;
        ranges.push_back(range);
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const MemoryRange& a, const MemoryRange& b) { return a.start < b.start; });
    if (!ranges.empty())
        images->push_back(std::move(ranges));
    // Any other value would end the walk early.
    return 0;
}

} // namespace

std::vector<std::vector<MemoryRange>> LoadedImageRanges()
{
    std::vector<std::vector<MemoryRange>> images;
    dl_iterate_phdr(&CollectImage, &images);
    return images;
}

} // namespace plat
