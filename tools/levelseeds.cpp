// levelseeds FOLDER: writes the seed inputs of the ".map" fuzz target into
// FOLDER/fuzz_level: small valid levels of both versions that use every
// chunk, the world's own object classes and folders, and the usual ways of
// being broken.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "tools/LevelWriter.h"

namespace {

using leveltools::LayerChunk;
using leveltools::LevelFile;
using leveltools::LevelOffsets;
using leveltools::ObjectChunk;
using leveltools::PropertyRecords;
using leveltools::TemplateChunk;

// Sample() puts one level together in memory from the Template, Object and Layer helpers, and main
// turns it and its variations into bytes with BuildLevel. Some broken seeds change the description
// before it is built; others patch or cut a copy of the finished bytes at positions BuildLevel
// reported. A failed write only clears gOk, so the remaining seeds are still attempted and main
// returns 1 at the end.
bool gOk = true;

void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (!plat::WriteFileAtomic(path, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "levelseeds: cannot write %s\n", path.c_str());
        gOk = false;
    }
}

TemplateChunk Template(uint16_t type, PropertyRecords records = {})
{
    TemplateChunk chunk;
    chunk.type = type;
    chunk.properties = records;
    return chunk;
}

// An object at (x, y) with a 64 x 32 box; callers append more records.
ObjectChunk Object(uint16_t templateIndex, uint16_t parent, float x, float y)
{
    // The template index counts from 0, but a parent counts objects from 1, with 0 for no parent:
    // in Sample(), parent 1 is the folder at objects[0].
    ObjectChunk chunk;
    chunk.templateIndex = templateIndex;
    chunk.parentIndex = parent;
    chunk.properties.Float(39, x).Float(40, y).Float(43, 64).Float(44, 32);
    return chunk;
}

LayerChunk Layer(const std::string& name, std::vector<uint16_t> members, float parallax)
{
    LayerChunk chunk;
    chunk.name = name;
    chunk.members = std::move(members);
    // The same factor goes into both records, so a layer made here cannot have two different ones.
    chunk.properties.FloatText(49, parallax).FloatText(50, parallax);
    return chunk;
}

// Templates: plain scenery (updated, with colours), a folder, a point light,
// a blinking light, a way point, a secret trigger, a lose trigger. Objects:
// scenery in a folder sorted by x, lights, a path of way points, triggers.
LevelFile Sample()
{
    LevelFile file;
    file.width = 3000;
    file.height = 1400;
    file.header[0] = 1;
    // Objects refer to these by position, so a new template belongs at the end; inserting one
    // earlier shifts the indices used below.
    file.templates = {
        Template(200, PropertyRecords().Byte(3, 1).Byte(14, 200).Byte(17, 128)),
        Template(100),
        Template(10, PropertyRecords().Byte(74, 1).Byte(2, 1)),
        Template(210, PropertyRecords().Byte(3, 1).Byte(2, 1)),
        Template(1108),
        Template(212),
        Template(1126),
    };
    ObjectChunk folder = Object(1, 0, 0, 0);
    folder.properties.Byte(48, 1);
    ObjectChunk blink = Object(3, 0, 500, -100);
    blink.properties.UInt(155, 1000).UInt(53, 250).Byte(156, 40);
    ObjectChunk path = Object(1, 0, 0, 0);
    path.properties.Byte(48, 3);
    ObjectChunk first = Object(4, 7, -800, 200);
    first.properties.UInt(99, 2);
    ObjectChunk second = Object(4, 7, -600, 150);
    second.properties.UInt(99, 1);
    // The order is fixed by the numbers used elsewhere: the folder must stay first for parent 1,
    // the path seventh for parent 7, and the layers list objects by the same count from 1.
    file.objects = {
        folder,
        Object(0, 1, 300, 0),
        Object(0, 1, -300, 40),
        Object(2, 0, 100, 100),
        blink,
        Object(0, 0, 1400, 600),
        path,
        first,
        second,
        Object(5, 0, 700, 300),
        Object(6, 0, -1400, 650),
    };
    // With eleven objects, 99 and 0 in the last layer match none of them. The folder and the path,
    // objects 1 and 7, are in no layer.
    file.layers = {Layer("sky", {6}, 0.5f), Layer("player", {2, 3, 4, 5, 10, 11}, 1.0f),
                   Layer("front", {8, 9, 99, 0}, 1.5f)};
    return file;
}

