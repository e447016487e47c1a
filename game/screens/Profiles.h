#pragma once
// The players and the table of the ten best scores.
//
// Every player's whole state is one fixed 1760-byte record in "profile.dat";
// the records are held in memory in file order, one of them is the current
// player, and the file is written back at the orderly end of a run. The ten
// best scores live in "highscore.dat" and are written at once by each new
// entry. "record.dat" is read at start-up and never used.
//
// All three are plain files of the working folder and outside data: a player
// can edit, cut or swap them, so every length, count, index and name
// terminator in them is checked before it is used. Both writers replace the
// old file atomically: a crash, a kill or a full disk leaves the old file
// whole, and a failed write is logged and reported.
//
// A player file that is there but cannot be read in full (a damaged or
// foreign "profile.dat" or "highscore.dat") is never written over: the load
// moves it aside to "<name>.bad" (earlier ones kept) and takes what the
// rules below let it take, and start-up tells the player once. When it
// cannot be moved, nothing is written to that name for the rest of the run.
// "profile.dat" is written at the end of a run only when it was read, or
// when a player was added or deleted since start, so a run that ends before
// or without its players never replaces the file with an empty one.
//
// Player names are the Windows-1252 bytes the platform delivers, compared
// byte for byte (case-sensitive); they reach the two files and nothing else,
// never a path.
#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

inline constexpr const char* kProfileFileName = "profile.dat";
inline constexpr const char* kHighScoreFileName = "highscore.dat";
inline constexpr const char* kRecordFileName = "record.dat";

inline constexpr uint32_t kProfileHeaderSize = 28;
inline constexpr uint32_t kProfileRecordSize = 1760;
inline constexpr int32_t kProfileNameSize = 20;  // at most 19 bytes and a NUL
inline constexpr int32_t kWorldCount = 10;
inline constexpr int32_t kLevelsPerWorld = 20;
inline constexpr int32_t kShopCategoryCount = 4;  // "home", "land", "ship", "veran"
inline constexpr int32_t kProfileKeyCount = 7;    // left, right, up, down, jump, slink, walk
inline constexpr int32_t kHighScoreCount = 10;
inline constexpr uint32_t kHighScoreEntrySize = 24;
inline constexpr uint32_t kHighScoreFileSize = 240;
inline constexpr uint32_t kRecordEntrySize = 32;

// A level's entry in a player's record.
struct LevelEntry {
    uint32_t starBits = 0;  // bit i (0..29): star coin i has been collected
    uint8_t unlocked = 0;   // 1: unlocked with stars on the world map
};

// One player. The fields keep the widths and signedness of the file; the
// reserved bytes of the record are not kept and are written as zeros.
class cProfile {
public:
    char name[kProfileNameSize] = {};  // always NUL-terminated
    uint8_t fullScreen = 0;            // 1 full screen, 0 windowed
    uint8_t customCursors = 0;         // 1 image cursors
    float musicVolume = 0;             // 0..1
    float soundVolume = 0;             // 0..1
    int32_t world = 0;                 // current world, 0-based
    int32_t maxWorld = 0;              // highest world reached
    int32_t level = 0;                 // current level within the world, 0-based
    int32_t score = 0;                 // accumulated score, also the shop's money
    int32_t lives = 0;
    int32_t maxLevel = 0;              // highest level reached within maxWorld
    int32_t stars = 0;                 // stars collected over all levels
    int8_t shopLevel[kShopCategoryCount] = {};  // last item bought per category, -1 none
    uint8_t shopIntroState = 0;        // 0 not yet, 1 sent to the shop, 2 and 3 the later steps
    uint8_t shopTutorialShown = 0;
    uint8_t firstStart = 0;            // 1 until the intro story has been started
    uint32_t keys[kProfileKeyCount] = {};  // Windows virtual-key codes

    // The entry of a level, or null for a world outside 0..9 or a level
    // outside 0..19: world and level are 32-bit values from the file, so
    // every user of the table goes through here and handles the refusal.
    LevelEntry* LevelEntryAt(int32_t world, int32_t level);
    const LevelEntry* LevelEntryAt(int32_t world, int32_t level) const;

    // The record's kProfileRecordSize bytes, field by field, little-endian.
    // Reading forces the last byte of the name to NUL.
    void ReadRecord(const uint8_t* record);
    void WriteRecord(uint8_t* record) const;

private:
    // Index world × 20 + level.
    LevelEntry levels[kWorldCount * kLevelsPerWorld];
};

// The header of "profile.dat" as read; count always equals the number of
// records in gProfiles.
struct ProfileHeader {
    uint32_t count = 0;
    char currentName[kProfileNameSize] = {};  // always NUL-terminated
    uint32_t recordSize = kProfileRecordSize;
};

struct HighScoreEntry {
    char name[kProfileNameSize] = {};  // always NUL-terminated
    uint32_t score = 0;                // 0: an empty entry
};

