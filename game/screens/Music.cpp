#include "game/screens/Music.h"

#include <string>

#include "game/screens/GameApp.h"
#include "media/sound/MusicInterface.h"
#include "world/RandomSeed.h"

namespace Zest {

int32_t gMusicTrack = 0;
int32_t gPreviousMusicTrack = 0;

namespace {

constexpr const char* kMenuMusicFile = "data/music/menu.ogg";
constexpr const char* kBonusMusicFile = "data/music/bonus.ogg";
constexpr int32_t kFirstTheme = 1;
constexpr int32_t kLastTheme = 5;  // the fifth only comes by name, never at random

MusicInterface* Music()
{
    return gGameApp != nullptr ? gGameApp->mMusicInterface : nullptr;
}

// Whether the last change left the guard's state: the track that was asked
// for is the one already playing (right after start-up, or after asking
// again for the playing track).
bool GuardHolds()
{
    return gPreviousMusicTrack == gMusicTrack;
}

} // namespace

void PlayMenuMusic()
{
    if (MusicInterface* music = Music()) {
        music->LoadMusic(kMusicMenu, kMenuMusicFile);
        music->FadeIn(kMusicMenu, 0, kMusicFadeSpeed, false);
    }
    gMusicTrack = kMusicMenu;
    gPreviousMusicTrack = kMusicMenu;
}

void LoadGameMusic()
{
    MusicInterface* music = Music();
    if (music == nullptr)
        return;
    for (int32_t track = kFirstTheme; track <= kLastTheme; ++track)
        music->LoadMusic(track, "data/music/theme" + std::to_string(track) + ".ogg");
    music->LoadMusic(kMusicBonus, kBonusMusicFile);
}

void PlayRandomTheme()
{
    const int32_t old = gMusicTrack;
    gPreviousMusicTrack = old;
    const int32_t r = gRandomSeed.Next();
    int32_t next;
    if (old >= kFirstTheme && old <= kLastTheme)
        next = (old + (r * 3 >> 15)) % 4 + 1;  // one of the other themes of 1..4
    else
        next = (r * 4 >> 15) + 1;              // any of 1..4
    gMusicTrack = next;
    MusicInterface* music = Music();
    if (music == nullptr)
        return;
    if (old != -1)
        music->FadeOut(old, true, kMusicFadeSpeed);
    music->FadeIn(next, 0, kMusicFadeSpeed, false);
}

void PlayMusicTrack(int32_t track)
{
    // The guard keeps the menu music running through the main menu's first
    // request after start-up. It drops only a request for the track that is
    // playing: any other request in the guard's state (a bonus level right
    // after start, a theme after a repeated track) goes through.
    if (GuardHolds() && track == gMusicTrack)
        return;
    const int32_t old = gMusicTrack;
    gPreviousMusicTrack = old;
    MusicInterface* music = Music();
    if (music != nullptr) {
        if (old != -1)
            music->FadeOut(old, true, kMusicFadeSpeed);
        music->FadeIn(track, 0, kMusicFadeSpeed, false);
    }
    gMusicTrack = track;
}

void StopMusic()
{
    gPreviousMusicTrack = gMusicTrack;
    gMusicTrack = -1;
    if (MusicInterface* music = Music())
        music->FadeOutAll(true, kMusicFadeSpeed);
}

void ResetMusicGlobals()
{
    gMusicTrack = 0;
    gPreviousMusicTrack = 0;
}

} // namespace Zest
