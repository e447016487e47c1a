// What one frame drew, kind by kind: how many draws of each kind and the
// pixels they cover. A benchmark that times live frames of ours beside a
// library replaying one recorded frame holds a live frame to the recording
// with it, once and untimed: a ratio met by live frames that draw less than
// the replay (another moment of the screen, draws lost on the timed path)
// would say nothing of ours.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace drawcensus {

struct Tally {
    int64_t draws = 0;
    double pixels = 0;
};

struct Census {
    std::map<std::string, Tally> kinds;

    void Add(const std::string& kind, double pixels)
    {
        Tally& t = kinds[kind];
        ++t.draws;
        t.pixels += pixels;
    }
    Tally Of(const std::string& kind) const
    {
        auto found = kinds.find(kind);
        return found != kinds.end() ? found->second : Tally{};
    }
    Tally Total() const
    {
        Tally total;
        for (const auto& [kind, t] : kinds) {
            total.draws += t.draws;
            total.pixels += t.pixels;
        }
        return total;
    }
};

// How far draws and pixels may stray.
struct Allowance {
    double draws = 0;
    double pixels = 0;
};

// How far the frames of a screen that moves stray from one another, kind
// by kind (a kind missing from a frame counts as none): the widest gap
// between two of them. None where every frame drew alike.
class Spread {
public:
    void Add(const Census& frame)
    {
        Census whole = frame;
        whole.kinds["every kind"] = frame.Total();
        for (auto& [kind, range] : mRanges)
            if (whole.kinds.count(kind) == 0)
                Widen(range, Tally{});
        for (const auto& [kind, t] : whole.kinds) {
            auto found = mRanges.find(kind);
            if (found == mRanges.end()) {
                Range range{t, t};
                if (mFrames > 0)
                    Widen(range, Tally{});
                mRanges.emplace(kind, range);
            } else {
                Widen(found->second, t);
            }
        }
        ++mFrames;
    }
    Allowance Of(const std::string& kind) const
    {
        auto found = mRanges.find(kind);
        if (found == mRanges.end())
            return {};
        const Range& r = found->second;
        return {static_cast<double>(r.most.draws - r.least.draws), r.most.pixels - r.least.pixels};
    }

private:
    struct Range {
        Tally least;
        Tally most;
    };
    static void Widen(Range& range, const Tally& t)
    {
        range.least.draws = std::min(range.least.draws, t.draws);
        range.least.pixels = std::min(range.least.pixels, t.pixels);
        range.most.draws = std::max(range.most.draws, t.draws);
        range.most.pixels = std::max(range.most.pixels, t.pixels);
    }
    std::map<std::string, Range> mRanges;
    int64_t mFrames = 0;
};

// The first way the live frame draws less than the recorded one, over all
// kinds and kind by kind, by more than the screen's own frames differ (the
// spread) and the slack; empty where it draws as much. Drawing more only
// makes the live side's work the heavier, as the fireworks of a screen
// that goes on gather.
inline std::string Shortfall(const Census& recorded, const Census& live, const Spread& spread = Spread(),
                             const Allowance& slack = Allowance())
{
    auto check = [&](const std::string& kind, const Tally& r, const Tally& l) -> std::string {
        const Allowance allowed = spread.Of(kind);
        const double fewerDraws = static_cast<double>(r.draws - l.draws);
        const double fewerPixels = r.pixels - l.pixels;
        const bool byDraws = fewerDraws > allowed.draws + slack.draws;
        if (!byDraws && fewerPixels <= allowed.pixels + slack.pixels)
            return {};
        char text[512];
        std::snprintf(text, sizeof text, "%s of \"%s\": %.0f recorded, %.0f live, %.0f fewer allowed",
                      byDraws ? "draws" : "pixels", kind.c_str(), byDraws ? static_cast<double>(r.draws) : r.pixels,
                      byDraws ? static_cast<double>(l.draws) : l.pixels,
                      byDraws ? allowed.draws + slack.draws : allowed.pixels + slack.pixels);
        return text;
    };
    std::string found = check("every kind", recorded.Total(), live.Total());
    for (const auto& [kind, r] : recorded.kinds)
        if (found.empty())
            found = check(kind, r, live.Of(kind));
    return found;
}

} // namespace drawcensus
