#pragma once
// The layout file "data\resources.lyt": a directory of named items (every
// menu, dialog and overlay, and the settings item "Trellis"), a resource
// table mapping image keys to image files, and a text table mapping text
// keys to display texts.
//
// The file is a plain file of the working folder. Every offset, size, count
// and length in it is checked against the file, and against the item's own
// record size inside an item, before it is used; a damaged directory or
// section fails the whole load, a damaged item fails only that item.
//
// The tables are shared by the loading thread (preloading, the particle
// types' images) and the main thread; one lock guards them and the loading
// of an entry's image.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/Object.h"

namespace Zest {
class Image;
}

inline constexpr const char* kLytFileName = "data\\resources.lyt";

struct LytDirEntry {
    std::string name;
    uint32_t offset = 0;  // of the item's record
    uint32_t size = 0;    // of the record with all its children
};

struct LytResource {
    std::string key;
    std::string path;
    bool preload = false;
    int32_t column = 0;
    int32_t row = 0;
    // Owned by the entry; null until loaded.
    Zest::Image* image = nullptr;
    // How many fetches of the key hold the image. A non-preloaded image is
    // deleted when the last of them gives it back, so a vector that goes
    // never takes an image from one that stays.
    int32_t users = 0;
};

struct LytText {
    std::string key;
    std::string text;
};

// Reads header, directory, resource table and text table. All or nothing:
// on any failure the tables are left as they were and false comes back.
bool LoadLytDirectory();

// Builds the objects of the named item (first directory entry of exactly
// that name) and appends them to objects in pre-order. False, with objects
// untouched, when there is no directory, no such item, or the item's
// records do not fit in the file or in the item.
bool LoadLytItem(std::string_view itemName, sObjectVector& objects);

// The image of the first resource entry with the key, loaded on first use;
// each call that gets an image counts as one user of it. Null for an
// unknown key (silently) or an image that does not load ("Not Found Item!").
Zest::Image* GetLytImage(std::string_view key);

// Loads every image whose entry is flagged to preload.
void PreloadLytImages();

// Gives back one use of the first entry with the key; the last use of an
// image that is not preloaded deletes it.
void ReleaseLytImage(std::string_view key);

// Gives back the images of a built vector and deletes its objects; the
// slots become null, the vector keeps its length.
void UnloadLytImages(sObjectVector& objects);

std::string GetLytText(std::string_view key);
sObject* FindLytObject(std::string_view name, const sObjectVector& objects);
std::string GetLytProperty(std::string_view key, const sObject* object);

// Frees header and directory and deletes every cached image; the entries
// themselves stay.
void ClearLytTables();

// The tables as read, for the game's own checks and for tests. The lock
// is not held: read them only while no other thread loads images.
const std::vector<LytDirEntry>& LytDirectory();
const std::vector<LytResource>& LytResources();
const std::vector<LytText>& LytTexts();
bool LytDirectoryLoaded();

// Everything back to the state before the first load (tables emptied,
// images deleted); tests call it between cases.
void ResetLytGlobals();

// The path an image is loaded from: the entry's path without its last
// ".", and everything after it.
std::string LytImagePath(std::string_view path);