// Overwrites four bytes in place, lowest byte first, whatever the host's byte order: -40 becomes
// D8 FF FF FF. The caller must make sure that at + 3 lies inside the vector, as nothing is checked
// here.
void PutInt32(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * k));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: levelseeds FOLDER\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/fuzz_level";
    plat::CreateDirectory(dir);

    LevelFile sample = Sample();
    sample.version = 3;
    Write(dir + "/sample_v3.map", leveltools::BuildLevel(sample));
    // Only the version and the settings change, so both sample files describe the same templates,
    // objects and layers.
    sample.version = 4;
    sample.settings.flags = 0x0B;
    sample.settings.allCoins = 1;
    sample.settings.timeLimit = 240;
    sample.settings.dynamicCoinTime = 5;
    sample.settings.dynamicCoinsAtOnce = 2;
    LevelOffsets offsets;
    // The offsets belong to exactly these bytes, so each patched seed below starts from a fresh
    // copy of good and carries a single kind of damage.
    const std::vector<uint8_t> good = leveltools::BuildLevel(sample, &offsets);
    Write(dir + "/sample_v4.map", good);

    LevelFile empty;
    empty.version = 3;
    Write(dir + "/empty_level.map", leveltools::BuildLevel(empty));

    // Folders that name each other and themselves.
    LevelFile cycle;
    cycle.templates = {Template(100), Template(200, PropertyRecords().Byte(3, 1))};
    // Counting from 1, objects 1 and 2 are each other's parent and object 3 is its own; object 4
    // is scenery hanging from the loop.
    cycle.objects = {Object(0, 2, 0, 0), Object(0, 1, 0, 0), Object(0, 3, 0, 0), Object(1, 1, 10, 10)};
    cycle.layers = {Layer("player", {4, 1, 2}, 1.0f)};
    Write(dir + "/folder_cycle.map", leveltools::BuildLevel(cycle));

    // The usual damage.
    std::vector<uint8_t> cut = good;
    // objects[4] is the fifth object, the blinking light, so the file ends 17 bytes past its
    // recorded offset.
    cut.resize(offsets.objects[4] + 17);
    Write(dir + "/cut_in_objects.map", cut);
    std::vector<uint8_t> zero = good;
    PutInt32(zero, offsets.templates[2], 0);
    Write(dir + "/zero_template_length.map", zero);
    std::vector<uint8_t> negative = good;
    PutInt32(negative, offsets.objects[1], -40);
    Write(dir + "/negative_object_length.map", negative);
    LevelFile badIndex = Sample();
    // The sample has seven templates, so 0 to 6 are the indices that exist.
    badIndex.objects[3].templateIndex = 40;
    Write(dir + "/template_index_out_of_range.map", leveltools::BuildLevel(badIndex));
    LevelFile extraPlain = Sample();
    // 1 + 10 still adds up to the eleven objects, but three of them use the plain scenery
    // template, so only the split is wrong.
    extraPlain.plainCount = 1;
    extraPlain.otherCount = 10;
    Write(dir + "/more_plain_than_announced.map", leveltools::BuildLevel(extraPlain));
    LevelFile manyLayers = Sample();
    // Three layers are still written; only the announced number changes.
    manyLayers.layerCount = 65535;
    Write(dir + "/layer_count_beyond_file.map", leveltools::BuildLevel(manyLayers));
    LevelFile otherMagic = Sample();
    otherMagic.magic = "MAP_V2.9";
    Write(dir + "/other_magic.map", leveltools::BuildLevel(otherMagic));

    return gOk ? 0 : 1;
}
