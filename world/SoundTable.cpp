/*
 * Turns sound names into playing instances. LoadSoundTable fills gSoundTable from the ini file; a
 * play then finds the entry by name, picks a variant, creates an instance through GameSoundManager
 * and sets its volume and pan before starting it. One-shots are started and let go, while
 * cSoundLoop keeps its instance so that later updates can move it. Periodic sounds and the
 * cInstance methods sit on top and add the game time or the place relative to the camera. Entries
 * are passed around as plain pointers, so the table must outlive whatever holds one.
 */
#include "world/SoundTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/app/ZestAppBase.h"
#include "media/sound/SoundManager.h"
#include "world/level/Context.h"
#include "world/IniReader.h"
#include "world/objects/Instance.h"
#include "world/level/Level.h"
#include "world/RandomSeed.h"
#include "world/ResourceIds.h"

cSoundTable* gSoundTable = nullptr;
cContext* gCurrentGame = nullptr;

namespace {

constexpr int32_t kIniValueSize = 256;
constexpr float kDefaultRadius = 400.0f;

int32_t NearestInt(float v)
{
    // A NaN would pass through the clamp, and casting it to an integer is undefined.
    if (std::isnan(v))
        return 0;
    // The clamp keeps the value within int32_t for the cast. In the default rounding mode halves
    // go to the even neighbour: 2.5 gives 2.
    return static_cast<int32_t>(std::nearbyint(std::clamp(v, -1.0e9f, 1.0e9f)));
}

float ReadFloat(const char* iniPath, const char* section, const char* key, float fallback)
{
    return IniReadFloat(iniPath, section, key) ? gIniFloat : fallback;
}

// The listener of a level object: its level's camera centre.
bool RelativeToCamera(const cInstance& object, const cLevel* level, float out[2])
{
    // Without a level there is no listener: out stays unset and the callers play nothing.
    if (level == nullptr)
        return false;
    float centre[2];
    object.GetCentre(centre);
    out[0] = centre[0] - level->mCameraCentre[0];
    out[1] = centre[1] - level->mCameraCentre[1];
    return true;
}

std::shared_ptr<Zest::SoundInstance> CreateSound(const cSoundEntry* entry)
{
    Zest::SoundManager* manager = GameSoundManager();
    if (manager == nullptr || entry == nullptr || entry->mSound == kNoSound)
        return nullptr;
    return manager->CreateInstance(entry->mSound);
}

void SetVolumeAndPan(Zest::SoundInstance& instance, const cSoundEntry& entry, const float relative[2],
                     float volumeFactor)
{
    instance.SetVolume(entry.VolumeAt(relative, volumeFactor));
    instance.SetPan(entry.PanAt(relative));
}

} // namespace

// --- cSoundEntry -----------------------------------------------------------

cSoundEntry* cSoundEntry::PickVariant()
{
    // An entry without variants returns before the generator is touched, so its plays leave the
    // random sequence as it was.
    if (mVariants.empty())
        return this;
    int32_t count = static_cast<int32_t>(mVariants.size());
    // The pick goes one level deep: a variant that is itself a set comes back as it is and, having
    // no sound id, stays silent.
    return mVariants[static_cast<size_t>(gRandomSeed.NextInt(count))];
}

float cSoundEntry::DistanceSquared(const float relative[2]) const
{
    // With y_param 0.5 the vertical distance counts half: the place (30, 80) gives 30 x 30 + 40 x
    // 40 = 2500.
    float y = (1.0f - mYWeight) * relative[1];
    return relative[0] * relative[0] + y * y;
}

float cSoundEntry::VolumeAt(const float relative[2], float volumeFactor) const
{
    // With vol 1, min_vol 0 and radius 400, a sound 200 away gets -1 x 40000 / 160000 + 1 = 0.75,
    // times the factor.
    float volume = (mVolumeRange * DistanceSquared(relative) / mVolumeRadiusSquared + mVolume) * volumeFactor;
    // Past the radius the line keeps falling below zero; a volume under zero
    // means silence, not a wrap to some other level.
    return volume > 0.0f ? volume : 0.0f;
}

int32_t cSoundEntry::PanAt(const float relative[2]) const
{
    // With mPan 0.5 and mPanRadius 400, an x of 200 gives share 0.5 and pan 25. Beyond the radius
    // the share stays at 1 or -1, so the pan stops at 50 or -50.
    float share = std::clamp(relative[0] / mPanRadius, -1.0f, 1.0f);
    return NearestInt(mPan * share * 100.0f);
}

// --- cSoundTable -----------------------------------------------------------

cSoundEntry* cSoundTable::Find(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const auto& entry : mEntries) {
        if (entry->mName == name)
            return entry.get();
    }
    return nullptr;
}

