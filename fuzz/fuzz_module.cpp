// Tracker modules are outside data, handed to libopenmpt from memory as the
// music back ends read them. A module that loads must render, loop, jump to
// any order and change its amplification and ramping without ever writing
// more frames than it was asked for.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/audio/MusicStreams.h"

namespace {

constexpr uint32_t kBlock = 1024;

void Play(plat::ModuleSource& module, int blocks)
{
    // One frame more than asked for, which must stay untouched.
    std::vector<int16_t> out(size_t(kBlock + 1) * 2, 0x5A5A);
    for (int i = 0; i < blocks; ++i) {
        uint32_t got = module.Render(out.data(), kBlock);
        if (got > kBlock || out[size_t(kBlock) * 2] != 0x5A5A || out[size_t(kBlock) * 2 + 1] != 0x5A5A)
            std::abort();
        if (got < kBlock)
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto module = plat::ModuleSource::Load(data, size);
    if (!module)
        return 0;
    const int orders = module->GetOrderCount();
    if (orders < 0)
        std::abort();
    module->SetRamping(size % 2 == 0);
    module->SetAmplify(int(size % 101));
    Play(*module, 4);
    if (orders > 0) {
        if (!module->SetPosition(orders - 1, 1))
            std::abort();
        Play(*module, 2);
    }
    if (module->SetPosition(orders, 0) || module->SetPosition(0, -1))
        std::abort();  // past the last order, or before the first row
    module->SetLoop(true);
    module->Rewind();
    Play(*module, 2);
    module->GetOrder();
    module->GetRow();
    return 0;
}
