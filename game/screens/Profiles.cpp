#include "game/screens/Profiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/files/FailedSave.h"
#include "platform/files/Files.h"
#include "world/IniReader.h"

std::list<cProfile> gProfiles;
cProfile* gCurrentProfile = nullptr;
ProfileHeader gProfileHeader;
HighScoreTable gHighScores;
std::vector<RecordEntry> gRecords;
bool gFullScreen = true;
bool gCustomCursors = true;
PlayerFileCheck gProfileFileCheck;
PlayerFileCheck gHighScoreFileCheck;

namespace {

// Set by a load that read the players and by every added or deleted player.
bool sProfilesWorthSaving = false;

// Offsets within a record.
constexpr size_t kNameAt = 0;
constexpr size_t kFullScreenAt = 20;
constexpr size_t kCustomCursorsAt = 21;
constexpr size_t kMusicVolumeAt = 24;
constexpr size_t kSoundVolumeAt = 28;
constexpr size_t kWorldAt = 32;
constexpr size_t kMaxWorldAt = 36;
constexpr size_t kLevelAt = 40;
constexpr size_t kScoreAt = 44;
constexpr size_t kLivesAt = 48;
constexpr size_t kMaxLevelAt = 52;
constexpr size_t kStarsAt = 56;
constexpr size_t kShopLevelAt = 60;
constexpr size_t kLevelsAt = 64;
constexpr size_t kLevelEntrySize = 8;
constexpr size_t kShopIntroStateAt = 1664;
constexpr size_t kShopTutorialShownAt = 1665;
constexpr size_t kFirstStartAt = 1666;
constexpr size_t kKeysAt = 1668;
// Offsets within the header and a high-score entry.
constexpr size_t kCountAt = 0;
constexpr size_t kCurrentNameAt = 4;
constexpr size_t kRecordSizeAt = 24;
constexpr size_t kScoreInEntryAt = 20;

// Arrow keys left, right, up, down; Space, Ctrl, Shift.
constexpr uint32_t kDefaultKeys[kProfileKeyCount] = {37, 39, 38, 40, 32, 17, 16};

uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }
void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }

float GetF32(const uint8_t* p)
{
    const uint32_t bits = GetU32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void PutF32(uint8_t* p, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutU32(p, bits);
}

// A name field: the file's bytes, the last one forced to NUL so that no
// reader runs past the field.
void GetName(char (&name)[kProfileNameSize], const uint8_t* p)
{
    std::memcpy(name, p, sizeof name);
    name[kProfileNameSize - 1] = '\0';
}

void PutName(uint8_t* p, const char (&name)[kProfileNameSize])
{
    std::memcpy(p, name, sizeof name);
    p[kProfileNameSize - 1] = 0;
}

// Byte for byte up to the terminator; stored names are always terminated
// within their field.
bool SameName(const char (&stored)[kProfileNameSize], const char* name)
{
    return std::strncmp(stored, name, kProfileNameSize) == 0;
}

void CopyName(char (&to)[kProfileNameSize], const char (&from)[kProfileNameSize])
{
    std::memcpy(to, from, sizeof to);
    to[kProfileNameSize - 1] = '\0';
}

std::list<cProfile>::iterator FindPosition(const char* name)
{
    return std::find_if(gProfiles.begin(), gProfiles.end(),
                        [name](const cProfile& p) { return SameName(p.name, name); });
}

void EncodeHighScores(uint8_t* out)
{
    for (int32_t i = 0; i < kHighScoreCount; ++i) {
        uint8_t* entry = out + size_t(i) * kHighScoreEntrySize;
        PutName(entry, gHighScores[size_t(i)].name);
        PutU32(entry + kScoreInEntryAt, gHighScores[size_t(i)].score);
    }
}

// Whether a table can be one the game wrote. The game writes names that
// end within their field and were typed (no control bytes before the end),
// fills its entries from the top and keeps every filled entry at least as
// high as the one below it; a table that breaks any of these did not come
// from a run of the game, and none of its scores can be trusted.
bool TableCouldBeOurs(const uint8_t* table)
{
    bool emptySeen = false;
    uint32_t above = UINT32_MAX;
    for (int32_t i = 0; i < kHighScoreCount; ++i) {
        const uint8_t* entry = table + size_t(i) * kHighScoreEntrySize;
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(entry, 0, kProfileNameSize));
        if (end == nullptr)
            return false;
        if (std::any_of(entry, end, [](uint8_t c) { return c < 0x20 || c == 0x7F; }))
            return false;
        const uint32_t score = GetU32(entry + kScoreInEntryAt);
        if (score == 0) {
            emptySeen = true;
            continue;
        }
        if (emptySeen || score > above)
            return false;
        above = score;
    }
    return true;
}

