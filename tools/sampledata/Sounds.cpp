// Every sound of the game's resource table as a short synthesised effect
// (sweeps, blips, noise bursts, thumps, chimes), written as 16-bit mono WAVE
// files, and "data\\sound\\sound.ini", which gives each name its section and
// groups the numbered variants under the names the game plays.
#include "Sounds.h"

#include "SampleTree.h"
#include "tools/SoundWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sampledata {
namespace {

// The resource table's sounds without their "SOUND_" prefix.
const char* const kSoundNames[] = {
    "BUTTON", "SPLASH", "HERO_RUN0", "HERO_RUN1", "HERO_RUN2", "HERO_ROPE0", "HERO_ROPE1", "HERO_ROPE2",
    "HERO_STAIR0", "HERO_STAIR1", "HERO_STAIR2", "HERO_SWIM0", "HERO_SWIM1", "HERO_SWIM2", "HERO_CLIME0",
    "HERO_CLIME1", "HERO_CLIME2", "HERO_LAND", "HERO_JUMP0", "HERO_JUMP1", "HERO_JUMP2", "HERO_DOUBLE_JUMP",
    "HERO_DAMAGE0", "HERO_DAMAGE1", "HERO_MONSTER", "HERO_DEATH", "HERO_KICK", "ELEVATOR_FINISH",
    "ELEVATOR_START", "PLATE_FINISH", "PLATE_START", "CHECKPOINT", "EXPLOSION0", "EXPLOSION1", "EXPLOSION2",
    "BONUS_COIN_SMALL", "BONUS_COIN_BIG", "BONUS_DIAMOND", "BONUS_STUFF", "BONUS_STAR", "BONUS_LAVA_BOOTS",
    "BONUS_ICE_BOOTS", "BONUS_LIFE", "BONUS_ARMOR", "BONUS_FREEZE", "BONUS_SLEEP", "BOX", "JUMPAD_1",
    "JUMPAD_2", "JUMPAD_3_GROUND", "JUMPAD_3_AIR", "JUMPAD_4", "JUMPAD_4_SPHERE", "JUMPAD_5_GROUND",
    "JUMPAD_5_ROTATE", "JUMPAD_5_SPHERE", "JUMPAD_EXPLODE", "WIN_FLAG", "WIN_START_DESTRUCTION",
    "WIN_FINISH_DESTRUCTION", "HERO_WIN", "LETTER", "HERO_WATER_ATTACK", "HERO_WATER_DROP",
    "HERO_AIR_WARNING", "HERO_AIR_CHARGE", "HERO_WATER_IDLE", "FOUND_SECRET", "BREAK_SURFACE",
    "DESTROY_SURFACE", "SHAKE_PLATE", "FALL_PLATE", "PRESS_BACK", "PRESS_START", "PRESS_STOP", "STONE_MOVE",
    "STONE_DESTROY", "BAREL_MOVE", "BAREL_DESTROY", "MINE_EXPLOSION", "TRAP_FALL", "TRAP_SHAKE", "CONE_LAND",
    "STALACTIT_LAND", "VOLCANO_START", "VOLCANO_LAND", "ICECLE_CHARGE", "ICECLE_LAND", "KAKTUS_START",
    "KAKTUS_LAND", "ACID_CHARGE", "ACID_LAND", "BULLET_START", "BULLET_FLY", "SMALL_MONSTER_STEP",
    "MEDIUM_MONSTER_STEP", "LARGE_MONSTER_STEP", "TURTLE_STUN", "PANDA_ATTACK", "PANDA_STUN", "FISH_MOVE",
    "FISH_ATTACK", "FISH_STUN", "FISH_JUMP", "SHARK_MOVE", "SHARK_ATTACK", "SHARK_STUN", "DOG_SLEEP",
    "DOG_ATTACK", "DOG_STUN", "BEAVER_ATTACK", "BEAVER_STUN", "ARCHER_FIRE", "ARCHER_STUN", "HIPPO_ATTACK",
    "HIPPO_FIRE", "HIPPO_STUN", "BOMBER_FLY", "BOMBER_ATTACK", "BOMBER_STUN", "HEDGEHOG_ATTACK",
    "HEDGEHOG_STUN", "BIRD_FLY", "BIRD_STUN", "HIENNA_ATTACK", "HIENNA_STUN", "KAMIKADZE_FLY",
    "KAMIKADZE_ATTACK", "BARS_ATTACK", "BARS_STUN", "BOMB_FALL", "TUTORIAL_SPEECH1", "TUTORIAL_SPEECH2",
    "TUTORIAL_SPEECH3", "TUTORIAL_SPEECH4",
};

// All times in the synthesis code are in seconds and become sample counts through this rate, which
// also goes into the WAVE file, so changing it keeps pitch and length.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

enum class Wave { Sine, Square, Saw, Triangle };

// A fixed-seed noise source, so every run makes the same samples.
class Noise {
public:
    // Setting the lowest bit makes seeds 4 and 5 start the same sequence.
    explicit Noise(uint32_t seed) : mState(seed | 1u) {}
    double Next()
    {
        // The unsigned arithmetic wraps at 32 bits on purpose; the wrapped state is the next one.
        mState = mState * 1664525u + 1013904223u;
        // The low eight bits are dropped because they repeat soonest in a generator of this kind.
        // The remaining 24 bits map to -1 up to just below 1.
        return double(mState >> 8) / double(1u << 24) * 2.0 - 1.0;
    }

private:
    uint32_t mState;
};

// A mixing buffer of fixed length: Tone, Burst and Chime add their samples to what is already
// there, in any order, and Wav scales the sum. A voice that runs past the end is cut off without
// its fade, so the length given to the constructor should cover start plus length of every voice.
class Sound {
public:
    explicit Sound(double seconds) : mSamples(size_t(seconds * kRate), 0.0) {}

