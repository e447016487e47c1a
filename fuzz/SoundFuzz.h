#pragma once
// The sound loaders under test belong to a sound manager playing on the
// headless device; each input is written to a file and loaded into id 0.
// A sound that loads is played and stopped once, so its buffer is mixed.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/FuzzTempFile.h"
#include "media/sound/SoundManager.h"
#include "platform/audio/Audio.h"
#include "platform/window/Window.h"

namespace fuzzutil {

inline plat::WindowHandle HeadlessWindow()
{
    static plat::WindowHandle window = [] {
        plat::UseHeadlessAudio(true);
        plat::SetWindowSystem(plat::CreateHeadlessWindowSystem());
        plat::WindowDesc desc;
        desc.className = "MainWindow";
        return plat::GetWindowSystem().CreateWindow(desc);
    }();
    return window;
}

// With useFMOD the manager also starts the FMOD-like library, as the
// application does when it asks for FMOD.
inline Zest::DSoundManager& SoundManagerUnderTest(bool useFMOD = false)
{
    if (useFMOD) {
        static Zest::DSoundManager* withFMod = new Zest::DSoundManager(HeadlessWindow(), true);
        return *withFMod;
    }
    static Zest::DSoundManager* manager = new Zest::DSoundManager(HeadlessWindow(), false);
    return *manager;
}

// Loads the input with the given step of the manager; a loaded sound never
// holds more sample bytes than `limit` allows for the input's size.
template <typename Load>
void LoadAndPlay(const std::string& name, const uint8_t* data, size_t size, Load load, uint64_t limit,
                 bool useFMOD = false)
{
    Zest::DSoundManager& manager = SoundManagerUnderTest(useFMOD);
    std::string path = WriteInput(name, data, size);
    plat::ClearResolverCache();
    if ((manager.*load)(0, path)) {
        plat::SoundBuffer* buffer = manager.mSoundBuffers[0].get();
        if (!buffer || buffer->GetSize() > limit)
            std::abort();
        std::shared_ptr<Zest::SoundInstance> instance = manager.CreateInstance(0);
        if (!instance)
            std::abort();
        instance->AdjustPitch(7);
        instance->Play(true, false);
        instance->Stop();
        instance->Release();
    }
    manager.ReleaseAllInstances();
    manager.ReleaseSound(0);
}

} // namespace fuzzutil
