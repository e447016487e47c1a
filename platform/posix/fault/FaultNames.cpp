// The names of a fault's addresses: the module, its loadable segment and
// the exported symbol, read from the modules' own tables where the loader
// mapped them. dladdr would give the same, but it takes the loader's lock,
// and at the fault another thread may sit stopped inside dlopen holding
// it (a sound driver's thread opening its plug-ins): the report would never
// come. _dl_find_object finds the module without a lock, and the search
// below reads only memory.
//
// The range _dl_find_object gives with the module is not the module's
// extent wherever a link left a page or more between two of its loadable
// segments (whether it does can hang on no more than the length of the
// folder's path the program was built in): the loader then gives the main
// program's segments one by one, so an address in its code finds only its
// code's segment, and a library's range takes in the pages between its
// segments, which are mapped without access. The range is therefore taken
// for no more than where to look for the module's header. The module's
// extent comes from its own program headers, and every read below is held
// to lie inside one of its loadable segments. The main program's program
// headers are those the kernel handed it at its start (AT_PHDR), copied as
// the handler is installed; another module's follow its ELF header, which
// lies at the start of its first segment: at its load bias for a module
// linked to start at 0, as nearly all are, else at the start of the range
// the loader gives for it.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/auxv.h>
#include <unistd.h>

#include "platform/posix/fault/FaultInternal.h"

namespace plat {

namespace {

// Bounds on what a damaged table could make the search walk.
constexpr size_t kMostDynamicEntries = 4096;
constexpr uint32_t kMostSymbols = 1u << 22;
// A program has a dozen program headers or so; one with more than this is
// looked up as the other modules are.
constexpr size_t kMostProgramHeaders = 64;
// The smallest page any system maps: from a mapped place at a multiple of
// it, that much is mapped whatever the system's page.
constexpr uintptr_t kSmallestPage = 4096;

// The main program's whole path as the kernel knows it, its program headers
// and its link map, read before any fault (nothing may allocate at it).
char gProgramPath[PATH_MAX];
ElfW(Phdr) gProgramHeaders[kMostProgramHeaders];
size_t gProgramHeaderCount = 0;
const struct link_map* gProgramMap = nullptr;
std::atomic_flag gProgramTaken = ATOMIC_FLAG_INIT;
std::atomic<bool> gProgramPathKnown{false};
std::atomic<bool> gProgramHeadersKnown{false};

// One module as its program headers give it: its loadable segments, and its
// load bias.
struct Module {
    const ElfW(Phdr)* headers = nullptr;
    size_t headerCount = 0;
    uintptr_t bias = 0;