    // A tone gliding from f0 to f1 (exponentially), starting at start
    // seconds, with a short attack and a decay to silence at its end.
    void Tone(double start, double length, double f0, double f1, Wave wave, double volume, double vibrato = 0.0)
    {
        double phase = 0.0;
        size_t first = size_t(start * kRate);
        size_t count = size_t(length * kRate);
        for (size_t i = 0; i < count && first + i < mSamples.size(); ++i) {
            double t = double(i) / double(count);
            // Equal times give equal frequency ratios: a glide from 280 to 720 is at about 449 Hz
            // halfway, not at 500. Both ends must be above zero for the ratio to work. The vibrato
            // is a fraction of the pitch, so 0.05 swings it by 5 percent either way, 12 times a
            // second.
            double f = f0 * std::pow(f1 / f0, t) * (1.0 + vibrato * std::sin(2 * kPi * 12.0 * double(i) / kRate));
            // The phase is summed sample by sample, in cycles, because the frequency changes all
            // the time; sin(2 * pi * f * time) with a moving f would give the wrong pitch.
            phase += f / kRate;
            // The square, saw and triangle formulas below need a phase from 0 to 1.
            phase -= std::floor(phase);
            double v = 0.0;
            switch (wave) {
            case Wave::Sine: v = std::sin(2 * kPi * phase); break;
            case Wave::Square: v = phase < 0.5 ? 0.6 : -0.6; break;
            case Wave::Saw: v = (2.0 * phase - 1.0) * 0.7; break;
            case Wave::Triangle: v = 1.0 - 4.0 * std::abs(phase - 0.5); break;
            }
            mSamples[first + i] += v * volume * Envelope(i, count);
        }
    }

    // Noise through a one-pole low-pass whose corner moves from c0 to c1
    // (0 ... 1, higher is brighter).
    void Burst(double start, double length, double c0, double c1, double volume, uint32_t seed)
    {
        // Each call starts its own generator, so two bursts with the same seed use the same noise.
        Noise noise(seed);
        double low = 0.0;
        size_t first = size_t(start * kRate);
        size_t count = size_t(length * kRate);
        for (size_t i = 0; i < count && first + i < mSamples.size(); ++i) {
            double t = double(i) / double(count);
            double corner = c0 + (c1 - c0) * t;
            // The filter moves by the fraction corner towards the new noise value: 1 passes the
            // noise unchanged, and values near 0 leave only a dull rumble.
            low += corner * (noise.Next() - low);
            // A lower corner also makes the noise quieter, so the gain rises as it falls: 2 at a
            // corner of 0.25, 5 at 0.04. The floor of 0.02 caps it at about 7.
            mSamples[first + i] += low * volume * Envelope(i, count) * (1.0 / std::sqrt(std::max(corner, 0.02)));
        }
    }

