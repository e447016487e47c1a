// Property records come from level files, which are outside data. Whatever
// the bytes, reading a property list stays inside the list's end, and what
// an object read comes back unchanged when it is written out and read again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "world/objects/PropertyStream.h"

namespace {

// An object with one field per codec; the id picks the field, as a level
// object's own ids do, and ids it does not own are skipped by type code.
class FuzzObject : public cTransfer {
public:
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override
    {
        switch (static_cast<uint16_t>(id) % 12) {
        case 0: TransferByte(reading, text, stream, &byteField); return true;
        case 1: TransferShort(reading, text, stream, &shortField); return true;
        case 2: TransferUShort(reading, text, stream, &ushortField); return true;
        case 3: TransferInt(reading, text, stream, &intField); return true;
        case 4: TransferUInt(reading, text, stream, &uintField); return true;
        case 5: TransferFloat(reading, text, stream, &floatField); return true;
        case 6: TransferFloatText(reading, text, stream, &floatTextField); return true;
        case 7: TransferFlagBit(reading, text, stream, &flags, 0x0104); return true;
        case 8: TransferString(reading, text, stream, name); return true;
        default:
            if (reading && !text && typeCode >= 1 && typeCode <= 9)
                SkipPropertyValue(typeCode, stream);
            return false;
        }
    }

    // Every field as records, ids 0 to 8, in raw form.
    void WriteAll(cPropertyStream& out)
    {
        static const uint8_t codes[9] = {6, 2, 5, 1, 4, 7, 8, 6, 9};
        for (int16_t id = 0; id < 9; ++id) {
            out.AppendShort(static_cast<uint16_t>(id));
            out.AppendByte(codes[id]);
            TransferProperty(id, false, false, out, codes[id]);
        }
    }

    bool SameAs(const FuzzObject& o) const
    {
        return byteField == o.byteField && shortField == o.shortField && ushortField == o.ushortField &&
               intField == o.intField && uintField == o.uintField &&
               std::memcmp(&floatField, &o.floatField, sizeof floatField) == 0 &&
               std::memcmp(&floatTextField, &o.floatTextField, sizeof floatTextField) == 0 &&
               (flags & 0x0104) == (o.flags & 0x0104) && std::strcmp(name, o.name) == 0;
    }

    uint8_t byteField = 0;
    int16_t shortField = 0;
    uint16_t ushortField = 0;
    int32_t intField = 0;
    uint32_t uintField = 0;
    float floatField = 0;
    float floatTextField = 0;
    uint16_t flags = 0;
    char name[kPropertyStringSize] = {};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // A buffer of exactly the input's size, so a read past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const int32_t total = static_cast<int32_t>(size);

    // The whole input as one list, then its first half as a shorter chunk.
    for (int32_t end : {total, total / 2}) {
        cPropertyStream in(bytes.empty() ? nullptr : bytes.data(), total);
        FuzzObject object;
        ReadPropertyList(end, in, &object);
        if (in.mPosition < 0 || in.mPosition > (end > 0 ? end : 0) || in.mReadEnd != -1)
            std::abort();
        if (strnlen(object.name, kPropertyStringSize) >= static_cast<size_t>(kPropertyStringSize))
            std::abort();  // string fields are always terminated

        // Written out and read back, every field survives.
        cPropertyStream out;
        object.WriteAll(out);
        const int32_t written = out.mPosition;
        if (out.mFailed || written > out.mCapacity)
            std::abort();
        out.mPosition = 0;
        FuzzObject again;
        if (!ReadPropertyList(written, out, &again) || out.mPosition != written || !again.SameAs(object))
            std::abort();

        // The same fields in text form into a stream that cannot grow:
        // appends that do not fit are refused, never written past it.
        std::vector<uint8_t> small(bytes.size() % 64);
        cPropertyStream text(small.empty() ? nullptr : small.data(), static_cast<int32_t>(small.size()));
        text.mGrowable = 0;
        for (int16_t id = 0; id < 9; ++id)
            object.TransferProperty(id, false, true, text, 0);
        if (text.mPosition > text.mCapacity)
            std::abort();
    }

    // Every codec's text reading over the input, from every start point of
    // its first bytes.
    for (int32_t start = 0; start < total && start < 16; ++start) {
        for (int16_t id = 0; id < 9; ++id) {
            cPropertyStream in(bytes.data(), total);
            in.mPosition = start;
            FuzzObject object;
            object.TransferProperty(id, true, true, in, 0);
            if (in.mPosition < start || in.mPosition > total)
                std::abort();
        }
    }
    return 0;
}
