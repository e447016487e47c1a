// The real output: an SDL audio device at 44100 Hz, stereo, 16-bit. SDL's
// callback mixes under SDL's own audio lock, which is the mixer lock here;
// streams are decoded ahead by the mixer's decoder thread, never inside it.
#include "platform/audio/AudioMixer.h"

#include <SDL.h>

#include <cstring>
#include <strings.h>

namespace plat::audio_detail {
namespace {

class SdlOutput final : public AudioOutput {
public:
    explicit SdlOutput(Mixer& mixer) : mMixer(mixer) {}

    ~SdlOutput() override
    {
        if (mDevice != 0)
            SDL_CloseAudioDevice(mDevice);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Open()
    {
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(kMixRate);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlOutput::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the hardware wants.
        mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (mDevice == 0)
            return false;
        SDL_PauseAudioDevice(mDevice, 0);
        return true;
    }

    void Lock() override { SDL_LockAudioDevice(mDevice); }
    void Unlock() override { SDL_UnlockAudioDevice(mDevice); }
    bool IsHeadless() const override { return false; }
    bool WantsDecoderThread() const override { return true; }

private:
    static void SDLCALL Callback(void* user, Uint8* stream, int len)
    {
        auto* self = static_cast<SdlOutput*>(user);
        uint32_t frames = len > 0 ? static_cast<uint32_t>(len) / 4 : 0;
        self->mMixer.MixLocked(reinterpret_cast<int16_t*>(stream), frames);
    }

    Mixer& mMixer;
    SDL_AudioDeviceID mDevice = 0;
};

bool IsSilentDriver(const char* name)
{
    return name && (strcasecmp(name, "dummy") == 0 || strcasecmp(name, "disk") == 0);
}

} // namespace

std::unique_ptr<AudioOutput> CreateSdlAudioOutput(Mixer& mixer)
{
    if (IsSilentDriver(std::getenv("SDL_AUDIODRIVER")))
        return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return nullptr;
    // SDL's stand-in drivers play nothing in real time; the headless output
    // does that job with exact timing.
    if (IsSilentDriver(SDL_GetCurrentAudioDriver())) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    auto output = std::make_unique<SdlOutput>(mixer);
    if (!output->Open())
        return nullptr;   // the destructor gives the subsystem back
    return output;
}

} // namespace plat::audio_detail
