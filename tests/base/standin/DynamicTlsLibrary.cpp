// A library with thread-local storage of its own: loaded with dlopen, it
// gets a block of it in each thread that touches it, allocated by the C
// library as the thread first asks for it, as the 3-D drivers' libraries do.

extern "C" __attribute__((visibility("default"))) void* DynamicTlsBlock()
{
    static thread_local char block[8];
    block[0] = 1;
    return block;
}