    // A bell: a few inharmonic partials with a long decay.
    void Chime(double start, double length, double f, double volume)
    {
        // Pairs of frequency multiple and loudness. The multiples lie slightly off whole numbers,
        // which gives the metallic sound.
        const double partials[][2] = {{1.0, 1.0}, {2.01, 0.45}, {3.02, 0.2}, {4.17, 0.1}};
        size_t first = size_t(start * kRate);
        size_t count = size_t(length * kRate);
        for (size_t i = 0; i < count && first + i < mSamples.size(); ++i) {
            // The pitch is constant here, so the sine can be taken straight from the time without
            // a running phase.
            double time = double(i) / kRate;
            double v = 0.0;
            for (const auto& partial : partials)
                v += partial[1] * std::sin(2 * kPi * f * partial[0] * time) * std::exp(-time * 6.0 * partial[0]);
            // A rise over 3 ms, about 66 samples, softens the onset. The exponential decay never
            // quite reaches zero, so the next line also fades linearly to silence at the end.
            double attack = std::min(1.0, double(i) / (0.003 * kRate));
            mSamples[first + i] += v * volume * attack * (1.0 - double(i) / double(count));
        }
    }

    // Scales the mix so that its loudest sample is 0.8 of full range, which is 25600 in the file.
    // The volumes passed to the voices therefore only set their balance within one sound; a lone
    // tone at 0.5 comes out as loud as one at 0.9.
    std::vector<uint8_t> Wav() const
    {
        // Starts above zero so that a silent or empty buffer does not divide by zero.
        double peak = 1e-9;
        for (double s : mSamples)
            peak = std::max(peak, std::abs(s));
        double gain = 0.8 / peak;
        std::vector<int16_t> pcm;
        pcm.reserve(mSamples.size());
        for (double s : mSamples)
            pcm.push_back(int16_t(std::lround(std::clamp(s * gain, -1.0, 1.0) * 32000.0)));
        return soundtools::BuildWav(1, kRate, 16, soundtools::Pcm16(pcm));
    }

private:
    // Rises over 4 ms, about 88 samples, then falls with the square of the time left: a quarter of
    // the volume remains at the halfway point. Starting from zero avoids a click.
    static double Envelope(size_t i, size_t count)
    {
        double attack = std::min(1.0, double(i) / (0.004 * kRate));
        double t = double(i) / double(std::max<size_t>(count, 1));
        return attack * (1.0 - t) * (1.0 - t);
    }

