// A library linked with only the old hash table (DT_HASH, no DT_GNU_HASH),
// as older toolchains and some systems' libraries still are: the number of
// its symbols comes from that table. Its functions have plain C names, so
// that the linker's options can name places in them.

extern "C" {

__attribute__((visibility("default"), noinline)) int SysvHashFirst(int value)
{
    return value * 3 + 1;
}

__attribute__((visibility("default"), noinline)) int SysvHashSecond(int value)
{
    for (int i = 0; i < value; ++i)
        value ^= i * 7;
    return value;
}

__attribute__((visibility("default"))) int SysvHashTable[16] = {1, 2, 3};

// Not exported: no symbol the loader knows covers an address in it.
__attribute__((visibility("hidden"), noinline)) int SysvHashHidden(int value)
{
    return value - 5;
}

__attribute__((visibility("default"))) void* SysvHashHiddenAddress()
{
    return reinterpret_cast<void*>(&SysvHashHidden);
}
}
