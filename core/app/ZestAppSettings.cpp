// Settings in the registry store, the command line and the string table.
// Every settings read and write passes through demo recording and playback,
// so a replayed run sees exactly the values of the recorded one.
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>

#include "core/files/Folders.h"
#include "base/Strings.h"
#include "core/app/ZestAppBase.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Process.h"
#include "platform/files/Settings.h"

namespace Zest {

namespace {

// Splits "Sub\Value" into the key path below the settings key and the name.
void SplitValueName(const std::string& regKey, const std::string& name, std::string& keyPath, std::string& valueName)
{
    // With regKey "Studio\Game", the name "Players\One\Score" gives the key
    // "SOFTWARE\Studio\Game\Players\One" and the value name "Score". Only the last backslash
    // separates the two; a name without one lies directly under the settings key.
    keyPath = "SOFTWARE\\" + regKey;
    size_t slash = name.rfind('\\');
    if (slash == std::string::npos) {
        valueName = name;
    } else {
        keyPath += "\\" + name.substr(0, slash);
        valueName = name.substr(slash + 1);
    }
}

// A settings read's or write's event; a read that succeeded adds what it
// read.
void WriteRegistryEvent(ZestAppBase* app, int32_t command, bool result, const plat::RegValue* read = nullptr)
{
    ZestAppBase::DemoAddition add(*app);
    if (!add)
        return;
    // The layout is the command, one result bit, and for a successful read 32 bits of type, 32
    // bits of size and the bytes. ReadRegValue and WriteRegValue take it apart in this order, so
    // both sides must change together.
    app->RecordDemoCommand(command);
    app->mDemoBuffer.PutBits(result ? 1 : 0, 1);
    if (read == nullptr)
        return;
    app->mDemoBuffer.PutBits(read->type, 32);
    app->mDemoBuffer.PutBits(static_cast<uint32_t>(read->data.size()), 32);
    for (uint8_t byte : read->data)
        app->mDemoBuffer.PutBits(byte, 8);
}

} // namespace

bool WriteRegValue(const std::string& name, uint32_t type, const uint8_t* data, uint32_t size)
{
    ZestAppBase* app = gAppBase;
    // Tested ahead of the demo branches, so a call without a settings key neither records an event
    // nor consumes one.
    if (app == nullptr || app->mRegKey.empty())
        return false;

    // A playback leaves the store alone and returns the recorded outcome. Once it has stopped
    // there is no event to take, and writes report success without storing anything.
    if (app->mPlayingDemo) {
        if (app->mDemoStopped)
            return true;
        if (!app->ReadDemoCommand(DEMO_REGISTRY_WRITE) || !app->DemoEventFits(1))
            return false;
        return app->mDemoBuffer.GetBits(1, false) != 0;
    }

    std::string keyPath;
    std::string valueName;
    SplitValueName(app->mRegKey, name, keyPath, valueName);
    plat::SettingsStore& store = plat::GetSettingsStore();
    // The first write creates the key. A failure here is recorded too, because playback expects an
    // event for each write that gets this far.
    if (!store.KeyExists(keyPath) && !store.CreateKey(keyPath)) {
        if (app->mRecordingDemo)
            WriteRegistryEvent(app, DEMO_REGISTRY_WRITE, false);
        return false;
    }

    plat::RegValue value;
    value.type = type;
    if (data != nullptr && size > 0)
        value.data.assign(data, data + size);
    // The store's answer is the real outcome: a write that did not reach the
    // disk must not be reported, or recorded, as done.
    bool written = store.WriteValue(keyPath, valueName, value);
    if (app->mRecordingDemo)
        WriteRegistryEvent(app, DEMO_REGISTRY_WRITE, written);
    return written;
}

// The text is stored without a terminator; ReadRegString copes with values stored either way.
bool WriteRegString(const std::string& name, const std::string& value)
{
    return WriteRegValue(name, plat::kRegString, reinterpret_cast<const uint8_t*>(value.data()),
                         static_cast<uint32_t>(value.size()));
}

bool WriteRegInt(const std::string& name, int32_t value)
{
    // The lowest byte goes first whatever the machine's own order: 300 is 0x12C and becomes 2C 01
    // 00 00. Shifting the unsigned copy keeps negative values well defined, -1 becoming four FF
    // bytes.
    uint8_t bytes[4];
    uint32_t u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(u >> (8 * i));
    return WriteRegValue(name, plat::kRegDword, bytes, 4);
}

bool WriteRegBool(const std::string& name, bool value)
{
    return WriteRegInt(name, value ? 1 : 0);
}

// On entry *size is the room in data, on success the bytes read. A null size means no room, so
// only an empty value can be read that way. The outputs are written on success only, which lets
// callers keep their defaults.
bool ReadRegValue(const std::string& name, uint32_t* type, uint8_t* data, uint32_t* size)
{
    ZestAppBase* app = gAppBase;
    if (app == nullptr || app->mRegKey.empty())
        return false;

    if (app->mPlayingDemo) {
        // After the playback has stopped a read fails, and the caller goes on with the value it
        // already had.
        if (app->mDemoStopped)
            return false;
        if (!app->ReadDemoCommand(DEMO_REGISTRY_READ) || !app->DemoEventFits(1))
            return false;
        Buffer& demo = app->mDemoBuffer;
        if (demo.GetBits(1, false) == 0)
            return false;
        // These 64 bits are the type and the size, checked before either is taken from the stream.
        if (!app->DemoEventFits(64))
            return false;
        uint32_t recordedType = static_cast<uint32_t>(demo.GetBits(32, false));
        uint32_t recordedSize = static_cast<uint32_t>(demo.GetBits(32, false));
        // The recording run only answered a read whose value fitted the
        // caller's buffer; a larger value, or one the stream does not hold
        // whole, belongs to some other run.
        uint32_t room = size != nullptr ? *size : 0;
        if (recordedSize > room) {
            app->RejectDemoEvent(FormatString("a settings value of %u bytes where the run reads at most %u",
                                              static_cast<unsigned>(recordedSize), static_cast<unsigned>(room)));
            return false;
        }
        // The size is widened before the multiplication, so the count of bits cannot wrap in 32
        // bits.
        if (!app->DemoEventFits(static_cast<int64_t>(recordedSize) * 8))
            return false;
        // The bytes are taken even when the caller passed no data pointer; otherwise the next
        // event would be read from the middle of this one.
        for (uint32_t i = 0; i < recordedSize; ++i) {
            uint8_t b = static_cast<uint8_t>(demo.GetBits(8, false));
            if (data != nullptr)
                data[i] = b;
        }
        if (type != nullptr)
            *type = recordedType;
        if (size != nullptr)
            *size = recordedSize;
        return true;
    }

    std::string keyPath;
    std::string valueName;
    SplitValueName(app->mRegKey, name, keyPath, valueName);
    plat::SettingsStore& store = plat::GetSettingsStore();
    if (!store.KeyExists(keyPath)) {
        if (app->mRecordingDemo)
            WriteRegistryEvent(app, DEMO_REGISTRY_READ, false);
        return false;
    }

    plat::RegValue value;
    uint32_t room = size != nullptr ? *size : 0;
    // A value too large for the caller is refused whole, never cut short, and recorded as a failed
    // read so that playback fails at the same place.
    if (!store.ReadValue(keyPath, valueName, value) || value.data.size() > room) {
        if (app->mRecordingDemo)
            WriteRegistryEvent(app, DEMO_REGISTRY_READ, false);
        return false;
    }
    uint32_t n = static_cast<uint32_t>(value.data.size());
    if (data != nullptr && n > 0)
        std::memcpy(data, value.data.data(), n);
    if (type != nullptr)
        *type = value.type;
    if (size != nullptr)
        *size = n;

    // The whole value goes into the recording, so playback can answer this read without the store.
    if (app->mRecordingDemo)
        WriteRegistryEvent(app, DEMO_REGISTRY_READ, true, &value);
    return true;
}

bool ReadRegString(const std::string& name, std::string& value)
{
    // This is also the limit for text: a stored value of more than 1024 bytes makes the read fail
    // and leaves the caller's string alone.
    uint8_t buffer[1024];
    uint32_t size = sizeof(buffer);
    uint32_t type = 0;
    if (!ReadRegValue(name, &type, buffer, &size) || type != plat::kRegString)
        return false;
    // A stored terminator is not part of the text.
    while (size > 0 && buffer[size - 1] == 0)
        --size;
    value.assign(reinterpret_cast<const char*>(buffer), size);
    return true;
}

bool ReadRegInt(const std::string& name, int32_t& value)
{
    uint8_t bytes[4] = {};
    uint32_t size = 4;
    uint32_t type = 0;
    // A longer value has already failed for lack of room; the size test turns away a shorter one,
    // whose missing bytes would pass for zeros.
    if (!ReadRegValue(name, &type, bytes, &size) || type != plat::kRegDword || size != 4)
        return false;
    // Reverses WriteRegInt: 2C 01 00 00 gives 0x2C + (0x01 << 8) = 44 + 256 = 300.
    value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                 static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

bool ReadRegBool(const std::string& name, bool& value)
{
    int32_t v = 0;
    if (!ReadRegInt(name, v))
        return false;
    // Any number but 0 counts as true, not just the 1 that WriteRegBool stores.
    value = v != 0;
    return true;
}

void DeleteRegValue(const std::string& name)
{
    ZestAppBase* app = gAppBase;
    if (app == nullptr || app->mRegKey.empty())
        return;
    std::string keyPath;
    std::string valueName;
    SplitValueName(app->mRegKey, name, keyPath, valueName);
    plat::GetSettingsStore().DeleteValue(keyPath, valueName);
}

void ZestAppBase::LoadSettings()
{
    mSettingsLoaded = true;
    // The key has to be settled before the first read, since every read is looked up below it. The
    // string table may replace it; without an entry the present key stays.
    mRegKey = GetString("RegistryKey", mRegKey);
    if (mRegKey.empty())
        return;

    // A setting that is absent or of the wrong type leaves its field at the value it had. The
    // reads also record or consume demo events one after another, so their order is part of what a
    // recording holds.
    int32_t v = 0;
    // Volumes are stored as whole hundredths: 85 becomes 0.85.
    if (ReadRegInt("MusicVolume", v))
        mMusicVolume = v / 100.0;
    if (ReadRegInt("SfxVolume", v))
        mSfxVolume = v / 100.0;
    // SaveSettings writes 0 or 1 here, so a run that starts muted holds one manual mute, which a
    // single Unmute lifts.
    if (ReadRegInt("Muted", v))
        mMuteCount = v;
    if (ReadRegInt("ScreenMode", v))
        mWindowed = (v == 0);
    if (ReadRegInt("PreferredX", v))
        mPreferredX = v;
    if (ReadRegInt("PreferredY", v))
        mPreferredY = v;
    if (ReadRegInt("CustomCursors", v))
        SetCustomCursors(v != 0);
    if (ReadRegInt("WaitForVSync", v))
        mWaitForVSync = (v != 0);
    ReadRegInt("InProgress", v);
    // The mark stays at 1 until SaveSettings writes 0, so a run that ends without saving leaves it
    // set. A screensaver run does not set it.
    if (!mIsScreenSaver)
        WriteRegInt("InProgress", 1);
}

void ZestAppBase::SaveSettings()
{
    // The fraction is cut off, not rounded: 0.857 is stored as 85.
    WriteRegInt("MusicVolume", static_cast<int32_t>(std::trunc(mMusicVolume * 100)));
    WriteRegInt("SfxVolume", static_cast<int32_t>(std::trunc(mSfxVolume * 100)));
    // Automatic mutes are left out, as they belong to this run alone. Two mutes with one automatic
    // give 2 - 1 = 1 and save as muted; a single automatic one gives 0.
    WriteRegInt("Muted", (mMuteCount - mAutoMuteCount > 0) ? 1 : 0);
    // The mode the window is really in is saved, and LoadSettings turns it into the mode wanted at
    // the next start.
    WriteRegInt("ScreenMode", mIsWindowed ? 0 : 1);
    WriteRegInt("PreferredX", mPreferredX);
    WriteRegInt("PreferredY", mPreferredY);
    WriteRegInt("CustomCursors", mCustomCursorsEnabled ? 1 : 0);
    WriteRegInt("InProgress", 0);
    WriteRegInt("WaitForVSync", mWaitForVSync ? 1 : 0);
}

std::string ZestAppBase::GetString(const std::string& id, const std::string& defaultText) const
{
    auto it = mStringProperties.find(id);
    // An id without an entry is no error: the caller's default comes back as it is, so each call
    // site carries its own fallback text.
    if (it == mStringProperties.end())
        return defaultText;
    return WideToNarrow(it->second);
}

void ZestAppBase::SetString(const std::wstring& text, const std::string& id)
{
    mStringProperties[id] = text;
}

void ZestAppBase::ParseCommandLine()
{
    std::string s = plat::GetProcessCommandLine();
    size_t pos = 0;
    bool parse = true;
    // The program's own path is skipped first. A quoted path may hold blanks, so the search for
    // the first parameter starts behind its closing quote; an unquoted one ends at the first
    // blank. If the quote is never closed, no parameters are read.
    if (!s.empty() && s[0] == '"') {
        size_t close = s.find('"', 1);
        if (close == std::string::npos)
            parse = false;
        else
            pos = close + 1;
    }
    if (parse) {
        size_t blank = s.find(' ', pos);
        if (blank != std::string::npos)
            SplitCommandLine(s.substr(blank + 1));
    }
    mCmdLineParsed = true;
}

void ZestAppBase::SplitCommandLine(const std::string& text)
{
    std::string name;
    std::string value;
    bool inQuotes = false;
    bool afterEquals = false;

    // Called at each possible end of a parameter. An empty name is passed over, so repeated
    // blanks, or a blank after a closing quote, do not produce empty parameters.
    auto finish = [&] {
        if (!name.empty())
            HandleCommandLineParam(name, value);
        name.clear();
        value.clear();
        afterEquals = false;
    };

    for (char c : text) {
        if (c == '"') {
            // A closing quote ends the parameter at once, and blanks inside quotes are kept.
            // -demofile="my run.dmo" -play gives the name -demofile with the value my run.dmo,
            // then -play with no value.
            inQuotes = !inQuotes;
            if (!inQuotes)
                finish();
        } else if (c == ' ' && !inQuotes) {
            finish();
        } else if (c == '=') {
            afterEquals = true;
        } else if (afterEquals) {
            value += c;
        } else {
            name += c;
        }
    }
    // The last parameter has no blank behind it, so it is handed over here.
    finish();
}

namespace {

std::string WithSeparator(const std::string& folder)
{
    // An empty folder stays empty, which keeps the path relative; a separator added to it would
    // point at the root.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        return folder + '/';
    return folder;
}

// The numbers n of the files prefix + n + ".dmo" in folder.
std::set<int> NumberedDemos(const std::string& folder, const std::string& prefix)
{
    std::vector<plat::DirEntry> entries;
    std::set<int> numbers;
    if (plat::FindFiles(WithSeparator(folder) + prefix + "*.dmo", entries)) {
        for (const plat::DirEntry& entry : entries) {
            if (entry.isDirectory)
                continue;
            const std::string& n = entry.name;
            // At least one character must remain between the prefix and the four of ".dmo", which
            // also keeps the length below from wrapping. With the prefix "demo", "demo12.dmo" has
            // 10 characters, and 10 - 4 - 4 = 2 leaves "12".
            if (n.size() <= prefix.size() + 4)
                continue;
            // The prefix and extension were matched without regard to case.
            std::string digits = n.substr(prefix.size(), n.size() - prefix.size() - 4);
            int number = 0;
            // A leading number is enough, so "12b" counts as 12, while names without one are left
            // out. The set sorts the numbers and drops duplicates.
            if (std::sscanf(digits.c_str(), "%d", &number) == 1)
                numbers.insert(number);
        }
    }
    return numbers;
}

} // namespace

int FindNumberedDemo(const std::string& folder, const std::string& prefix)
{
    const std::set<int> numbers = NumberedDemos(folder, prefix);
    // The set is ascending, so its last number is the highest. With no demo the answer is 0, and
    // the first recording gets number 1.
    return numbers.empty() ? 0 : *numbers.rbegin();
}

std::string OldestNumberedDemo(const std::string& folder, const std::string& prefix, int count)
{
    const std::set<int> numbers = NumberedDemos(folder, prefix);
    // The oldest is named only when at least count numbers exist. For a count of 5, four demos
    // give 4 >= 4 and an empty answer; five give 4 >= 5, which is false, and the lowest number is
    // returned.
    if (numbers.empty() || count - 1 >= static_cast<int>(numbers.size()))
        return {};
    return WithSeparator(folder) + prefix + std::to_string(*numbers.begin()) + ".dmo";
}

void ZestAppBase::HandleCommandLineParam(const std::string& name, const std::string& value)
{
    // Numbered demos are searched, pruned and written in one folder: the
    // data folder where recordings go.
    std::string demoFolder = GetAppDataFolder();
    auto inDataFolder = [&](const std::string& file) {
        return IsAbsoluteDemoPath(file) ? file : GetAppDataFolder() + file;
    };

    // Playing and recording exclude each other, so each option clears the other's flags and the
    // last one on the command line wins. The demo's file name is left as it is.
    if (name == "-play") {
        mPlayingDemo = true;
        mRecordingDemo = false;
        mDemoRecordingAsked = false;
    } else if (name == "-record") {
        mRecordingDemo = true;
        mDemoRecordingAsked = true;
        mPlayingDemo = false;
    } else if (name == "-recnum") {
        int n = 0;
        ParseInt(value, n);
        // A count below 1 becomes 5. If the highest demo is number 7, the new recording is number
        // 8.
        if (n < 1)
            n = 5;
        // The oldest makes room only once the new demo is written: a start
        // that ends before, or a run killed on the way, leaves it.
        int highest = FindNumberedDemo(demoFolder, mDemoPrefix);
        mDemoNumbersKept = n;
        mDemoFileName = inDataFolder(mDemoPrefix + FormatString("%d.dmo", highest + 1));
        mRecordingDemo = true;
        mDemoRecordingAsked = true;
        mPlayingDemo = false;
    } else if (name == "-playnum") {
        int i = 0;
        ParseInt(value, i);
        // The value counts back from the newest demo, with 1 as the newest and anything lower
        // treated alike. With 7 as the highest, 3 gives i = 2 and plays number 5; whether that
        // file exists is not checked here.
        i -= 1;
        if (i < 0)
            i = 0;
        int highest = FindNumberedDemo(demoFolder, mDemoPrefix);
        mDemoFileName = inDataFolder(mDemoPrefix + FormatString("%d.dmo", highest - i));
        mPlayingDemo = true;
        mRecordingDemo = false;
        mDemoRecordingAsked = false;
    } else if (name == "-demofile") {
        // This sets the name but neither plays nor records. A later -recnum or -playnum replaces
        // it, so -demofile has to follow them to take effect.
        mDemoFileName = inDataFolder(value);
    } else if (name == "-crash") {
        // The crash catcher handles this signal like any fault.
        std::raise(SIGSEGV);
    } else if (name == "-screensaver") {
        mIsScreenSaver = true;
    } else if (name == "-changedir") {
        mProgramFolder = value;
    } else if (name == "-software3d") {
        mForceSoftware3D = true;
    } else {
        // Names are compared exactly, dash and case included. Anything unknown is shown to the
        // user and ends the program with exit code 1.
        ShowError(GetString("INVALID_COMMANDLINE_PARAM", "Invalid command line parameter: ") + name);
        RestoreDisplayAndExit(1);
    }
}

} // namespace Zest