enum class Fetched { Missing, Bytes, Unreadable };

// The whole player file. An empty file counts as missing: it holds nothing
// to keep. One that is there but cannot be read is not.
Fetched FetchPlayerFile(const char* name, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (plat::ReadWholeFile(name, bytes))
        return bytes.empty() ? Fetched::Missing : Fetched::Bytes;
    bytes.clear();
    return plat::FileExists(name) ? Fetched::Unreadable : Fetched::Missing;
}

// What became of a player file the load could not read in full, in the
// words both standard error and the player's box use.
const char* WhatBecameOf(const PlayerFileCheck& check)
{
    if (check.state == PlayerFileState::KeptAside)
        return check.someRead ? "could be read only in part" : "could not be read in full";
    return "could not be read in full nor moved aside";
}

// Moves a file the load could not read in full out of the way of the next
// write, so that the player's bytes stay on disk.
void SetAside(const char* name, bool someRead, PlayerFileCheck& check)
{
    check.someRead = someRead;
    check.path = plat::WholePath(name);
    if (plat::MoveAside(name, &check.keptAs)) {
        check.state = PlayerFileState::KeptAside;
        check.keptAs = plat::WholePath(check.keptAs);
        std::fprintf(stderr, "%s %s; it is kept as %s\n", check.path.c_str(), WhatBecameOf(check),
                     check.keptAs.c_str());
    } else {
        check.state = PlayerFileState::Stuck;
        std::fprintf(stderr, "%s %s; it is not written in this run\n", check.path.c_str(), WhatBecameOf(check));
    }
}

void TellOf(std::string& text, const PlayerFileCheck& check, const char* freshStart, const char* notSaved)
{
    std::string line;
    const std::string words = check.path + " " + WhatBecameOf(check);
    if (check.state == PlayerFileState::KeptAside && check.someRead)
        line = words + ": the whole file is kept as " + check.keptAs + ".";
    else if (check.state == PlayerFileState::KeptAside)
        line = words + ": it is kept as " + check.keptAs + ", and " + freshStart + ".";
    else if (check.state == PlayerFileState::Stuck)
        line = words + ": it is left as it is, and " + notSaved + ".";
    if (line.empty())
        return;
    if (!text.empty())
        text += '\n';
    text += line;
}

} // namespace

LevelEntry* cProfile::LevelEntryAt(int32_t worldIndex, int32_t levelIndex)
{
    if (worldIndex < 0 || worldIndex >= kWorldCount || levelIndex < 0 || levelIndex >= kLevelsPerWorld)
        return nullptr;
    return &levels[worldIndex * kLevelsPerWorld + levelIndex];
}

const LevelEntry* cProfile::LevelEntryAt(int32_t worldIndex, int32_t levelIndex) const
{
    return const_cast<cProfile*>(this)->LevelEntryAt(worldIndex, levelIndex);
}

void cProfile::ReadRecord(const uint8_t* record)
{
    GetName(name, record + kNameAt);
    fullScreen = record[kFullScreenAt];
    customCursors = record[kCustomCursorsAt];
    musicVolume = GetF32(record + kMusicVolumeAt);
    soundVolume = GetF32(record + kSoundVolumeAt);
    world = GetI32(record + kWorldAt);
    maxWorld = GetI32(record + kMaxWorldAt);
    level = GetI32(record + kLevelAt);
    score = GetI32(record + kScoreAt);
    lives = GetI32(record + kLivesAt);
    maxLevel = GetI32(record + kMaxLevelAt);
    stars = GetI32(record + kStarsAt);
    for (int32_t i = 0; i < kShopCategoryCount; ++i)
        shopLevel[i] = static_cast<int8_t>(record[kShopLevelAt + size_t(i)]);
    for (size_t i = 0; i < std::size(levels); ++i) {
        const uint8_t* entry = record + kLevelsAt + i * kLevelEntrySize;
        levels[i].starBits = GetU32(entry);
        levels[i].unlocked = entry[4];
    }
    shopIntroState = record[kShopIntroStateAt];
    shopTutorialShown = record[kShopTutorialShownAt];
    firstStart = record[kFirstStartAt];
    for (int32_t i = 0; i < kProfileKeyCount; ++i)
        keys[i] = GetU32(record + kKeysAt + size_t(i) * 4);
}

