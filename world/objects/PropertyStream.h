#pragma once
// The byte stream through which level objects and their templates move their
// settings, and the property records that travel through it: a 16-bit id, a
// one-byte type code and the value. The level reader hands each object the
// records of its chunk; the object recognises the ids it owns in
// TransferProperty and moves each value with one of the field codecs below.
//
// Every codec works both ways (stream to field when reading, field to stream
// when writing) and in two forms (raw little-endian bytes, and text).
//
// Reads never go past the stream's read end (its capacity, or the end of the
// property list being read): a read that does not fit marks the stream
// failed and leaves the field as it was, so a damaged file ends the list of
// the chunk it is in instead of reading beyond it.
#include <cstdint>

class cPropertyStream;

// Type codes of property records; the code only tells how to skip a value
// that no handler takes.
enum : uint8_t {
    kPropInt32 = 1,     // 4 bytes
    kPropInt16 = 2,     // 2 bytes
    kPropInt8 = 3,      // 1 byte
    kPropUInt32 = 4,    // 4 bytes
    kPropUInt16 = 5,    // 2 bytes
    kPropUInt8 = 6,     // 1 byte
    kPropFloat = 7,     // 4 bytes
    kPropFloatText = 8, // 4 bytes
    kPropString = 9,    // zero-terminated bytes
};

// The root of everything that owns properties: every level object and every
// object template. A class answers its own ids and hands the rest to its base.
class cTransfer {
public:
    virtual ~cTransfer() = default;
    // True when the id was taken. With reading set the value comes from the
    // stream, otherwise it is written to it; text selects the text form.
    virtual bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream,
                                  uint8_t typeCode) = 0;
};

class cPropertyStream {
public:
    // An empty growable stream that owns what it grows.
    cPropertyStream();
    // A view of bytes someone else owns: not growable, never freed here.
    cPropertyStream(uint8_t* data, int32_t size);
    ~cPropertyStream();
    cPropertyStream(const cPropertyStream&) = delete;
    cPropertyStream& operator=(const cPropertyStream&) = delete;

    // --- writing ------------------------------------------------------------
    // Appends count bytes at the position and advances by count; with
    // terminate also stores a zero byte right after them without advancing,
    // so the next append overwrites it. Returns the new position, or -1 when
    // the append was refused (it would not fit a stream that cannot grow, or
    // the size would pass what 32 bits hold); a refused append writes nothing
    // and marks the stream failed.
    int32_t Append(const void* bytes, int32_t count, bool terminate);
    int32_t AppendByte(uint8_t value);
    int32_t AppendShort(uint16_t value);
    int32_t AppendInt(uint32_t value);
    // "%f" of the value, appended as text with terminate set.
    int32_t AppendFloatText(float value);

    // --- reading ------------------------------------------------------------
    // The address of the zero-terminated string at the position; the
    // position moves past its zero. Null (and the stream failed) when no zero
    // byte lies before the read end.
    const char* ReadString();
    // Fixed-width little-endian reads; each advances by its width. False
    // (stream failed, position and value unchanged) when the value does not
    // fit before the read end.
    bool ReadBytes(void* out, int32_t count);
    bool ReadUInt8(uint8_t& out);
    bool ReadInt16(int16_t& out);
    bool ReadUInt16(uint16_t& out);
    bool ReadInt32(int32_t& out);
    bool ReadUInt32(uint32_t& out);
    bool ReadFloat(float& out);

    // Where reads stop: the capacity, or the end of the property list that
    // is being read when that comes first.
    int32_t ReadEnd() const;
    int32_t Remaining() const;  // bytes between the position and ReadEnd(), 0 when none

    // Frees the buffer when the stream owns it; otherwise does nothing.
    void Release();

    // --- fields -------------------------------------------------------------
    uint8_t* mData = nullptr;
    int32_t mPosition = 0;   // next byte read or written
    int32_t mCapacity = 0;   // bytes in mData
    uint8_t mOwnsData = 0;   // Release frees mData
    uint8_t mGrowable = 0;   // appends may grow the buffer
    // Reads stop here when it is 0 or more and below the capacity; -1 means
    // the capacity. ReadPropertyList sets it to the end of the list.
    int32_t mReadEnd = -1;
    // Set by a read or write that did not fit; stays set until cleared.
    uint8_t mFailed = 0;

private:
    bool MakeRoom(int32_t count, bool terminate);
};

// Reads records while the position is below end: id and type code, then the
// object's TransferProperty (reading, raw form). Reads are kept inside end.
// Returns true when the list ended cleanly at end; false when a bad record
// (one crossing end, a string without its zero, or a type code outside 1..9
// that no handler took) ended it early. Either way the caller moves the
// position to the end of the chunk itself.
bool ReadPropertyList(int32_t end, cPropertyStream& stream, cTransfer* object);

// Moves the position past a value of the given type code (for 9 past the
// string's zero). False, with nothing skipped, for a code outside 1..9 or a
// value that does not fit before the read end (the stream is then failed).
bool SkipPropertyValue(uint8_t typeCode, cPropertyStream& stream);

// Copies the string at the position into a 128-byte field, at most 127
// characters and always a terminating zero, and moves past the string's
// zero. False (field unchanged) when the string has no zero before the read
// end.
bool ReadPropertyString(cPropertyStream& stream, char* field);

// --- field codecs -------------------------------------------------------------
// Each moves one value in the direction of reading, in raw or text form, and
// returns false when the value could not be moved (a raw read past the read
// end, or a refused append). Text reading parses a number at the position
// the way the C library does (leading blanks skipped; base 0, so "0x" is
// hexadecimal and a leading 0 octal) and moves past the parsed text; text
// writing appends the formatted value with terminate set, so the position
// stays before the terminator.
bool TransferByte(bool reading, bool text, cPropertyStream& stream, uint8_t* field);      // "%u"
bool TransferShort(bool reading, bool text, cPropertyStream& stream, int16_t* field);     // "%d"
bool TransferUShort(bool reading, bool text, cPropertyStream& stream, uint16_t* field);   // "%u"
bool TransferInt(bool reading, bool text, cPropertyStream& stream, int32_t* field);       // "%d"
bool TransferUInt(bool reading, bool text, cPropertyStream& stream, uint32_t* field);     // "%u"
// Raw: IEEE single. Text: an integer read and made a float; written as "%d"
// of the value rounded to the nearest integer (ties to even).
bool TransferFloat(bool reading, bool text, cPropertyStream& stream, float* field);
// Raw: IEEE single. Text: a real number, written with "%f".
bool TransferFloatText(bool reading, bool text, cPropertyStream& stream, float* field);
// One bit mask of a 16-bit flags word as a byte 0 or 1. Reading a value whose
// low byte is not 0 sets the mask's bits, otherwise clears them.
bool TransferFlagBit(bool reading, bool text, cPropertyStream& stream, uint16_t* flags, uint16_t mask);
// A 128-byte character field as a zero-terminated string in both forms.
// Writing a null field writes nothing.
bool TransferString(bool reading, bool text, cPropertyStream& stream, char* field);

constexpr int32_t kPropertyStringSize = 128;
