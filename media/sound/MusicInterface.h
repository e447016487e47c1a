#pragma once
// Music by song id: songs are loaded under ids the caller chooses, then
// played, paused, faded and stopped by id. This base is the silent interface
// of the no-sound mode: every call is harmless and loading fails. The
// streaming back ends (BassMusicInterface, FModMusicInterface) derive from it.
//
// Update is called once per 10 ms step of the application's loop; a fade
// adds its speed to the song's volume on every call.
#include <string>

namespace Zest {

class MusicInterface {
public:
    MusicInterface() = default;
    virtual ~MusicInterface() = default;
    MusicInterface(const MusicInterface&) = delete;
    MusicInterface& operator=(const MusicInterface&) = delete;

    virtual bool LoadMusic(int songId, const std::string& fileName) { (void)songId, (void)fileName; return false; }
    virtual void PlayMusic(int songId, int offset, bool noLoop) { (void)songId, (void)offset, (void)noLoop; }
    virtual void StopMusic(int songId) { (void)songId; }
    virtual void PauseMusic(int songId) { (void)songId; }
    virtual void ResumeMusic(int songId) { (void)songId; }
    virtual void StopAllMusic() {}
    virtual void UnloadMusic(int songId) { (void)songId; }
    virtual void UnloadAllMusic() {}
    virtual void PauseAllMusic() {}
    virtual void ResumeAllMusic() {}
    virtual void FadeIn(int songId, int offset, double speed, bool noLoop)
    {
        (void)songId, (void)offset, (void)speed, (void)noLoop;
    }
    virtual void FadeOut(int songId, bool stopWhenFaded, double speed)
    {
        (void)songId, (void)stopWhenFaded, (void)speed;
    }
    virtual void FadeOutAll(bool stopWhenFaded, double speed) { (void)stopWhenFaded, (void)speed; }
    virtual void SetSongVolume(int songId, double volume) { (void)songId, (void)volume; }
    virtual void SetSongMaxVolume(int songId, double volume) { (void)songId, (void)volume; }
    virtual bool IsPlaying(int songId) { (void)songId; return false; }
    // Master music volume 0 ... 1.
    virtual void SetVolume(double volume) { mVolume = volume; }
    virtual void SetSongAmplify(int songId, double value) { (void)songId, (void)value; }
    virtual void Update() {}

    // The last master volume given, whatever the back end does with it.
    double mVolume = 1.0;
};

// One Update step of a song's fade: the volume moves by the step and comes to
// rest at the song's maximum or at 0, where the fade ends. True when this step
// brought the song down to 0.
inline bool StepSongFade(double& volume, double& fadeStep, double maxVolume)
{
    volume += fadeStep;
    if (volume > maxVolume) {
        volume = maxVolume;
        fadeStep = 0.0;
    } else if (volume < 0.0) {
        volume = 0.0;
        fadeStep = 0.0;
        return true;
    }
    return false;
}

} // namespace Zest
