#include "platform/files/FailedSave.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "platform/files/Files.h"

namespace plat {

namespace {
std::mutex gToldMutex;
// The files whose failure the teller has shown.
std::set<std::string, std::less<>> gTold;
// The files and reasons already logged: a store written at every change
// fails at every change, and the same line again says nothing new.
std::set<std::pair<std::string, std::string>> gLogged;
// Who shows the player the text; read and set under gToldMutex.
FailedSaveTeller gTeller = nullptr;
} // namespace

void SetFailedSaveTeller(FailedSaveTeller teller)
{
    std::lock_guard<std::mutex> lock(gToldMutex);
    gTeller = teller;
}

void TellFailedSave(std::string_view file, std::string_view reason)
{
    // The folder that refused the file is what the player needs to find;
    // folder names are the system's own bytes (UTF-8), shown as they are.
    const std::string name = WholePath(file);
    const std::string why(reason);
    // A failed save leaves what was there as it was: a file there now was
    // there before. Where there is none, no earlier file can be kept.
    const bool kept = FileExists(name);
    bool newFile = false;
    bool newReason = false;
    FailedSaveTeller teller = nullptr;
    {
        std::lock_guard<std::mutex> lock(gToldMutex);
        teller = gTeller;
        // Only a box the player was shown counts: a failure before anyone
        // could show one leaves the file's box for its next failure.
        if (teller != nullptr)
            newFile = gTold.insert(name).second;
        newReason = gLogged.emplace(name, why).second;
    }
    if (newReason)
        std::fprintf(stderr, "%s could not be written (%s); %s\n", name.c_str(), why.c_str(),
                     kept ? "the previous file is kept" : "nothing is saved");
    if (!newFile)
        return;
    const std::string text = name + " could not be written: " + why + ".\n\n" +
                             (kept ? "The file that was there before is kept as it was; what changed in this run is "
                                     "not saved in it."
                                   : "What changed in this run is not saved.");
    teller(text);
}

std::string FailedSaveReason(int error)
{
    if (error == 0)
        return "the reason is not known";
    char buffer[256] = {};
    // The GNU strerror_r may answer with a text of its own instead of
    // filling the buffer.
    return std::string(strerror_r(error, buffer, sizeof buffer));
}

void ResetFailedSaves()
{
    std::lock_guard<std::mutex> lock(gToldMutex);
    gTold.clear();
    gLogged.clear();
}

} // namespace plat
