#pragma once
// Sound effects. Grows into the mixer-backed manager; the application owns it
// and applies its volume through it.
#include "platform/Window.h"

namespace Zest {

class SoundManager {
public:
    // A null window means no sound output (the no-sound mode).
    SoundManager(plat::WindowHandle window, bool useFMOD);
    virtual ~SoundManager();

    virtual void SetVolume(double volume);
    virtual double GetVolume() const { return mMasterVolume; }
    virtual void StopAllSounds() {}
    virtual void SetCooperativeWindow(plat::WindowHandle window, bool windowed);

    plat::WindowHandle mWindow = nullptr;
    bool mUseFMOD = false;
    double mMasterVolume = 1.0;
};

} // namespace Zest
