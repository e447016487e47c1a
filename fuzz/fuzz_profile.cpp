// "profile.dat" is outside data: players copy, edit and cut it. Whatever the
// bytes, loading takes only whole records the file holds, or refuses the
// file with no players and no current player; every name it keeps is
// terminated; the current player is one of the list; the level table is
// reached only through its checked accessor; and what was loaded is saved,
// read back and saved again to the same bytes. A file that is not read in
// full is never lost: its bytes are kept aside whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzTempFile.h"
#include "game/screens/Profiles.h"
#include "platform/files/Files.h"

namespace {

bool Terminated(const char (&name)[kProfileNameSize])
{
    return std::memchr(name, 0, sizeof name) != nullptr;
}

void CheckLoaded(bool loaded, size_t size)
{
    if (!loaded) {
        if (!gProfiles.empty() || gCurrentProfile != nullptr || gProfileHeader.count != 0)
            std::abort();
        return;
    }
    if (size < kProfileHeaderSize || gProfiles.empty() || gProfileHeader.count != gProfiles.size())
        std::abort();
    if (gProfiles.size() > (size - kProfileHeaderSize) / kProfileRecordSize)
        std::abort();  // more records than the file holds
    if (!Terminated(gProfileHeader.currentName))
        std::abort();
    bool currentFound = false;
    for (cProfile& p : gProfiles) {
        if (!Terminated(p.name))
            std::abort();
        currentFound = currentFound || &p == gCurrentProfile;
        // The file's own world and level, as the world map and the game
        // screen would use them.
        LevelEntry* entry = p.LevelEntryAt(p.world, p.level);
        const bool inside = p.world >= 0 && p.world < kWorldCount && p.level >= 0 && p.level < kLevelsPerWorld;
        if ((entry != nullptr) != inside)
            std::abort();
        if (entry)
            entry->starBits |= 1;  // writable, inside the record
    }
    if (!currentFound || std::strcmp(gCurrentProfile->name, gProfileHeader.currentName) != 0)
        std::abort();
}

bool InList(const cProfile* profile)
{
    for (const cProfile& p : gProfiles)
        if (&p == profile)
            return true;
    return false;
}

std::vector<uint8_t> SaveAndRead()
{
    if (!SaveProfiles())
        std::abort();
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(kProfileFileName, bytes))
        std::abort();
    return bytes;
}

// The input is still on disk: in place when it was read in full (or held
// nothing), else whole beside it. The kept copy is removed again so that
// they do not pile up over the run.
void CheckKept(const uint8_t* data, size_t size)
{
    const std::string path = fuzzutil::TempFolder() + "/" + kProfileFileName;
    switch (gProfileFileCheck.state) {
    case PlayerFileState::Missing:
        if (size != 0)
            std::abort();
        break;
    case PlayerFileState::Read:
        fuzzutil::CheckHolds(path, data, size);
        break;
    case PlayerFileState::KeptAside:
        if (plat::FileExists(path))
            std::abort();
        fuzzutil::CheckHolds(gProfileFileCheck.keptAs, data, size);
        plat::DeleteFile(gProfileFileCheck.keptAs);
        break;
    case PlayerFileState::Stuck:
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The loader reads its file from the working folder.
    const fuzzutil::InFolder inFolder;
    ResetProfileGlobals();
    fuzzutil::WriteInput(kProfileFileName, data, size);
    plat::ClearResolverCache();

    const bool loaded = LoadProfiles();
    CheckLoaded(loaded, size);
    CheckKept(data, size);
    if (!loaded)
        return 0;

    const std::vector<uint8_t> first = SaveAndRead();
    if (first.size() != kProfileHeaderSize + gProfiles.size() * kProfileRecordSize)
        std::abort();
    const size_t count = gProfiles.size();
    if (!LoadProfiles() || gProfiles.size() != count || gProfileFileCheck.state != PlayerFileState::Read)
        std::abort();
    CheckLoaded(true, first.size());
    if (SaveAndRead() != first)
        std::abort();

    // The list operations on what was read, names repeated or not: deleting
    // the current player's name removes one record each time, and a current
    // player remains, one of the list, until the list is empty.
    cProfile* found = nullptr;
    if (!FindProfileByName(gCurrentProfile->name, found) || found == nullptr)
        std::abort();
    if (AddProfile(gCurrentProfile->name))
        std::abort();  // it exists
    for (size_t left = gProfiles.size(); left > 0; --left) {
        const std::string name = gCurrentProfile->name;
        DeleteProfile(name.c_str());
        if (gProfiles.size() != left - 1 || gProfileHeader.count != left - 1)
            std::abort();
        if ((gCurrentProfile == nullptr) != gProfiles.empty())
            std::abort();
        if (gCurrentProfile != nullptr && !InList(gCurrentProfile))
            std::abort();  // a current player that is not in the list
    }
    return 0;
}