    // Inside one loadable segment: what lies between two of them is not
    // mapped, or mapped without access.
    bool Holds(uintptr_t address, size_t size) const
    {
        for (size_t i = 0; i < headerCount; ++i) {
            if (headers[i].p_type != PT_LOAD)
                continue;
            const uintptr_t start = bias + static_cast<uintptr_t>(headers[i].p_vaddr);
            const auto length = static_cast<uintptr_t>(headers[i].p_memsz);
            if (address >= start && address - start <= length && size <= length - (address - start))
                return true;
        }
        return false;
    }
    // The loader rewrites a writable dynamic section's addresses in place;
    // a read-only one (the vDSO's) keeps them relative to the bias.
    uintptr_t Address(uintptr_t value) const { return Holds(value, 1) ? value : value + bias; }
};

// The module's program headers behind an ELF header at the place. A place
// is looked at only where the loader counts it as the module's and it
// starts a page, and neither place looked at can lie between two segments
// (the bias lies at or before the module's first segment; the loader's
// range starts at a segment): so its page is mapped, and the header and
// its program headers must lie in that page. The module's first segment
// must map the file's start there.
bool ReadHeadersAt(uintptr_t place, const struct link_map* map, Module& module)
{
    if (place == 0 || place % kSmallestPage != 0)
        return false;
    struct dl_find_object found{};
    if (_dl_find_object(reinterpret_cast<void*>(place), &found) != 0 || found.dlfo_link_map != map)
        return false;
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(place);
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_phentsize != sizeof(ElfW(Phdr)))
        return false;
    const size_t size = static_cast<size_t>(header->e_phnum) * sizeof(ElfW(Phdr));
    if (header->e_phoff < sizeof(ElfW(Ehdr)) || header->e_phoff > kSmallestPage ||
        size > kSmallestPage - header->e_phoff)
        return false;
    const auto* headers = reinterpret_cast<const ElfW(Phdr)*>(place + header->e_phoff);
    for (size_t i = 0; i < header->e_phnum; ++i) {
        if (headers[i].p_type != PT_LOAD)
            continue;
        if (headers[i].p_offset != 0 || module.bias + static_cast<uintptr_t>(headers[i].p_vaddr) != place ||
            headers[i].p_filesz < header->e_phoff + size)
            return false;
        module.headers = headers;
        module.headerCount = header->e_phnum;
        return true;
    }
    return false;
}

// The module's program headers, and so its extent, from the module itself;
// rangeStart is where the loader's range for the address starts.
bool FindHeaders(const struct link_map* map, uintptr_t rangeStart, Module& module)
{
    module.bias = static_cast<uintptr_t>(map->l_addr);
    if (gProgramHeadersKnown.load(std::memory_order_acquire) && map == gProgramMap) {
        module.headers = gProgramHeaders;
        module.headerCount = gProgramHeaderCount;
        return true;
    }
    return ReadHeadersAt(module.bias, map, module) ||
           (rangeStart != module.bias && ReadHeadersAt(rangeStart, map, module));
}

// The loadable segment of the module that holds the address.
void FindSegment(uintptr_t address, const Module& module, FaultAddress& out)
{
    const uintptr_t relative = address - module.bias;
    uint32_t segment = 0;
    for (size_t i = 0; i < module.headerCount; ++i) {
        const ElfW(Phdr)& header = module.headers[i];
        if (header.p_type != PT_LOAD)
            continue;
        ++segment;
        const auto start = static_cast<uintptr_t>(header.p_vaddr);
        if (relative >= start && relative - start < static_cast<uintptr_t>(header.p_memsz)) {
            out.segment = segment;
            out.segmentOffset = relative - start;
            return;
        }
    }
}

// The number of entries in the dynamic symbol table, from its GNU hash
// table: the highest symbol any bucket's chain reaches, plus one.
uint32_t CountFromGnuHash(const Module& module, uintptr_t table)
{
    if (!module.Holds(table, 4 * sizeof(uint32_t)))
        return 0;
    const auto* words = reinterpret_cast<const uint32_t*>(table);
    const uint32_t bucketCount = words[0];
    const uint32_t firstHashed = words[1];
    const uint32_t bloomWords = words[2];
    const uintptr_t buckets = table + 4 * sizeof(uint32_t) + static_cast<uintptr_t>(bloomWords) * sizeof(ElfW(Addr));
    if (bucketCount > kMostSymbols || bloomWords > kMostSymbols ||
        !module.Holds(buckets, static_cast<size_t>(bucketCount) * sizeof(uint32_t)))
        return 0;
    const auto* bucket = reinterpret_cast<const uint32_t*>(buckets);
    uint32_t last = 0;
    for (uint32_t i = 0; i < bucketCount; ++i) {
        if (bucket[i] > last)
            last = bucket[i];
    }
    if (last < firstHashed)
        return firstHashed;
    const uintptr_t chain = buckets + static_cast<uintptr_t>(bucketCount) * sizeof(uint32_t);
    // The last chain ends at the entry whose lowest bit is set.
    for (; last < kMostSymbols; ++last) {
        const uintptr_t entry = chain + static_cast<uintptr_t>(last - firstHashed) * sizeof(uint32_t);
        if (!module.Holds(entry, sizeof(uint32_t)))
            return 0;
        if ((*reinterpret_cast<const uint32_t*>(entry) & 1u) != 0)
            return last + 1;
    }
    return 0;
}

// The module's symbol table as its dynamic section gives it, and the
// symbol in it that holds the address.
void FindSymbol(uintptr_t address, const Module& module, const ElfW(Dyn)* dynamic, FaultAddress& out)
{
    uintptr_t symbols = 0;
    uintptr_t strings = 0;
    size_t stringsSize = 0;
    uintptr_t gnuHash = 0;
    uintptr_t sysvHash = 0;
    for (size_t i = 0; i < kMostDynamicEntries; ++i) {
        if (!module.Holds(reinterpret_cast<uintptr_t>(dynamic + i), sizeof(ElfW(Dyn))))
            return;
        const ElfW(Dyn)& entry = dynamic[i];
        if (entry.d_tag == DT_NULL)
            break;
        switch (entry.d_tag) {
        case DT_SYMTAB: symbols = module.Address(entry.d_un.d_ptr); break;
        case DT_STRTAB: strings = module.Address(entry.d_un.d_ptr); break;
        case DT_STRSZ: stringsSize = static_cast<size_t>(entry.d_un.d_val); break;
        case DT_GNU_HASH: gnuHash = module.Address(entry.d_un.d_ptr); break;
        case DT_HASH: sysvHash = module.Address(entry.d_un.d_ptr); break;
        default: break;
        }
    }
    if (symbols == 0 || strings == 0 || !module.Holds(strings, stringsSize))
        return;
    uint32_t count = 0;
    if (gnuHash != 0)
        count = CountFromGnuHash(module, gnuHash);
    else if (sysvHash != 0 && module.Holds(sysvHash, 2 * sizeof(uint32_t)))
        count = reinterpret_cast<const uint32_t*>(sysvHash)[1];
    if (count == 0 || count > kMostSymbols || !module.Holds(symbols, static_cast<size_t>(count) * sizeof(ElfW(Sym))))
        return;
    fault::SymbolTable table;
    table.symbols = reinterpret_cast<const ElfW(Sym)*>(symbols);
    table.count = count;
    table.strings = reinterpret_cast<const char*>(strings);
    table.stringsSize = stringsSize;
    table.bias = module.bias;
    fault::NameSymbol(address, table, out);
}

} // namespace

