// What one frame drew, kind by kind: how many draws of each kind and the
// pixels they cover. A benchmark that times live frames of ours beside a
// library replaying recorded ones holds its live frames to the recordings
// with it, untimed: a ratio met by live frames that draw less than the
// replay (another moment of the screen, draws lost on the timed path)
// would say nothing of ours.
//
// Header-only and of the standard library alone, so that the tests hold
// the rule itself to a table of made-up frames.
#pragma once

#include <algorithm>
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

// The recorded frames of a screen that moves, kind by kind: the least any
// of them drew of each kind, draws and pixels each on their own (none
// where a frame drew none of it), and of every kind together. A live frame
// of that screen stands among them where it draws no less than that: a
// kind one recorded frame went without may go, a kind every one of them
// drew may not.
class Spread {
public:
    void Add(const Census& frame)
    {
        for (auto& [kind, least] : mLeast)
            if (frame.kinds.count(kind) == 0)
                least = Tally{};
        for (const auto& [kind, t] : frame.kinds) {
            // A kind first met now: the frames before went without it.
            auto [at, first] = mLeast.emplace(kind, mFrames == 0 ? t : Tally{});
            if (!first)
                Lower(at->second, t);
        }
        if (mFrames == 0)
            mLeastTotal = frame.Total();
        else
            Lower(mLeastTotal, frame.Total());
        ++mFrames;
    }

    int64_t Frames() const { return mFrames; }
    const std::map<std::string, Tally>& Least() const { return mLeast; }
    const Tally& LeastTotal() const { return mLeastTotal; }

private:
    static void Lower(Tally& least, const Tally& t)
    {
        least.draws = std::min(least.draws, t.draws);
        least.pixels = std::min(least.pixels, t.pixels);
    }
    std::map<std::string, Tally> mLeast;
    Tally mLeastTotal;
    int64_t mFrames = 0;
};

// The first way the live frame draws less than the recorded ones, kind by
// kind and then of every kind together: less than the recorded frame that
// drew least of it, by more than the slack; empty where it draws as much.
// Whatever the slack, a kind every recorded frame drew the live frame
// draws too, and over some pixels where they all covered some. Drawing
// more only makes the live side's work the heavier, as the fireworks of a
// screen that goes on gather.
inline std::string Shortfall(const Spread& recorded, const Census& live, const Allowance& slack = Allowance())
{
    auto check = [&](const std::string& kind, const Tally& least, const Tally& l) -> std::string {
        char text[512];
        if ((least.draws > 0 && l.draws == 0) || (least.pixels > 0 && l.pixels <= 0)) {
            std::snprintf(text, sizeof text,
                          "\"%s\": every recorded frame drew it (%lld draws over %.0f pixels at the least), live "
                          "%lld over %.0f",
                          kind.c_str(), static_cast<long long>(least.draws), least.pixels,
                          static_cast<long long>(l.draws), l.pixels);
            return text;
        }
        const bool byDraws = static_cast<double>(l.draws) < static_cast<double>(least.draws) - slack.draws;
        if (!byDraws && l.pixels >= least.pixels - slack.pixels)
            return {};
        std::snprintf(text, sizeof text, "%s of \"%s\": %.0f in the recorded frame that drew least, %.0f live, %.0f "
                                         "fewer allowed",
                      byDraws ? "draws" : "pixels", kind.c_str(),
                      byDraws ? static_cast<double>(least.draws) : least.pixels,
                      byDraws ? static_cast<double>(l.draws) : l.pixels, byDraws ? slack.draws : slack.pixels);
        return text;
    };
    for (const auto& [kind, least] : recorded.Least()) {
        const std::string found = check(kind, least, live.Of(kind));
        if (!found.empty())
            return found;
    }
    return check("every kind", recorded.LeastTotal(), live.Total());
}

// The live frame held to the one recorded frame of the same moment.
inline std::string Shortfall(const Census& recorded, const Census& live, const Allowance& slack = Allowance())
{
    Spread one;
    one.Add(recorded);
    return Shortfall(one, live, slack);
}

} // namespace drawcensus