    std::vector<double> mSamples;
};

// True for a match anywhere in the name, not only at a word's start, which is why the order of the
// tests in Synthesise matters.
bool Has(const std::string& name, const char* part)
{
    return name.find(part) != std::string::npos;
}

// A small number from the name, so sounds of one family differ in pitch.
double Variation(const std::string& name)
{
    uint32_t hash = 2166136261u;
    for (char c : name)
        hash = (hash ^ uint8_t(c)) * 16777619u;
    // The factor runs from 0.8 to just under 1.2; a remainder of 500 gives exactly 1.0. Since it
    // depends on the name alone, renaming a sound changes its pitch.
    return 0.8 + 0.4 * double(hash % 1000) / 1000.0;
}

// A different hash from the one in Variation, so a sound's noise is not tied to its pitch factor.
uint32_t Seed(const std::string& name)
{
    uint32_t hash = 5381;
    for (char c : name)
        hash = hash * 33 + uint8_t(c);
    return hash;
}

// The effects the main road plays are made one by one; the rest by their
// family (steps, explosions, bonuses, jumpads, enemies' attacks and stuns).
std::vector<uint8_t> Synthesise(const std::string& name)
{
    double v = Variation(name);
    uint32_t seed = Seed(name);
    if (name == "BUTTON") {
        Sound s(0.08);
        s.Tone(0, 0.05, 1400, 1100, Wave::Square, 0.5);
        return s.Wav();
    }
    if (name == "LETTER") {
        Sound s(0.06);
        s.Tone(0, 0.04, 2200, 2600, Wave::Triangle, 0.6);
        return s.Wav();
    }
    if (name == "SPLASH") {
        Sound s(0.6);
        s.Burst(0, 0.55, 0.6, 0.05, 0.8, seed);
        s.Tone(0, 0.2, 500, 180, Wave::Sine, 0.3);
        return s.Wav();
    }
    // Takes the three numbered jumps. The double jump does not contain this text, so it still
    // reaches its own branch below.
    if (Has(name, "HERO_JUMP")) {
        Sound s(0.2);
        s.Tone(0, 0.18, 280 * v, 720 * v, Wave::Square, 0.5);
        return s.Wav();
    }
    if (name == "HERO_DOUBLE_JUMP") {
        Sound s(0.25);
        s.Tone(0, 0.1, 400, 800, Wave::Square, 0.5);
        s.Tone(0.1, 0.14, 600, 1200, Wave::Square, 0.5);
        return s.Wav();
    }
    if (name == "HERO_LAND") {
        Sound s(0.14);
        s.Tone(0, 0.12, 140, 55, Wave::Sine, 0.9);
        s.Burst(0, 0.05, 0.3, 0.05, 0.3, seed);
        return s.Wav();
    }
    if (name == "BONUS_COIN_SMALL" || name == "BONUS_COIN_BIG") {
        // The big coin is the lower of the two. As f is a double, f * 4 / 3 is not an integer
        // division: 988 goes up to about 1317, a musical fourth.
        double f = name == "BONUS_COIN_BIG" ? 880.0 : 988.0;
        Sound s(0.35);
        s.Tone(0, 0.07, f, f, Wave::Square, 0.4);
        s.Tone(0.06, 0.28, f * 4 / 3, f * 4 / 3, Wave::Square, 0.4);
        return s.Wav();
    }
    if (name == "BONUS_STAR") {
        Sound s(0.7);
        // The notes start 0.08 s apart and ring over one another; the last ends at 0.64 s, inside
        // the 0.7 s buffer.
        const double notes[] = {784, 988, 1175, 1568};
        for (int i = 0; i < 4; ++i)
            s.Chime(i * 0.08, 0.4, notes[i], 0.5);
        return s.Wav();
    }
    if (Has(name, "HERO_DAMAGE") || name == "HERO_MONSTER") {
        Sound s(0.35);
        s.Tone(0, 0.3, 600 * v, 140 * v, Wave::Saw, 0.6, 0.05);
        s.Burst(0, 0.15, 0.5, 0.1, 0.3, seed);
        return s.Wav();
    }
    if (name == "HERO_DEATH") {
        Sound s(1.0);
        s.Tone(0, 0.95, 520, 90, Wave::Square, 0.5, 0.04);
        return s.Wav();
    }
    if (name == "FOUND_SECRET") {
        Sound s(0.9);
        const double notes[] = {523, 659, 784, 1047, 1319};
        for (int i = 0; i < 5; ++i)
            s.Tone(i * 0.09, 0.3, notes[i], notes[i], Wave::Triangle, 0.5);
        return s.Wav();
    }
    if (name == "CHECKPOINT") {
        Sound s(0.9);
        s.Chime(0, 0.8, 660, 0.6);
        s.Chime(0.15, 0.7, 990, 0.5);
        return s.Wav();
    }
    if (name == "WIN_FLAG") {
        Sound s(1.0);
        const double notes[] = {392, 523, 659, 784};
        for (int i = 0; i < 4; ++i)
            s.Tone(i * 0.12, 0.45, notes[i], notes[i], Wave::Square, 0.4);
        return s.Wav();
    }
    if (name == "HERO_WIN") {
        Sound s(1.6);
        const double notes[] = {523, 659, 784, 659, 784, 1047};
        // Start times matched to the notes by index. The last note is held for 0.75 s and ends at
        // 1.55 s, just inside the buffer.
        const double times[] = {0, 0.15, 0.3, 0.45, 0.6, 0.8};
        for (int i = 0; i < 6; ++i)
            s.Tone(times[i], i == 5 ? 0.75 : 0.2, notes[i], notes[i], Wave::Square, 0.4);
        s.Chime(0.8, 0.75, 1047, 0.3);
        return s.Wav();
    }
    // Families.
    if (Has(name, "EXPLOS") || Has(name, "DESTROY") || Has(name, "EXPLODE")) {
        // This family comes before the jumpads so that "JUMPAD_EXPLODE" sounds like an explosion;
        // it needs the "EXPLODE" test, as it does not contain "EXPLOS".
        Sound s(0.8);
        s.Burst(0, 0.75, 0.5, 0.02, 1.0, seed);
        s.Tone(0, 0.4, 90 * v, 40, Wave::Sine, 0.6);
        return s.Wav();
    }
    if (Has(name, "BONUS_") || Has(name, "TUTORIAL")) {
        Sound s(0.5);
        s.Chime(0, 0.45, 700 * v, 0.5);
        s.Chime(0.07, 0.4, 1050 * v, 0.4);
        return s.Wav();
    }
    // Must stay ahead of the water family, whose "AIR" test would also catch "JUMPAD_3_AIR".
    if (Has(name, "JUMPAD")) {
        Sound s(0.4);
        s.Tone(0, 0.35, 150 * v, 600 * v, Wave::Sine, 0.8, 0.15);
        return s.Wav();
    }
    if (Has(name, "_RUN") || Has(name, "_ROPE") || Has(name, "_STAIR") || Has(name, "_CLIME") || Has(name, "STEP")) {
        // Also has to precede the water family, because "HERO_STAIR0" contains "AIR".
        Sound s(0.08);
        s.Burst(0, 0.06, 0.15 * v, 0.05, 0.6, seed);
        s.Tone(0, 0.05, 180 * v, 120 * v, Wave::Sine, 0.4);
        return s.Wav();
    }
    // Comes before the stun and attack tests, so "FISH_STUN" and "SHARK_ATTACK" get the watery
    // sound.
    if (Has(name, "SWIM") || Has(name, "WATER") || Has(name, "AIR") || Has(name, "FISH") || Has(name, "SHARK")) {
        Sound s(0.3);
        s.Tone(0, 0.25, 300 * v, 700 * v, Wave::Sine, 0.5, 0.2);
        s.Burst(0, 0.2, 0.2, 0.05, 0.3, seed);
        return s.Wav();
    }
    if (Has(name, "STUN")) {
        Sound s(0.45);
        s.Tone(0, 0.4, 900 * v, 300 * v, Wave::Triangle, 0.6, 0.12);
        return s.Wav();
    }
    if (Has(name, "FLY")) {
        Sound s(0.4);
        s.Tone(0, 0.38, 110 * v, 130 * v, Wave::Saw, 0.5, 0.3);
        return s.Wav();
    }
    // "WIN_START_DESTRUCTION" lands here through "START", and "WIN_FINISH_DESTRUCTION" in the next
    // family, since neither contains "DESTROY".
    if (Has(name, "ATTACK") || Has(name, "FIRE") || Has(name, "START") || Has(name, "KICK")) {
        Sound s(0.25);
        s.Tone(0, 0.22, 250 * v, 500 * v, Wave::Saw, 0.5);
        s.Burst(0, 0.1, 0.6, 0.2, 0.2, seed);
        return s.Wav();
    }
    if (Has(name, "LAND") || Has(name, "FALL") || Has(name, "FINISH") || Has(name, "BOX") || Has(name, "STOP")) {
        Sound s(0.2);
        s.Tone(0, 0.18, 160 * v, 60 * v, Wave::Sine, 0.9);
        s.Burst(0, 0.08, 0.3, 0.05, 0.3, seed);
        return s.Wav();
    }
    // Rumbles: moving stones, barrels, plates, charges, sleep.
    Sound s(0.5);
    // Names that match no test end up here, so a new table entry gets a rumble, not an error.
    s.Burst(0, 0.45, 0.08 * v, 0.03, 0.7, seed);
    s.Tone(0, 0.45, 70 * v, 60 * v, Wave::Triangle, 0.4);
    return s.Wav();
}

// Lower-cases ASCII letters and keeps digits and underscores: "HERO_RUN0" becomes "hero_run0".
// SoundResources and AddSounds both use it, which keeps the manifest's paths and the written files
// in step.
std::string FileStem(const std::string& name)
{
    std::string stem;
    for (char c : name)
        stem += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return stem;
}

// The names the game plays that choose one of numbered variants at random,
// and the one name that stands for another.
struct Group {
    const char* name;
    std::vector<const char*> links;
};
// Each link must name an entry of kSoundNames, since only those get a section with a sound behind
// it. Group names must differ from the entries, because both become section headings in one file.
const Group kGroups[] = {
    {"HERO_RUN", {"HERO_RUN0", "HERO_RUN1", "HERO_RUN2"}},
    {"HERO_ROPE", {"HERO_ROPE0", "HERO_ROPE1", "HERO_ROPE2"}},
    {"HERO_STAIR", {"HERO_STAIR0", "HERO_STAIR1", "HERO_STAIR2"}},
    {"HERO_SWIM", {"HERO_SWIM0", "HERO_SWIM1", "HERO_SWIM2"}},
    {"HERO_CLIME", {"HERO_CLIME0", "HERO_CLIME1", "HERO_CLIME2"}},
    {"HERO_JUMP", {"HERO_JUMP0", "HERO_JUMP1", "HERO_JUMP2"}},
    {"HERO_DAMAGE", {"HERO_DAMAGE0", "HERO_DAMAGE1"}},
    {"EXPLOSION", {"EXPLOSION0", "EXPLOSION1", "EXPLOSION2"}},
    {"BOMB_EXPLOSON_1", {"EXPLOSION0", "EXPLOSION1", "EXPLOSION2"}},
    {"SECRET", {"FOUND_SECRET"}},
};

std::string SoundIni()
{
    std::string ini = "; Each sound the game plays by name. A section of a resource's name plays\r\n"
                      "; it; a section with links plays one of them, picked at random.\r\n";
    // Level objects' sounds fade with the distance; the screens' own sounds
    // play at full volume wherever they are.
    for (const char* name : kSoundNames) {
        ini += std::string("[") + name + "]\r\n";
        ini += "vol=1\r\n";
        std::string n = name;
        // The exempt names get only a volume; the other sections also get the keys for fading and
        // panning.
        if (n != "BUTTON" && n != "LETTER" && n != "SPLASH" && !Has(n, "TUTORIAL"))
            ini += "min_vol=0\r\nrad_vol=700\r\nrad_pan=500\r\n";
        ini += "\r\n";
    }
    for (const Group& group : kGroups) {
        ini += std::string("[") + group.name + "]\r\n";
        // Links are numbered from 0, so "HERO_DAMAGE" gets link0=HERO_DAMAGE0 and
        // link1=HERO_DAMAGE1.
        for (size_t i = 0; i < group.links.size(); ++i)
            ini += "link" + std::to_string(i) + "=" + group.links[i] + "\r\n";
        ini += "\r\n";
    }
    return ini;
}

} // namespace

std::vector<std::pair<std::string, std::string>> SoundResources()
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const char* name : kSoundNames)
        out.emplace_back(std::string("SOUND_") + name, "data/sound/" + FileStem(name));
    return out;
}

void AddSounds(SampleTree& tree)
{
    // Names in the table must be unique, as Add aborts on a repeated path.
    for (const char* name : kSoundNames)
        tree.Add("data/sound/" + FileStem(name) + ".wav", Synthesise(name));
    // Add makes this file plain-only because of its ".ini" extension, while the waves keep the
    // default and also go into the archive.
    tree.AddText("data\\sound\\sound.ini", SoundIni());
}

} // namespace sampledata