void cProfile::WriteRecord(uint8_t* record) const
{
    std::memset(record, 0, kProfileRecordSize);
    PutName(record + kNameAt, name);
    record[kFullScreenAt] = fullScreen;
    record[kCustomCursorsAt] = customCursors;
    PutF32(record + kMusicVolumeAt, musicVolume);
    PutF32(record + kSoundVolumeAt, soundVolume);
    PutI32(record + kWorldAt, world);
    PutI32(record + kMaxWorldAt, maxWorld);
    PutI32(record + kLevelAt, level);
    PutI32(record + kScoreAt, score);
    PutI32(record + kLivesAt, lives);
    PutI32(record + kMaxLevelAt, maxLevel);
    PutI32(record + kStarsAt, stars);
    for (int32_t i = 0; i < kShopCategoryCount; ++i)
        record[kShopLevelAt + size_t(i)] = static_cast<uint8_t>(shopLevel[i]);
    for (size_t i = 0; i < std::size(levels); ++i) {
        uint8_t* entry = record + kLevelsAt + i * kLevelEntrySize;
        PutU32(entry, levels[i].starBits);
        entry[4] = levels[i].unlocked;
    }
    record[kShopIntroStateAt] = shopIntroState;
    record[kShopTutorialShownAt] = shopTutorialShown;
    record[kFirstStartAt] = firstStart;
    for (int32_t i = 0; i < kProfileKeyCount; ++i)
        PutU32(record + kKeysAt + size_t(i) * 4, keys[i]);
}

bool LoadProfiles()
{
    ClearProfiles();
    gProfileHeader = ProfileHeader{};
    gProfileFileCheck = PlayerFileCheck{};
    sProfilesWorthSaving = false;

    std::vector<uint8_t> file;
    const Fetched fetched = FetchPlayerFile(kProfileFileName, file);
    if (fetched == Fetched::Missing)
        return false;
    if (fetched == Fetched::Unreadable || file.size() < kProfileHeaderSize) {
        SetAside(kProfileFileName, false, gProfileFileCheck);
        return false;
    }
    const uint8_t* data = file.data();
    gProfileHeader.count = GetU32(data + kCountAt);
    GetName(gProfileHeader.currentName, data + kCurrentNameAt);
    gProfileHeader.recordSize = GetU32(data + kRecordSizeAt);
    if (gProfileHeader.recordSize != kProfileRecordSize) {
        gProfileHeader.count = 0;
        SetAside(kProfileFileName, false, gProfileFileCheck);
        return false;
    }

    // The count is taken only as far as the file holds whole records. A file
    // that is not exactly its header and count records is damaged: what is
    // taken of it is written back at exit, the whole of it is kept aside.
    const size_t whole = (file.size() - kProfileHeaderSize) / kProfileRecordSize;
    const size_t count = std::min<size_t>(gProfileHeader.count, whole);
    const bool exact = gProfileHeader.count == whole && whole * kProfileRecordSize == file.size() - kProfileHeaderSize;
    gProfileHeader.count = static_cast<uint32_t>(count);
    if (exact)
        gProfileFileCheck.state = PlayerFileState::Read;
    else
        SetAside(kProfileFileName, count != 0, gProfileFileCheck);
    sProfilesWorthSaving = exact || count != 0;
    if (count == 0)
        return false;
    for (size_t i = 0; i < count; ++i)
        gProfiles.emplace_back().ReadRecord(data + kProfileHeaderSize + i * kProfileRecordSize);

    if (!FindProfileByName(gProfileHeader.currentName, gCurrentProfile)) {
        gCurrentProfile = &gProfiles.front();
        CopyName(gProfileHeader.currentName, gCurrentProfile->name);
    }
    return true;
}

bool ProfilesWorthSaving()
{
    return sProfilesWorthSaving;
}

bool FindProfileByName(const char* name, cProfile*& out)
{
    if (name == nullptr)
        return false;
    const auto it = FindPosition(name);
    if (it == gProfiles.end())
        return false;
    out = &*it;
    return true;
}

