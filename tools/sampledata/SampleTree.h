#pragma once
// The sample data tree, made from code alone: every byte of it is drawn,
// synthesised or written here. The parts add their files to one SampleTree;
// the program then writes the plain tree and "main.pak" beside it.
//
// Paths are the game's own ("DATA\\MAPS\\map1-1.map", "data/music/menu.ogg"):
// the tree stores them as given, written on disk with '/' separators, and
// the game's resolver finds them whatever their case.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sampledata {

enum class Storage {
    Packed,     // served by the archive as well as written plain
    PlainOnly,  // read only as a plain file (layout file, TGA images, music streams,
                // and by extension every INI, level and collision file)
};

struct TreeFile {
    std::vector<uint8_t> bytes;
    Storage storage = Storage::Packed;
};

class SampleTree {
public:
    // A second Add of the same path (compared case-insensitively, either
    // slash) is a generator bug: it aborts with the path named.
    void Add(const std::string& gamePath, std::vector<uint8_t> bytes, Storage storage = Storage::Packed);
    void AddText(const std::string& gamePath, const std::string& text, Storage storage = Storage::Packed);
    bool Has(const std::string& gamePath) const;
    // Keyed by the normalised path (lower case, '\\' separators); the file
    // keeps the path it was added under.
    struct Entry {
        std::string gamePath;
        TreeFile file;
    };
    const std::map<std::string, Entry>& Files() const { return mFiles; }

private:
    std::map<std::string, Entry> mFiles;
};

// The parts, each in its own file. Each adds the files it owns.
void AddFonts(SampleTree& tree);        // the eight image fonts and their descriptors
void AddSounds(SampleTree& tree);       // every sound of the resource table, "data\\sound\\sound.ini"
void AddMusic(SampleTree& tree);        // the seven Ogg Vorbis tracks
void AddManifest(SampleTree& tree);     // "data/data.xml"
void AddLayout(SampleTree& tree);       // "data\\resources.lyt" and its images
void AddObjects(SampleTree& tree);      // object INI files and their images (hero, bonuses, props, enemies, map point and hero)
void AddLevels(SampleTree& tree);       // levels with their ".cln" files, the world map, game_menu.ini, tutorial, story, scenes

// Writes the plain tree under root and "main.pak" with the packed files;
// never writes over "profile.dat", "highscore.dat" or "record.dat", never
// writes "test.map". False, with a message on standard error, on failure.
bool WriteTree(const SampleTree& tree, const std::string& root);

} // namespace sampledata
