// "highscore.dat" is outside data. Whatever the bytes, loading fills the
// table from at most 240 of them with every name terminated, or leaves it
// empty when those bytes cannot be a table the game wrote; a new score
// takes the place the table's own order gives it, rewrites the file with
// exactly the table, and the file reads back as the same table. A file of
// any other size than the table's, or one not taken, is kept aside whole
// before that write.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzTempFile.h"
#include "game/screens/Profiles.h"
#include "platform/files/Files.h"

namespace {

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The game's own tables, judged here apart from the loader: every name ends
// within its field with no control byte before its end, the filled entries
// come first, and no score is above the one before it.
bool CouldBeOurs(const uint8_t* table)
{
    bool emptySeen = false;
    uint32_t above = 0xFFFFFFFFu;
    for (size_t i = 0; i < kHighScoreCount; ++i) {
        const uint8_t* entry = table + i * kHighScoreEntrySize;
        size_t n = 0;
        while (n < kProfileNameSize && entry[n] != 0) {
            if (entry[n] < 0x20 || entry[n] == 0x7F)
                return false;
            ++n;
        }
        if (n == kProfileNameSize)
            return false;
        const uint32_t score = Le32(entry + 20);
        if (score == 0) {
            emptySeen = true;
        } else {
            if (emptySeen || score > above)
                return false;
            above = score;
        }
    }
    return true;
}

bool SameTable(const HighScoreTable& a, const HighScoreTable& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].score != b[i].score || std::memcmp(a[i].name, b[i].name, sizeof a[i].name) != 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The loader reads its file from the working folder.
    const fuzzutil::InFolder inFolder;
    ResetProfileGlobals();
    fuzzutil::WriteInput(kHighScoreFileName, data, size);
    plat::ClearResolverCache();

    if (LoadHighScores() != (size > 0))
        std::abort();
    const std::string path = fuzzutil::TempFolder() + "/" + kHighScoreFileName;
    uint8_t padded[kHighScoreFileSize] = {};
    if (size > 0)
        std::memcpy(padded, data, size < sizeof padded ? size : sizeof padded);
    const bool ours = CouldBeOurs(padded);
    if (size == kHighScoreFileSize && ours) {
        if (gHighScoreFileCheck.state != PlayerFileState::Read)
            std::abort();
        fuzzutil::CheckHolds(path, data, size);
    } else if (size > 0) {
        if (gHighScoreFileCheck.state != PlayerFileState::KeptAside || plat::FileExists(path))
            std::abort();
        fuzzutil::CheckHolds(gHighScoreFileCheck.keptAs, data, size);
        plat::DeleteFile(gHighScoreFileCheck.keptAs);  // so that they do not pile up over the run
    }
    if (!ours)
        std::memset(padded, 0, sizeof padded);  // nothing of it taken
    for (size_t i = 0; i < gHighScores.size(); ++i) {
        const HighScoreEntry& e = gHighScores[i];
        if (e.score != Le32(padded + i * kHighScoreEntrySize + 20) || e.name[kProfileNameSize - 1] != 0)
            std::abort();
        if (std::strncmp(e.name, reinterpret_cast<const char*>(padded + i * kHighScoreEntrySize), kProfileNameSize - 1) != 0)
            std::abort();
        char text[32];
        FormatThousandsUnsigned(e.score, text);  // as the high-score dialog shows it
        if (std::memchr(text, 0, sizeof text) == nullptr)
            std::abort();
    }

    // A player whose score is the last four bytes of the input.
    if (!AddProfile("Fuzz"))
        std::abort();
    gCurrentProfile->score = size >= 4 ? static_cast<int32_t>(Le32(data + size - 4)) : 0;
    const uint32_t score = static_cast<uint32_t>(gCurrentProfile->score);
    const HighScoreTable before = gHighScores;
    const int32_t place = SubmitHighScore();
    if (place < 0 || place > kHighScoreCount)
        std::abort();
    if (place == 0) {
        if (!SameTable(before, gHighScores))
            std::abort();
        return 0;
    }
    const size_t at = size_t(place - 1);
    // Every entry above the place is filled and at least as good.
    for (size_t i = 0; i < at; ++i)
        if (before[i].score == 0 || before[i].score < score)
            std::abort();
    if (gHighScores[at].score != score || std::strcmp(gHighScores[at].name, "Fuzz") != 0)
        std::abort();

    const HighScoreTable after = gHighScores;
    std::vector<uint8_t> written;
    if (!plat::ReadWholeFile(kHighScoreFileName, written) || written.size() != kHighScoreFileSize)
        std::abort();
    if (!LoadHighScores() || !SameTable(after, gHighScores) || gHighScoreFileCheck.state != PlayerFileState::Read)
        std::abort();
    return 0;
}