bool AddProfile(const char* name)
{
    if (name == nullptr)
        return false;
    char cut[kProfileNameSize] = {};
    std::strncpy(cut, name, kProfileNameSize - 1);
    cProfile* existing = nullptr;
    if (FindProfileByName(cut, existing))
        return false;

    cProfile& profile = gProfiles.emplace_back();
    CopyName(profile.name, cut);
    profile.fullScreen = gFullScreen ? 1 : 0;
    profile.customCursors = gCustomCursors ? 1 : 0;
    profile.musicVolume = 0.5f;
    profile.soundVolume = 0.7f;
    profile.lives = 3;
    std::fill(std::begin(profile.shopLevel), std::end(profile.shopLevel), int8_t(-1));
    profile.firstStart = 1;
    std::copy(std::begin(kDefaultKeys), std::end(kDefaultKeys), std::begin(profile.keys));

    ++gProfileHeader.count;
    CopyName(gProfileHeader.currentName, profile.name);
    gCurrentProfile = &profile;
    sProfilesWorthSaving = true;
    return true;
}

void DeleteProfile(const char* name)
{
    if (name == nullptr)
        return;
    const auto it = FindPosition(name);
    if (it == gProfiles.end())
        return;
    if (it != gProfiles.begin())
        gCurrentProfile = &*std::prev(it);
    else if (std::next(it) != gProfiles.end())
        gCurrentProfile = &*std::next(it);
    else
        gCurrentProfile = nullptr;
    if (gCurrentProfile)
        CopyName(gProfileHeader.currentName, gCurrentProfile->name);
    gProfiles.erase(it);
    gProfileHeader.count = static_cast<uint32_t>(gProfiles.size());
    sProfilesWorthSaving = true;
}

bool SaveProfiles()
{
    if (gProfileFileCheck.state == PlayerFileState::Stuck) {
        std::fprintf(stderr, "%s is not written: the file there could not be read nor moved aside\n",
                     gProfileFileCheck.path.c_str());
        return false;
    }
    gProfileHeader.recordSize = kProfileRecordSize;
    gProfileHeader.count = static_cast<uint32_t>(gProfiles.size());
    std::vector<uint8_t> bytes(kProfileHeaderSize + gProfiles.size() * kProfileRecordSize, 0);
    PutU32(bytes.data() + kCountAt, gProfileHeader.count);
    PutName(bytes.data() + kCurrentNameAt, gProfileHeader.currentName);
    PutU32(bytes.data() + kRecordSizeAt, gProfileHeader.recordSize);
    size_t at = kProfileHeaderSize;
    for (const cProfile& profile : gProfiles) {
        profile.WriteRecord(bytes.data() + at);
        at += kProfileRecordSize;
    }
    if (!plat::WriteFileAtomic(kProfileFileName, bytes.data(), bytes.size())) {
        // The players' progress of this run is lost; the old file stays
        // whole, and the player hears of it.
        plat::TellFailedSave(kProfileFileName, plat::FailedSaveReason(errno));
        return false;
    }
    return true;
}

void ClearProfiles()
{
    gProfiles.clear();
    gCurrentProfile = nullptr;
    gProfileHeader.count = 0;
}

bool LoadRecordFile()
{
    gRecords.clear();
    FileBuffer file;
    file.path = kRecordFileName;
    if (!LoadWholeFile(file))
        return false;
    const size_t count = file.data.size() / kRecordEntrySize;
    gRecords.resize(count);
    for (size_t i = 0; i < count; ++i)
        std::memcpy(gRecords[i].data(), file.data.data() + i * kRecordEntrySize, kRecordEntrySize);
    return true;
}

void ClearRecords()
{
    gRecords.clear();
}

bool LoadHighScores()
{
    gHighScores = HighScoreTable{};
    gHighScoreFileCheck = PlayerFileCheck{};
    std::vector<uint8_t> file;
    const Fetched fetched = FetchPlayerFile(kHighScoreFileName, file);
    if (fetched == Fetched::Missing)
        return false;
    if (fetched == Fetched::Unreadable) {
        SetAside(kHighScoreFileName, false, gHighScoreFileCheck);
        return false;
    }
    // The file's bytes over an empty table: a short file fills its start.
    uint8_t table[kHighScoreFileSize] = {};
    std::memcpy(table, file.data(), std::min<size_t>(file.size(), kHighScoreFileSize));
    if (!TableCouldBeOurs(table)) {
        // Garbage names, scores out of order: shown, they would be nonsense,
        // and the next entry would write over the player's file.
        SetAside(kHighScoreFileName, false, gHighScoreFileCheck);
        return true;
    }
    for (int32_t i = 0; i < kHighScoreCount; ++i) {
        const uint8_t* entry = table + size_t(i) * kHighScoreEntrySize;
        GetName(gHighScores[size_t(i)].name, entry);
        gHighScores[size_t(i)].score = GetU32(entry + kScoreInEntryAt);
    }
    // A table of any other size is not one this game wrote: the next entry
    // would write over what was not taken.
    if (file.size() == kHighScoreFileSize)
        gHighScoreFileCheck.state = PlayerFileState::Read;
    else
        SetAside(kHighScoreFileName, file.size() >= kHighScoreEntrySize, gHighScoreFileCheck);
    return true;
}