void cSoundTable::LoadSection(const char* iniPath, const char* section)
{
    // Each entry is a heap object of its own, so the pointers kept in mVariants stay valid when
    // the vector grows.
    mEntries.push_back(std::make_unique<cSoundEntry>());
    cSoundEntry& entry = *mEntries.back();
    entry.mName = section;

    char key[32];
    char value[kIniValueSize];
    // The first missing or empty link ends the list: with link0 and link2 but no link1, only link0
    // counts.
    for (int32_t i = 0;; ++i) {
        std::snprintf(key, sizeof key, "link%d", i);
        if (!IniReadString(iniPath, section, key, value, kIniValueSize) || value[0] == 0)
            break;
        // Find sees only the sections loaded so far, so variants have to stand above their set in
        // the file. A name not found is kept as null, and that null takes its share of the draws.
        entry.mVariants.push_back(Find(value));
    }

    entry.mPan = ReadFloat(iniPath, section, "pan", 0.0f);
    float volume = ReadFloat(iniPath, section, "vol", 0.0f);
    entry.mVolume = volume != 0.0f ? volume : 1.0f;
    // Needs the defaulted volume from the line above: with neither key given the range is 0 - 1 =
    // -1, which reaches silence at the radius.
    entry.mVolumeRange = ReadFloat(iniPath, section, "min_vol", 0.0f) - entry.mVolume;
    float radius = ReadFloat(iniPath, section, "rad_vol", 0.0f);
    // Zero would make VolumeAt divide by zero. The radius is stored squared so that distances can
    // be compared without a root.
    if (radius == 0.0f)
        radius = kDefaultRadius;
    entry.mVolumeRadiusSquared = radius * radius;
    float panRadius = ReadFloat(iniPath, section, "rad_pan", 0.0f);
    entry.mPanRadius = panRadius != 0.0f ? panRadius : kDefaultRadius;
    entry.mYWeight = ReadFloat(iniPath, section, "y_param", 0.0f);

    entry.mSound = kNoSound;
    int32_t sound = 0;
    // Section HERO_LAND takes the id held in SOUND_HERO_LAND. The id is copied, so the sounds must
    // have been fetched before the table is loaded.
    if (entry.mVariants.empty() && ResourceSound(ResourceIdByName(("SOUND_" + entry.mName).c_str()), &sound))
        entry.mSound = sound;
}

void LoadSoundTable(const char* iniPath)
{
    delete gSoundTable;
    gSoundTable = new cSoundTable();
    for (const std::string& section : IniListSections(iniPath))
        gSoundTable->LoadSection(iniPath, section.c_str());
}

Zest::SoundManager* GameSoundManager()
{
    return Zest::gAppBase != nullptr ? Zest::gAppBase->mSoundManager : nullptr;
}

// --- one-shot plays ----------------------------------------------------------

namespace {

GameSoundObserver gGameSoundObserver = nullptr;

cSoundEntry* ChooseEntry(const char* name)
{
    // Plays that are later dropped, for an unknown name or for distance, are reported too.
    if (gGameSoundObserver != nullptr && name != nullptr)
        gGameSoundObserver(name);
    if (name == nullptr || name[0] == 0 || gSoundTable == nullptr)
        return nullptr;
    cSoundEntry* entry = gSoundTable->Find(name);
    return entry != nullptr ? entry->PickVariant() : nullptr;
}

} // namespace

void SetGameSoundObserver(GameSoundObserver observer)
{
    gGameSoundObserver = observer;
}

void PlayGameSound(const char* name)
{
    cSoundEntry* variant = ChooseEntry(name);
    std::shared_ptr<Zest::SoundInstance> instance = CreateSound(variant);
    // A null variant yields no instance, so below this check variant can be dereferenced.
    if (!instance)
        return;
    instance->SetVolume(variant->mVolume);
    instance->SetPan(NearestInt(variant->mPan * 100.0f));
    instance->Play(false, true);
}

void PlayGameSoundAt(const char* name, const float relative[2], float volumeFactor)
{
    cSoundEntry* variant = ChooseEntry(name);
    // Tested before an instance is created, so distant plays take none from the manager. The
    // variant has to be drawn first because each has its own radius; a dropped play of a set has
    // therefore still advanced the generator.
    if (variant == nullptr || variant->DistanceSquared(relative) > variant->mVolumeRadiusSquared)
        return;
    std::shared_ptr<Zest::SoundInstance> instance = CreateSound(variant);
    if (!instance)
        return;
    SetVolumeAndPan(*instance, *variant, relative, volumeFactor);
    instance->Play(false, true);
}

// --- cSoundLoop --------------------------------------------------------------

