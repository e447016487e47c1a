// The keys a playback takes (speed, jumps, pause, a step, sound) and the
// prompts two of them open: the marker list and the jump to a time.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "core/demo/DemoInternal.h"
#include "platform/files/Settings.h"
#include "platform/window/PromptBox.h"

namespace Zest {

namespace {

int32_t ClampToInt32(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

} // namespace

void ZestAppBase::HandlePlaybackKey(int character)
{
    // Seconds back from the end for '4' ... '9'.
    static const int32_t kBackMs[] = {120000, 90000, 60000, 30000, 10000, 5000};
    int32_t frame = mFrameTime > 0 ? mFrameTime : 1;
    switch (character) {
    case '+':
        mUpdateMultiplier *= 1.5;
        break;
    case '-':
        mUpdateMultiplier /= 1.5;
        break;
    case '=':
        mUpdateMultiplier = 1.0;
        break;
    case '0':
        mTargetUpdate = mDemoLength;
        break;
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        mTargetUpdate = mDemoLength - kBackMs[character - '4'] / frame;
        break;
    case 'J':
    case 'j':
        ShowJumpToTime();
        break;
    case 'L':
    case 'l':
        ShowMarkerList();
        break;
    case 'M':
    case 'm':
        mRunToMarker = true;
        break;
    case 'N':
    case 'n':
        mTargetUpdate = mUpdateCount + 1;
        mRedrawRequest = true;
        break;
    case 'P':
    case 'p':
        mPaused = !mPaused;
        ResetTimeAccumulator();
        break;
    case 'S':
    case 's':
        ToggleDemoSound();
        break;
    default:
        break;
    }
}

void ZestAppBase::ToggleDemoSound()
{
    if (GetMusicVolume() != 0) {
        mToggledMusicVolume = GetMusicVolume();
        SetMusicVolume(0);
    } else {
        SetMusicVolume(mToggledMusicVolume);
    }
    if (GetSfxVolume() != 0) {
        mToggledSfxVolume = GetSfxVolume();
        SetSfxVolume(0);
    } else {
        SetSfxVolume(mToggledSfxVolume);
    }
}

void ZestAppBase::ShowMarkerList()
{
    // Only markers still ahead; times count back from the end of the demo.
    std::vector<std::string> lines;
    std::vector<int32_t> updates;
    for (const DemoMarker& marker : mDemoMarkers) {
        if (marker.mUpdate <= mUpdateCount)
            continue;
        int64_t t = (static_cast<int64_t>(mDemoLength) - marker.mUpdate) * mFrameTime;
        lines.push_back(marker.mName + " (" + demo::FormatDemoTime(t) + ")");
        updates.push_back(marker.mUpdate);
    }
    int chosen = plat::ShowListPrompt("Marker List", lines);
    if (chosen < 0 || chosen >= static_cast<int>(updates.size()))
        return;
    // The playback may have moved on while the list was open.
    if (updates[static_cast<size_t>(chosen)] > mUpdateCount)
        mTargetUpdate = updates[static_cast<size_t>(chosen)];
}

void ZestAppBase::ShowJumpToTime()
{
    // The last text is kept in the settings directly: the demo must not see
    // this read or write, or the replay would differ from the recording.
    plat::SettingsStore& store = plat::GetSettingsStore();
    const std::string key = "SOFTWARE\\" + mRegKey;
    std::string text;
    plat::RegValue stored;
    if (!mRegKey.empty() && store.ReadValue(key, "DemoJumpTime", stored) && stored.type == plat::kRegString) {
        size_t n = std::min<size_t>(stored.data.size(), 1000);
        text.assign(stored.data.begin(), stored.data.begin() + static_cast<std::ptrdiff_t>(n));
        text = text.substr(0, text.find('\0'));
    }
    if (!plat::ShowTextPrompt("Jump To Time", text))
        return;
    if (text.size() > 500)
        text.resize(500);
    if (!mRegKey.empty()) {
        plat::RegValue value;
        value.type = plat::kRegString;
        value.data.assign(text.begin(), text.end());
        value.data.push_back(0);
        if (store.KeyExists(key) || store.CreateKey(key))
            store.WriteValue(key, "DemoJumpTime", value);
    }
    // "m:s" and "h:m:s" both work: each part shifts the earlier ones up by 60.
    int64_t seconds = 0;
    size_t start = 0;
    for (;;) {
        size_t colon = text.find(':', start);
        std::string part = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        seconds = std::clamp<int64_t>(seconds * 60 + std::strtol(part.c_str(), nullptr, 10), -(int64_t{1} << 40),
                                      int64_t{1} << 40);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    int32_t frame = mFrameTime > 0 ? mFrameTime : 1;
    mTargetUpdate = ClampToInt32(static_cast<int64_t>(mDemoLength) - (seconds + 1) * 1000 / frame);
}

} // namespace Zest
