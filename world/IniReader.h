#pragma once
// The reader of the game's .ini files. It keeps the whole text of the file
// read last, finds a section and a key by scanning that text and returns the
// value as text, as an integer or as a float. There is no writer.
//
// The rules are deliberately plain and the data files depend on them:
// - a section is "[name]"; its body runs to the next "[" anywhere, even
//   inside a value;
// - a key is the text from a line's first non-blank character to the "=", so
//   "speed=5" and "   speed=5" define speed but "speed = 5" does not;
// - a section or key written with blanks inside only matches a name of the
//   written length whose leading characters are the non-blank ones;
// - a value starts at the first non-blank character after "=", line ends
//   included (so "time=" followed by the line "frames=4" reads "frames=4"),
//   and runs to the end of its line, trailing blanks kept.
// Blanks are space, tab, carriage return, line feed and the zero byte.
// Numbers are read in the C locale.
//
// The loading thread and the main thread both read INI files, so the cached
// file is guarded by a lock; the integer and float results are per thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A whole file read into memory: the profile, record and high-score files of
// the game use it too.
struct FileBuffer {
    std::string path;
    int32_t size = 0;           // bytes read
    std::vector<uint8_t> data;  // not terminated
};

// Reads the file at buffer.path (through the path resolver) into data and
// size. False when it cannot be opened or is empty (or does not fit 32 bits).
bool LoadWholeFile(FileBuffer& buffer);

// Results of IniReadInt and IniReadFloat; a failed read leaves them alone.
extern thread_local int32_t gIniInt;
extern thread_local float gIniFloat;

// Fills out with max zero bytes, then copies the value of key in section.
// False when the file, section or key is missing or the value has max or
// more characters (out then stays all zero).
bool IniReadString(const char* iniPath, const char* section, const char* key, char* out, int32_t max);
// The value (at most 9 characters) as a decimal integer, as atoi reads it,
// into gIniInt. False, gIniInt unchanged, when IniReadString fails.
bool IniReadInt(const char* iniPath, const char* section, const char* key);
// The value (at most 9 characters) as a real number, as atof reads it, into
// gIniFloat. False, gIniFloat unchanged, when IniReadString fails.
bool IniReadFloat(const char* iniPath, const char* section, const char* key);
// A number read from an object's .ini for a field that holds only [low,
// high] (a size or a time is never negative; a 16-bit field ends at 32767):
// a value outside it is held to the nearer end, a value that is not a
// number to low, and one line of the debug log names the file, section,
// key and the value read. A value inside comes back unchanged, unlogged.
int32_t IniHoldInt(int32_t value, int32_t low, int32_t high, const char* iniPath, const char* section,
                   const char* key);
float IniHoldFloat(float value, float low, float high, const char* iniPath, const char* section, const char* key);

// Every section name (all characters between the brackets) in file order;
// empty for a missing or empty file or one without sections.
std::vector<std::string> IniListSections(const char* iniPath);

// Forgets the cached file (the application does this at exit).
void IniFreeCache();

// The scans behind the reads, over a text held in memory.
// The comparison rule for a bracketed name or a key span of length bytes.
bool IniMatchName(const char* name, int32_t length, const char* text);
// Offset just after the "]" of the named section, or -1.
int32_t IniFindSection(std::string_view text, const char* name);
// Offset just after the "=" of the key, scanning from bodyStart; -1 when a
// "[" comes first or the text ends.
int32_t IniFindKey(std::string_view text, int32_t bodyStart, const char* key);

// Back to the start-of-run state: no cached file, results 0.
void ResetIniReaderGlobals();
