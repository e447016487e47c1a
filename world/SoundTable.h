#pragma once
// Game sounds by name. "data\sound\sound.ini" describes each sound in a
// section of its name: its volume and pan, how loudness falls off with the
// distance from the listener, and optionally a set of alternative variants
// ("link0", "link1", ...) of which one is chosen at random for each play.
// The table is loaded once by the loading thread (LoadSoundTable) and read
// by the main thread for the rest of the run.
//
// A positional play takes the sound's place relative to the listener (the
// level's camera centre for level objects): the volume falls linearly with
// the squared distance from "vol" at the listener to "min_vol" at the
// radius "rad_vol"; one-shot sounds beyond the radius are not played, loops
// keep falling and go silent. The pan follows the horizontal distance up to
// "rad_pan".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zest {
class SoundInstance;
class SoundManager;
} // namespace Zest

class cContext;
class cInstance;

constexpr const char* kSoundTablePath = "data\\sound\\sound.ini";
constexpr int32_t kNoSound = -1;

struct cSoundEntry {
    std::string mName;
    float mPan = 0;
    float mVolume = 1.0f;
    float mVolumeRange = -1.0f;           // min_vol - vol
    float mVolumeRadiusSquared = 160000;  // rad_vol squared
    float mPanRadius = 400;
    float mYWeight = 0;                   // 1 ignores the vertical distance
    int32_t mSound = kNoSound;            // sound manager id; kNoSound for a set of variants or an unknown name
    std::vector<cSoundEntry*> mVariants;  // not owned; a null variant plays nothing

    // Itself without variants, else one of them (gRandomSeed); may be null.
    cSoundEntry* PickVariant();
    // Volume and pan heard at a place relative to the listener.
    float VolumeAt(const float relative[2], float volumeFactor) const;
    float DistanceSquared(const float relative[2]) const;
    int32_t PanAt(const float relative[2]) const;
};

class cSoundTable {
public:
    // The first entry of exactly this name, or null.
    cSoundEntry* Find(const char* name) const;
    // Appends the entry of one section of the file.
    void LoadSection(const char* iniPath, const char* section);

    std::vector<std::unique_ptr<cSoundEntry>> mEntries;  // file order
};

extern cSoundTable* gSoundTable;
// Set by the game screen while it runs a level; periodic sounds read its
// game time and play nothing without one.
extern cContext* gCurrentGame;

// Makes gSoundTable (a former one is deleted) from every section of the
// file, in file order.
void LoadSoundTable(const char* iniPath = kSoundTablePath);
// The application's sound manager, or null.
Zest::SoundManager* GameSoundManager();

// One-shot plays: at the sound's own volume and pan, or heard from a place
// relative to the listener. Unknown names, null variants, a missing sound
// manager or no free instance play nothing.
void PlayGameSound(const char* name);
void PlayGameSoundAt(const char* name, const float relative[2], float volumeFactor);

// Hears the name of every one-shot play asked for, before the table or the
// sound manager is consulted, so that tests can follow what the game objects
// play on a machine without sound. Null: nobody listens.
using GameSoundObserver = void (*)(const char* name);
void SetGameSoundObserver(GameSoundObserver observer);

// A looping sound an object owns. The instance is the sound manager's
// shared handle: when the manager recycles it, it stays released and
// silent, and the loop starts a fresh one on its next Play.
struct cSoundLoop {
    cSoundEntry* mEntry = nullptr;  // not owned; null: no sound
    // The entry that is playing: mEntry, or the variant chosen when the loop
    // started when mEntry is a set of variants.
    cSoundEntry* mPlaying = nullptr;
    bool mChosen = false;  // mPlaying holds this run's choice (until Stop)
    std::shared_ptr<Zest::SoundInstance> mInstance;

    // Starts the loop at the sound's own volume and pan; nothing while it
    // plays.
    void Play();
    // Starts the loop at a place relative to the listener (no radius test),
    // or moves it there while it plays.
    void PlayAt(const float relative[2], float volumeFactor);
    // New volume and pan of a playing loop.
    void Update(const float relative[2], float volumeFactor);
    // Releases the instance (it stops) and forgets it and the variant; the
    // entry stays.
    void Stop();
    bool IsPlaying() const { return mInstance != nullptr; }

private:
    bool Start();
};

// A sound played at most once every period + offset ms of game time.
struct cPeriodicSound {
    std::string mName;
    int32_t mPeriod = 0;
    int32_t mLast = 0;
    int32_t mOffset = 0;

    // Keys "name", "period", "offset" of the section (missing: "" and 0).
    void Load(const char* section, const char* iniPath);
    void Play();
    // At the object's centre relative to its level's camera, volume 1.
    void PlayAt(cInstance* object);

private:
    bool IsDue(uint32_t* gameTime) const;
};

// Back to the start-of-run state: no table, no current game, no observer.
void ResetSoundTableGlobals();