using HighScoreTable = std::array<HighScoreEntry, kHighScoreCount>;
using RecordEntry = std::array<uint8_t, kRecordEntrySize>;

// The players in file order; new ones are appended. Elements never move, so
// gCurrentProfile stays valid until its own record is deleted.
extern std::list<cProfile> gProfiles;
// The current player, or null when there is none: before any profile exists
// and after the only one was deleted. Every reader tests it.
extern cProfile* gCurrentProfile;
extern ProfileHeader gProfileHeader;
extern HighScoreTable gHighScores;  // best first
extern std::vector<RecordEntry> gRecords;

// What the last load found of a player file.
enum class PlayerFileState : uint8_t {
    Missing,    // not there, or empty: as on a first run
    Read,       // read in full
    KeptAside,  // there, but not all of it could be read: moved to keptAs
    Stuck,      // there, unreadable, and it could not be moved: never written this run
};

// Paths are whole, from the root, as the load found them: the player is
// told of them later, and by what they can find on disk.
struct PlayerFileCheck {
    PlayerFileState state = PlayerFileState::Missing;
    std::string path;       // the file's (KeptAside, Stuck)
    std::string keptAs;     // the path it was moved to (KeptAside)
    bool someRead = false;  // players or table entries were taken from it
};

extern PlayerFileCheck gProfileFileCheck;    // of "profile.dat"
extern PlayerFileCheck gHighScoreFileCheck;  // of "highscore.dat"

// The application's screen-mode and cursor choices, which a new player
// inherits (true at start).
extern bool gFullScreen;
extern bool gCustomCursors;

// Reads "profile.dat". False, with no profiles and no current player, when
// the file is missing, empty, shorter than its header, has a record size
// other than 1760, or holds no whole record. A header count larger than the
// file takes only the whole records present; a currentName that matches no
// record makes the first record current (and its name currentName).
// gProfileFileCheck tells what was found: a file that is not exactly its
// header and count records (or cannot be read at all) is moved aside, a
// header with count 0 and nothing after it is a file read in full.
bool LoadProfiles();
// True when the end of the run is to write "profile.dat": the file was read
// (in full or, before being moved aside, in part), or a player was added or
// deleted since the last load.
bool ProfilesWorthSaving();
// Appends a player with the defaults of a new profile (name cut to 19 bytes)
// and makes it current. False, nothing changed, when the name exists.
bool AddProfile(const char* name);
// The first record whose name equals name byte for byte. False, out
// unchanged, when there is none.
bool FindProfileByName(const char* name, cProfile*& out);
// Removes the named player. The record before it becomes current, or the one
// after it when it was the first; deleting the only one leaves no current
// player (currentName keeps the deleted name).
void DeleteProfile(const char* name);
// Writes the header and every record atomically. False, logged, with the old
// file left as it was, when the file cannot be written, or when it is a
// file that could not be read nor moved aside (gProfileFileCheck Stuck).
bool SaveProfiles();
// Empties gProfiles; no current player afterwards.
void ClearProfiles();

// Reads "record.dat" into gRecords: every whole 32-byte record, a shorter
// tail ignored. False when the file is missing or empty.
bool LoadRecordFile();
void ClearRecords();

// Reads "highscore.dat" over an empty table: at most 240 bytes, a shorter
// file fills the start. False, table empty, when missing or empty. A file
// of any size but 240 bytes, or one that cannot be read, is moved aside
// (gHighScoreFileCheck); so is a table the game cannot have written (a
// name without its terminator or with control bytes, a filled entry below
// an empty one or above a lower score), whose entries are not taken at
// all: the table stays empty.
bool LoadHighScores();
// Enters the current player's score in the table: the place 1..10 it took,
// or 0 (score 0, no current player, or not better than the tenth entry).
// A new entry rewrites "highscore.dat" atomically; a failed write is told
// to the player, a file that could not be read nor moved aside is logged,
// and the table in memory keeps the entry.
int32_t SubmitHighScore();

// What the player is told of the player files the loads could not read,
// one line each ("profile.dat could not be read in full: ..."), in the
// words standard error used at the load; empty when there is nothing to
// tell.
std::string UnreadPlayerFilesText();

// The value in decimal with its digits grouped by "," in threes
// ("1,000", "999", "-1,234,567").
void FormatThousands(int32_t value, char (&out)[32]);
// The same for an unsigned value ("4,294,967,295"): the high-score table's
// scores.
void FormatThousandsUnsigned(uint32_t value, char (&out)[32]);
// Bounded printf into a 64-byte buffer: a longer text is cut, always
// terminated.
void FormatString64(char (&out)[64], const char* format, ...) __attribute__((format(printf, 2, 3)));

// Back to the start-of-run state: no players, an empty header and table, no
// records, both choices true, nothing found of any file.
void ResetProfileGlobals();
