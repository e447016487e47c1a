// The names of a fault's addresses: the module, its loadable segment and
// the exported symbol, read from the modules' own tables where the loader
// mapped them. dladdr would give the same, but it takes the loader's lock,
// and at the fault another thread may sit stopped inside dlopen holding
// it (a sound driver's thread opening its plug-ins): the report would never
// come. _dl_find_object finds the module without a lock, and the symbol
// search below reads only memory.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

#include "platform/posix/fault/FaultInternal.h"

namespace plat {

namespace {

// Bounds on what a damaged table could make the search walk.
constexpr size_t kMostDynamicEntries = 4096;
constexpr uint32_t kMostSymbols = 1u << 22;

// The main program's whole path as the kernel knows it, read before any
// fault (nothing may allocate at it).
char gProgramPath[PATH_MAX];
std::atomic_flag gProgramPathTaken = ATOMIC_FLAG_INIT;
std::atomic<bool> gProgramPathKnown{false};

// One module as _dl_find_object gives it: where it is mapped, and its load
// bias.
struct Module {
    uintptr_t start = 0;
    uintptr_t end = 0;
    uintptr_t bias = 0;

    bool Holds(uintptr_t address, size_t size) const
    {
        return address >= start && address <= end && size <= end - address;
    }
    // The loader rewrites a writable dynamic section's addresses in place;
    // a read-only one (the vDSO's) keeps them relative to the bias.
    uintptr_t Address(uintptr_t value) const { return Holds(value, 1) ? value : value + bias; }
};

// The loadable segment of the module that holds the address: the module's
// own program headers, read where the loader mapped them at its start.
void FindSegment(uintptr_t address, const Module& module, FaultAddress& out)
{
    const uintptr_t base = module.start;
    if (!module.Holds(base, sizeof(ElfW(Ehdr))))
        return;
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(base);
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0)
        return;
    if (!module.Holds(base + header->e_phoff, static_cast<size_t>(header->e_phnum) * sizeof(ElfW(Phdr))))
        return;
    const auto* headers = reinterpret_cast<const ElfW(Phdr)*>(base + header->e_phoff);
    const uintptr_t relative = address - module.bias;
    uint32_t segment = 0;
    for (int i = 0; i < header->e_phnum; ++i) {
        if (headers[i].p_type != PT_LOAD)
            continue;
        ++segment;
        const auto start = static_cast<uintptr_t>(headers[i].p_vaddr);
        if (relative >= start && relative - start < static_cast<uintptr_t>(headers[i].p_memsz)) {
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

void fault::RememberProgramPath()
{
    if (gProgramPathTaken.test_and_set())
        return;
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
    Module module;
    module.start = reinterpret_cast<uintptr_t>(found.dlfo_map_start);
    module.end = reinterpret_cast<uintptr_t>(found.dlfo_map_end);
    module.bias = static_cast<uintptr_t>(map->l_addr);
    // The loader gives the main program no name; dladdr names it by argv[0].
    if (map->l_name != nullptr && map->l_name[0] != '\0')
        out.modulePath = map->l_name;
    else if (gProgramPathKnown.load(std::memory_order_acquire))
        out.modulePath = gProgramPath;
    else
        out.modulePath = program_invocation_name;
    FindSegment(address, module, out);
    if (map->l_ld != nullptr)
        FindSymbol(address, module, map->l_ld, out);
}

} // namespace plat
