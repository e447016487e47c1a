#pragma once
// The game's music tracks: 0 the menu, 1 to 5 the level themes, 6 the bonus
// levels. One plays at a time; every change cross-fades.
#include <cstdint>

namespace Zest {

inline constexpr int32_t kMusicMenu = 0;
inline constexpr int32_t kMusicBonus = 6;
inline constexpr double kMusicFadeSpeed = 0.005;

extern int32_t gMusicTrack;          // playing or fading in; -1 after StopMusic
extern int32_t gPreviousMusicTrack;  // gMusicTrack before the last change

void PlayMenuMusic();
void LoadGameMusic();
void PlayRandomTheme();
void PlayMusicTrack(int32_t track);
void StopMusic();
// Back to the start-of-run values (tests).
void ResetMusicGlobals();

} // namespace Zest
