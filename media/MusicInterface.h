#pragma once
// Music by song id. This base is the silent interface used in no-sound mode;
// the streaming back ends derive from it.
namespace Zest {

class MusicInterface {
public:
    MusicInterface() = default;
    virtual ~MusicInterface() = default;

    virtual void SetVolume(double volume) { mVolume = volume; }
    virtual void StopAllMusic() {}
    virtual void Update() {}

    double mVolume = 1.0;
};

} // namespace Zest
