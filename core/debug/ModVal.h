#pragma once
// Tweakable constants: numbers and strings in the source that a developer
// key re-reads from the source files while the program runs.
//
// A constant is tagged by writing it through M(...) (or M1(...) ... M9(...)
// for further constants on the same line), from core/debug/TweakableConstant.h.
// Each call leaves a tag in the program's data: a hook followed by the text
// "ZESTMODVAL", the source file name, the line, a comma and the index. The
// first reload finds every tag by scanning the program image, and re-reads
// the files of the tags that have run at least once. A parsed value goes
// into the tag's own record, which the tagged call reads from then on; the
// program's code is never touched.
//
// Literals the reload understands: integers (decimal, or hexadecimal after
// "0x"), decimals with an optional 'f', and strings in double quotes with the
// escapes \" \\ \n \t. A flag is written as 0 or 1. Tagged constants are
// read on the main thread; a string's text stays valid until the next reload.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

namespace Zest {

struct ModValRecord {
    uint8_t mOverridden = 0;  // 0 until a value was parsed
    int32_t mIntValue = 0;
    double mFloatValue = 0.0;
    std::string mStringValue;
};

// The hook in front of every tag's text: non-zero until hooked, then the
// address of the tag's record.
struct ModValHook {
    std::atomic<uint8_t> mUnhooked{1};
    std::atomic<ModValRecord*> mRecord{nullptr};
};

// The registry: source file name -> whether its tags ran (only those files
// are re-read) and its tags by (line, index).
struct ModValLine {
    ModValHook* mTag = nullptr;
    int32_t mIndex = 0;
};
struct ModValFile {
    bool mTracked = false;
    std::map<std::pair<int32_t, int32_t>, ModValLine> mLines;
};
using ModValFileMap = std::map<std::string, ModValFile>;

ModValFileMap& GetModValFileMap();

// The first occurrence of word that starts at or after from and inside the
// block; null when there is none. Reads only inside the block.
const char* FindStringInBlock(const std::string& word, const char* blockStart, size_t blockLength, const char* from);
// "name12,3" becomes "name" with 12 and 3. False, with the text unchanged,
// unless the text ends in digits, a comma and digits after something else.
bool SplitTrailingNumberPair(std::string& text, int* first, int* second);
// Registers every tag whose text lies in the block; true when any was.
bool ScanBlockForModVals(const char* block, size_t length);
// Scans the loaded images, the program first, and stops after the first one
// that held tags.
void ScanImageForModVals();
// Gives the tag a zeroed record and marks its file to be re-read.
ModValRecord* HookModVal(ModValHook* tag);

bool ParseModValString(std::string& out, const char* text);
bool ParseModValInt(const char* text, int* out);
bool ParseModValFloat(double* out, const char* text);

// Re-reads the files of the tags that ran; true when any of them changed
// since the newest time seen (at first the program file's own time).
// Problems and the "no change" warning are shown in message boxes.
bool ReloadModVals();

// Unhooks every tag, frees the records and forgets the registry and the
// newest time, as at program start.
void ResetModVals();

// Where the tag's text starts, behind its hook.
template <size_t N>
struct ModValTag {
    ModValHook mHook;
    char mText[N];

    template <class T>
    T Read(T literal)
    {
        static_assert(!std::is_same_v<T, bool>, "write a tagged flag as 0 or 1: the reload parses numbers");
        static_assert(std::is_arithmetic_v<T> || std::is_same_v<T, const char*>,
                      "a tagged constant is a number or a string literal");
        if (mHook.mUnhooked.load() != 0)
            HookModVal(&mHook);
        const ModValRecord* record = mHook.mRecord.load();
        if (record == nullptr || record->mOverridden == 0)
            return literal;
        if constexpr (std::is_same_v<T, const char*>) {
            return record->mStringValue.c_str();
        } else {
            // A number parses either as an integer or as a decimal and the
            // other value stays 0, so their sum is whichever was written.
            double value = record->mFloatValue + record->mIntValue;
            if constexpr (std::is_floating_point_v<T>) {
                return static_cast<T>(value);
            } else {
                // An integer takes a decimal's whole part, within its range.
                if (!(value >= static_cast<double>(INT32_MIN)))
                    value = INT32_MIN;
                if (value > static_cast<double>(INT32_MAX))
                    value = INT32_MAX;
                return static_cast<T>(static_cast<int32_t>(value));
            }
        }
    }
};

constexpr size_t kModValTextOffset = offsetof(ModValTag<1>, mText);

} // namespace Zest