// A defined, global symbol (not thread-local), the nearest below. An
// absolute symbol is passed over: its value is a number the linker was
// given, which the loader does not move by the module's bias, so it names
// no place in the module (dladdr passes it over too). A name must end
// inside the string table: what lies past the table's end is not the
// module's, and the report would read on until some zero byte or a second
// fault. Such a symbol is passed over, as one whose name starts past the
// end is, and an alias at the same place stands for it.
void fault::NameSymbol(uintptr_t address, const SymbolTable& table, FaultAddress& out)
{
    const ElfW(Sym)* best = nullptr;
    for (uint32_t i = 0; i < table.count; ++i) {
        const ElfW(Sym)& symbol = table.symbols[i];
        // A symbol's binding is its info's high four bits, its type the low
        // four, in 32-bit and 64-bit tables alike.
        if (symbol.st_shndx == SHN_UNDEF || symbol.st_shndx == SHN_ABS || symbol.st_value == 0 ||
            (symbol.st_info >> 4) == STB_LOCAL || (symbol.st_info & 0xF) == STT_TLS)
            continue;
        const uintptr_t start = table.bias + static_cast<uintptr_t>(symbol.st_value);
        const auto size = static_cast<uintptr_t>(symbol.st_size);
        if (address < start || (size == 0 ? address != start : address - start >= size))
            continue;
        if (best != nullptr && best->st_value >= symbol.st_value)
            continue;
        if (symbol.st_name >= table.stringsSize ||
            std::memchr(table.strings + symbol.st_name, '\0', table.stringsSize - symbol.st_name) == nullptr)
            continue;
        best = &symbol;
    }
    if (best == nullptr)
        return;
    out.symbol = table.strings + best->st_name;
    out.symbolOffset = address - (table.bias + static_cast<uintptr_t>(best->st_value));
}

void fault::RememberTheProgram()
{
    if (gProgramTaken.test_and_set())
        return;
    // The kernel's word of where the program's headers were mapped; the
    // loader takes the program's own from it too.
    const auto* headers = reinterpret_cast<const ElfW(Phdr)*>(getauxval(AT_PHDR));
    const auto count = static_cast<size_t>(getauxval(AT_PHNUM));
    struct dl_find_object found{};
    if (headers != nullptr && count > 0 && count <= kMostProgramHeaders &&
        _dl_find_object(const_cast<ElfW(Phdr)*>(headers), &found) == 0 && found.dlfo_link_map != nullptr) {
        std::memcpy(gProgramHeaders, headers, count * sizeof(ElfW(Phdr)));
        gProgramHeaderCount = count;
        gProgramMap = found.dlfo_link_map;
        gProgramHeadersKnown.store(true, std::memory_order_release);
    }
    const ssize_t length = readlink("/proc/self/exe", gProgramPath, sizeof gProgramPath);
    // A path cut short by the buffer would name another file.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof gProgramPath)
        return;
    gProgramPath[length] = '\0';
    gProgramPathKnown.store(true, std::memory_order_release);
}

void fault::NameAddress(uintptr_t address, FaultAddress& out)
{
    out = FaultAddress{};
    out.address = address;
    struct dl_find_object found{};
    if (_dl_find_object(reinterpret_cast<void*>(address), &found) != 0 || found.dlfo_link_map == nullptr)
        return;
    const struct link_map* map = found.dlfo_link_map;
    // The loader gives the main program no name; dladdr names it by argv[0].
    if (map->l_name != nullptr && map->l_name[0] != '\0')
        out.modulePath = map->l_name;
    else if (gProgramPathKnown.load(std::memory_order_acquire))
        out.modulePath = gProgramPath;
    else
        out.modulePath = program_invocation_name;
    Module module;
    if (!FindHeaders(map, reinterpret_cast<uintptr_t>(found.dlfo_map_start), module))
        return;
    FindSegment(address, module, out);
    if (map->l_ld != nullptr)
        FindSymbol(address, module, map->l_ld, out);
}

} // namespace plat