bool cSoundLoop::Start()
{
    // A recycled handle is still non-null; unless it is dropped, the next test would take the loop
    // for a running one.
    if (mInstance && mInstance->IsReleased())
        mInstance.reset();
    if (GameSoundManager() == nullptr || mEntry == nullptr || mInstance)
        return false;
    // A set of variants has no sound of its own: the loop plays one of them
    // for as long as it runs. It is chosen once per run of the loop, not at
    // every try: while the manager has no free instance (its one-shots play
    // out by the sound device's clock, or never without a device) the owner
    // tries again every update, and the game generator must not roll with
    // those tries.
    if (!mChosen) {
        mPlaying = mEntry->PickVariant();
        // The choice may be null, so a flag of its own is needed to tell a silent choice from none
        // made yet.
        mChosen = true;
    }
    mInstance = CreateSound(mPlaying);
    return mInstance != nullptr;
}

void cSoundLoop::Play()
{
    // Start refuses while a live instance exists, so calling this on every update does not restart
    // the sound.
    if (!Start())
        return;
    mInstance->Play(true, false);
}

void cSoundLoop::PlayAt(const float relative[2], float volumeFactor)
{
    if (GameSoundManager() == nullptr || mEntry == nullptr)
        return;
    // A live loop is only moved; one whose handle was recycled goes on to be started again.
    if (mInstance && !mInstance->IsReleased()) {
        Update(relative, volumeFactor);
        return;
    }
    if (!Start())
        return;
    SetVolumeAndPan(*mInstance, *mPlaying, relative, volumeFactor);
    mInstance->Play(true, false);
}

void cSoundLoop::Update(const float relative[2], float volumeFactor)
{
    if (GameSoundManager() == nullptr || mEntry == nullptr || !mInstance || mPlaying == nullptr)
        return;
    SetVolumeAndPan(*mInstance, *mPlaying, relative, volumeFactor);
}

void cSoundLoop::Stop()
{
    // The handle is shared, so dropping this pointer alone need not end the sound; it is released
    // first.
    if (mInstance)
        mInstance->Release();
    mInstance.reset();
    mPlaying = nullptr;
    mChosen = false;
}

// --- cPeriodicSound ----------------------------------------------------------

void cPeriodicSound::Load(const char* section, const char* iniPath)
{
    char value[kIniValueSize];
    mName = IniReadString(iniPath, section, "name", value, kIniValueSize) ? value : "";
    mPeriod = IniReadInt(iniPath, section, "period") ? gIniInt : 0;
    mOffset = IniReadInt(iniPath, section, "offset") ? gIniInt : 0;
    mLast = 0;
}

bool cPeriodicSound::IsDue(uint32_t* gameTime) const
{
    if (gCurrentGame == nullptr || mName.empty())
        return false;
    *gameTime = gCurrentGame->mGameTime;
    // Summed unsigned, so a large total wraps instead of overflowing. With last 1000, period 500
    // and offset 100 the sound is due from 1600.
    uint32_t due = static_cast<uint32_t>(mLast) + static_cast<uint32_t>(mPeriod) + static_cast<uint32_t>(mOffset);
    return *gameTime >= due;
}

void cPeriodicSound::Play()
{
    uint32_t now = 0;
    if (!IsDue(&now))
        return;
    PlayGameSound(mName.c_str());
    // Counts from the actual play, not the due time: due at 1600 but played at 1610, it is next
    // due at 2210.
    mLast = static_cast<int32_t>(now);
}

void cPeriodicSound::PlayAt(cInstance* object)
{
    uint32_t now = 0;
    if (object == nullptr || !IsDue(&now))
        return;
    float relative[2];
    const cLevel* level = object->mLevel != nullptr ? object->mLevel : gCurrentGame->mLevel;
    if (RelativeToCamera(*object, level, relative))
        PlayGameSoundAt(mName.c_str(), relative, 1.0f);
    // The time is taken even if the object was too far away to be heard, so it waits out a new
    // period before the next try.
    mLast = static_cast<int32_t>(now);
}

// --- the object model's sound operations --------------------------------------

void cInstance::PlaySound(const char* name, float volumeFactor)
{
    float relative[2];
    if (RelativeToCamera(*this, mLevel, relative))
        PlayGameSoundAt(name, relative, volumeFactor);
}

void cInstance::PlaySoundLoop(cSoundLoop& loop, float volumeFactor)
{
    float relative[2];
    if (RelativeToCamera(*this, mLevel, relative))
        loop.PlayAt(relative, volumeFactor);
}

void cInstance::UpdateSoundLoop(cSoundLoop& loop, float volumeFactor)
{
    // Most objects that keep a loop are silent: no place to work out.
    if (loop.mEntry == nullptr || !loop.IsPlaying() || loop.mPlaying == nullptr)
        return;
    float relative[2];
    if (RelativeToCamera(*this, mLevel, relative))
        loop.Update(relative, volumeFactor);
}

void ResetSoundTableGlobals()
{
    delete gSoundTable;
    gSoundTable = nullptr;
    // The context is only forgotten here, not deleted, unlike the table.
    gCurrentGame = nullptr;
    gGameSoundObserver = nullptr;
}
