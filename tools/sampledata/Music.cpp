// The seven music tracks as short original loops: a bass line, chords and a
// melody of their own for each track, synthesised here and encoded as Ogg
// Vorbis with fixed stream serials, so reruns give the same bytes. The
// music player streams them from plain files.
#include "SampleTree.h"
#include "tools/SoundWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace sampledata {
namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct Track {
    const char* path;
    int serial;
    double bpm;
    int root;                  // MIDI note of the key's tonic
    bool minor;
    int chords[4];             // scale degrees (0-based) of the four bars
    int melody[16];            // scale degrees of the eighth notes of one bar pair; -1 rests
    double leadShape;          // 0: soft sine lead, 1: bright square-ish lead
};

// Menu, the five level themes and the bonus level's track.
const Track kTracks[] = {
    {"data/music/menu.ogg", 0x4D454E55, 96, 60, false, {0, 5, 3, 4}, {4, -1, 2, 4, 5, 4, 2, -1, 0, 1, 2, -1, 4, 2, 1, -1}, 0.2},
    {"data/music/theme1.ogg", 0x54484531, 126, 62, false, {0, 3, 4, 0}, {0, 2, 4, 2, 5, 4, 2, 0, 1, 3, 5, 3, 4, -1, 2, -1}, 0.7},
    {"data/music/theme2.ogg", 0x54484532, 112, 57, true, {0, 5, 2, 6}, {4, 4, 2, 0, 2, -1, 4, 6, 7, 6, 4, 2, 1, -1, 0, -1}, 0.5},
    {"data/music/theme3.ogg", 0x54484533, 138, 65, false, {0, 4, 5, 3}, {7, 6, 4, 2, 4, 6, 7, -1, 5, 4, 2, 0, 2, 4, -1, -1}, 0.9},
    {"data/music/theme4.ogg", 0x54484534, 100, 55, true, {0, 3, 6, 4}, {0, -1, 3, 2, 0, -1, 4, 3, 2, 0, -1, 6, 0, -1, -1, -1}, 0.3},
    {"data/music/theme5.ogg", 0x54484535, 150, 64, true, {0, 6, 5, 6}, {0, 2, 4, 7, 6, 4, 2, 4, 5, 4, 2, 1, 0, 1, 2, 4}, 1.0},
    {"data/music/bonus.ogg", 0x424F4E55, 144, 67, false, {0, 4, 0, 4}, {0, 4, 7, 4, 2, 4, 7, 9, 7, 4, 2, 0, 4, -1, 0, -1}, 0.8},
};

int ScaleNote(int root, bool minor, int degree)
{
    static const int kMajor[] = {0, 2, 4, 5, 7, 9, 11};
    static const int kMinor[] = {0, 2, 3, 5, 7, 8, 10};
    const int* steps = minor ? kMinor : kMajor;
    int octave = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
    int index = degree - octave * 7;
    return root + octave * 12 + steps[index];
}

double Frequency(int midi)
{
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Adds a note with a plucked envelope; the phase runs from the note's start,
// and the note's tail is cut at the buffer's end so the loop joins cleanly.
void AddNote(std::vector<double>& out, double start, double length, double frequency, double volume, double bright)
{
    size_t first = size_t(start * kRate);
    size_t count = size_t(length * kRate);
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        double t = double(i) / kRate;
        double phase = frequency * t;
        double sine = std::sin(2 * kPi * phase);
        double square = std::sin(2 * kPi * phase) + std::sin(6 * kPi * phase) / 3 + std::sin(10 * kPi * phase) / 5;
        double v = sine * (1 - bright) + square * bright * 0.8;
        double attack = std::min(1.0, t / 0.01);
        double release = std::min(1.0, double(count - i) / (0.02 * kRate));
        out[first + i] += v * volume * attack * release * std::exp(-t * 2.5);
    }
}

std::vector<int16_t> Render(const Track& track)
{
    double beat = 60.0 / track.bpm;
    double bar = beat * 4;
    size_t total = size_t(bar * 4 * kRate);  // four bars, a few seconds
    std::vector<double> mix(total, 0.0);
    for (int b = 0; b < 4; ++b) {
        int degree = track.chords[b];
        double barStart = b * bar;
        // Bass on every beat, root and fifth.
        for (int i = 0; i < 4; ++i) {
            int note = ScaleNote(track.root - 24, track.minor, degree + (i % 2 == 0 ? 0 : 4));
            AddNote(mix, barStart + i * beat, beat * 0.9, Frequency(note), 0.35, 0.1);
        }
        // The chord, held through the bar.
        for (int k = 0; k < 3; ++k)
            AddNote(mix, barStart, bar * 0.98, Frequency(ScaleNote(track.root - 12, track.minor, degree + 2 * k)), 0.12,
                    0.0);
        // The melody: eight eighth notes of its sixteen per bar pair.
        for (int i = 0; i < 8; ++i) {
            int step = track.melody[(b % 2) * 8 + i];
            if (step < 0)
                continue;
            AddNote(mix, barStart + i * beat / 2, beat / 2 * 0.95, Frequency(ScaleNote(track.root, track.minor, step)),
                    0.25, track.leadShape);
        }
        // A soft tick on the off-beats.
        for (int i = 0; i < 4; ++i)
            AddNote(mix, barStart + i * beat + beat / 2, 0.03, 6000.0, 0.03, 0.0);
    }
    double peak = 1e-9;
    for (double v : mix)
        peak = std::max(peak, std::abs(v));
    std::vector<int16_t> samples;
    samples.reserve(total);
    for (double v : mix)
        samples.push_back(int16_t(std::lround(v / peak * 0.7 * 32000.0)));
    return samples;
}

} // namespace

void AddMusic(SampleTree& tree)
{
    for (const Track& track : kTracks)
        tree.Add(track.path, soundtools::BuildOgg(1, kRate, Render(track), track.serial), Storage::PlainOnly);
}

} // namespace sampledata