int32_t SubmitHighScore()
{
    if (gCurrentProfile == nullptr)
        return 0;
    // Compared unsigned, as the table stores it.
    const uint32_t score = static_cast<uint32_t>(gCurrentProfile->score);
    if (score == 0)
        return 0;
    size_t place = 0;
    while (place < gHighScores.size() && gHighScores[place].score != 0 && gHighScores[place].score >= score)
        ++place;
    if (place == gHighScores.size())
        return 0;

    // The entries below move down one place, up to and including the first
    // empty one; the tenth falls out.
    HighScoreEntry carried = gHighScores[place];
    CopyName(gHighScores[place].name, gCurrentProfile->name);
    // A name read from a damaged profile file can hold bytes no one types;
    // written as they are, they would make the whole table unreadable at
    // the next start.
    for (char* c = gHighScores[place].name; *c != '\0'; ++c)
        if (static_cast<uint8_t>(*c) < 0x20 || static_cast<uint8_t>(*c) == 0x7F)
            *c = '?';
    gHighScores[place].score = score;
    for (size_t i = place + 1; i < gHighScores.size() && carried.score != 0; ++i)
        std::swap(carried, gHighScores[i]);

    uint8_t bytes[kHighScoreFileSize];
    EncodeHighScores(bytes);
    if (gHighScoreFileCheck.state == PlayerFileState::Stuck)
        std::fprintf(stderr, "%s is not written: the file there could not be read nor moved aside\n",
                     gHighScoreFileCheck.path.c_str());
    else if (!plat::WriteFileAtomic(kHighScoreFileName, bytes, sizeof bytes))
        plat::TellFailedSave(kHighScoreFileName, plat::FailedSaveReason(errno));
    return static_cast<int32_t>(place + 1);
}

std::string UnreadPlayerFilesText()
{
    std::string text;
    TellOf(text, gProfileFileCheck, "the game starts without players", "the players of this run are not saved");
    TellOf(text, gHighScoreFileCheck, "the high scores start empty", "the high scores of this run are not saved");
    return text;
}

void FormatString64(char (&out)[64], const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(out, sizeof out, format, args);
    va_end(args);
    if (written < 0)
        out[0] = '\0';
}

namespace {

// The digits of the magnitude are grouped and the sign put in front, so
// the sign never counts as a digit ("-100", not "-,100").
void GroupThousands(bool negative, uint32_t magnitude, char (&out)[32])
{
    char digits[64];
    FormatString64(digits, "%u", magnitude);
    const size_t length = std::strlen(digits);
    // At most ten digits, three commas and the sign: always fits.
    size_t at = 0;
    if (negative)
        out[at++] = '-';
    for (size_t i = 0; i < length && at + 2 < sizeof out; ++i) {
        if (i > 0 && (length - i) % 3 == 0)
            out[at++] = ',';
        out[at++] = digits[i];
    }
    out[at] = '\0';
}

} // namespace

void FormatThousands(int32_t value, char (&out)[32])
{
    GroupThousands(value < 0, value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value), out);
}

void FormatThousandsUnsigned(uint32_t value, char (&out)[32])
{
    GroupThousands(false, value, out);
}

void ResetProfileGlobals()
{
    gProfiles.clear();
    gCurrentProfile = nullptr;
    gProfileHeader = ProfileHeader{};
    gHighScores = HighScoreTable{};
    gRecords.clear();
    gFullScreen = true;
    gCustomCursors = true;
    gProfileFileCheck = PlayerFileCheck{};
    gHighScoreFileCheck = PlayerFileCheck{};
    sProfilesWorthSaving = false;
}
