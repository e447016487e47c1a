#include "SampleTree.h"

#include "tools/PakWriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace sampledata {
namespace {

std::string Normalised(const std::string& gamePath)
{
    std::string key;
    key.reserve(gamePath.size());
    for (char ch : gamePath) {
        char c = ch == '/' ? '\\' : ch;
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        key += c;
    }
    return key;
}

// Every archive entry carries this time (2026-01-01 00:00 UTC as a FILETIME),
// so the archive does not change with the day it was made.
constexpr uint64_t kFixedFileTime = 134116992000000000ull;

// The files a player's run writes; the tree never holds them, so a rebuild
// keeps the player. "test.map" would switch the game to test mode.
constexpr const char* kNeverWritten[] = {"profile.dat", "highscore.dat", "record.dat", "test.map"};

bool IsNeverWritten(const std::string& key)
{
    std::string base = key.substr(key.find_last_of('\\') + 1);
    for (const char* name : kNeverWritten)
        if (base == name)
            return true;
    return false;
}

} // namespace

void SampleTree::Add(const std::string& gamePath, std::vector<uint8_t> bytes, Storage storage)
{
    std::string key = Normalised(gamePath);
    // The game's own readers (INI files, levels and their collision files)
    // open plain files only; the archive serves the framework's readers. A
    // packed copy of such a file would be dead weight, and a tree of only
    // the archive and its plain-only files would lack them.
    for (const char* extension : {".ini", ".map", ".cln"}) {
        const std::string tail = extension;
        if (key.size() > tail.size() && key.compare(key.size() - tail.size(), tail.size(), tail) == 0)
            storage = Storage::PlainOnly;
    }
    if (mFiles.count(key) != 0) {
        std::fprintf(stderr, "sampledata: \"%s\" added twice\n", gamePath.c_str());
        std::abort();
    }
    mFiles[key] = Entry{gamePath, TreeFile{std::move(bytes), storage}};
}

void SampleTree::AddText(const std::string& gamePath, const std::string& text, Storage storage)
{
    Add(gamePath, std::vector<uint8_t>(text.begin(), text.end()), storage);
}

bool SampleTree::Has(const std::string& gamePath) const
{
    return mFiles.count(Normalised(gamePath)) != 0;
}

bool WriteTree(const SampleTree& tree, const std::string& root)
{
    namespace fs = std::filesystem;
    // Folders differing only in case ("DATA\\MAPS", "data\\maps") are one
    // folder to the game: the first spelling seen (in key order) is the one
    // made on disk, so the tree has no near-twins.
    std::map<std::string, std::string> folderSpelling;  // normalised folder -> disk path
    std::vector<paktools::PakSource> packed;
    std::error_code rootError;
    fs::create_directories(root, rootError);
    for (const auto& [key, entry] : tree.Files()) {
        if (IsNeverWritten(key)) {
            std::fprintf(stderr, "sampledata: refusing to write \"%s\"\n", entry.gamePath.c_str());
            return false;
        }
        std::string diskPath;
        std::string keyPrefix;
        size_t start = 0;
        const std::string& path = entry.gamePath;
        while (start <= path.size()) {
            size_t end = path.find_first_of("\\/", start);
            bool last = end == std::string::npos;
            std::string part = path.substr(start, last ? std::string::npos : end - start);
            std::string partKey = Normalised(part);
            keyPrefix += (keyPrefix.empty() ? "" : "\\") + partKey;
            if (last) {
                diskPath += (diskPath.empty() ? "" : "/") + part;
                break;
            }
            auto found = folderSpelling.find(keyPrefix);
            if (found == folderSpelling.end())
                found = folderSpelling.emplace(keyPrefix, diskPath + (diskPath.empty() ? "" : "/") + part).first;
            diskPath = found->second;
            start = end + 1;
        }
        fs::path full = fs::path(root) / diskPath;
        std::error_code ec;
        fs::create_directories(full.parent_path(), ec);
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(entry.file.bytes.data()), std::streamsize(entry.file.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "sampledata: cannot write %s\n", full.string().c_str());
            return false;
        }
        if (entry.file.storage == Storage::Packed) {
            std::string name = path;
            for (char& c : name)
                if (c == '/')
                    c = '\\';
            packed.push_back(paktools::PakSource{name, entry.file.bytes, kFixedFileTime});
        }
    }
    std::string pakPath = (fs::path(root) / "main.pak").string();
    if (!paktools::WritePak(pakPath, packed)) {
        std::fprintf(stderr, "sampledata: cannot write %s\n", pakPath.c_str());
        return false;
    }
    return true;
}

} // namespace sampledata
