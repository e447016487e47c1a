/*
 * Records the window, the FMOD choice and the master volume as plain fields; nothing here opens a
 * sound device.
 */
#include "media/SoundManager.h"

namespace Zest {

SoundManager::SoundManager(plat::WindowHandle window, bool useFMOD) : mWindow(window), mUseFMOD(useFMOD) {}

SoundManager::~SoundManager() = default;

void SoundManager::SetVolume(double volume)
{
    mMasterVolume = volume;
}

void SoundManager::SetCooperativeWindow(plat::WindowHandle window, bool windowed)
{
    (void)windowed;
    mWindow = window;
}

} // namespace Zest
