#pragma once
// A sound manager for the actor and enemy tests that keeps, for every sound
// instance the objects asked for, which sound it was, how often and how it
// was played, and whether it was given back.
#include <cstdint>
#include <memory>
#include <vector>

#include "media/sound/SoundManager.h"

namespace actortest {

struct PlayedSound {
    int32_t sound = 0;
    int32_t plays = 0;
    bool looping = false;
    bool released = false;
};

class RecordedInstance : public Zest::SoundInstance {
public:
    explicit RecordedInstance(PlayedSound* record) : mRecord(record) {}
    void Release() override { mRecord->released = true; }
    void SetBaseVolume(double) override {}
    void SetBasePan(int) override {}
    void AdjustPitch(double) override {}
    void SetVolume(double) override {}
    void SetPan(int) override {}
    bool Play(bool looping, bool) override
    {
        ++mRecord->plays;
        mRecord->looping = looping;
        return true;
    }
    void Stop() override {}
    bool IsPlaying() override { return !mRecord->released; }
    bool IsReleased() override { return mRecord->released; }
    double GetVolume() override { return 1.0; }

    PlayedSound* mRecord;
};

class RecordingSoundManager : public Zest::SoundManager {
public:
    RecordingSoundManager() : Zest::SoundManager(nullptr, false) {}
    std::shared_ptr<Zest::SoundInstance> CreateInstance(int id) override
    {
        mPlayed.push_back(std::make_unique<PlayedSound>());
        mPlayed.back()->sound = id;
        return std::make_shared<RecordedInstance>(mPlayed.back().get());
    }
    std::vector<std::unique_ptr<PlayedSound>> mPlayed;
};

} // namespace actortest
