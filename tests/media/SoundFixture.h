#pragma once
// What the sound and music tests share: a folder of their own as the
// working folder (with the application-data folder inside it), an archive
// layer of their own, a test clock driving the headless audio device whose
// mix they read back, and a headless window to hand to the sound manager.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/Folders.h"
#include "media/archive/PakInterface.h"
#include "platform/audio/Audio.h"
#include "platform/system/Clock.h"
#include "platform/files/Files.h"
#include "platform/window/Window.h"
#include "tests/platform/TempFolder.h"
#include "tools/SoundWriter.h"

namespace soundtest {

class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(mFolder.Path().empty());
        mWork = mFolder / "work";
        testutil::MakeFile(mWork + "/.keep");
        mCwd = std::make_unique<testutil::ChangeDirectory>(mWork);
        mLayer = std::make_unique<PakInterface>();
        RegisterPakInterface(mLayer.get());
        plat::ClearResolverCache();
        Zest::SetAppDataFolder(mFolder / "appdata");
        plat::SetClock(&mClock);
        plat::UseHeadlessAudio(true);
        plat::SetWindowSystem(plat::CreateHeadlessWindowSystem());
        plat::WindowDesc desc;
        desc.className = "MainWindow";
        desc.width = 64;
        desc.height = 64;
        mWindow = plat::GetWindowSystem().CreateWindow(desc);
        ASSERT_NE(mWindow, nullptr);
    }

    void TearDown() override
    {
        plat::SetWindowSystem(nullptr);
        plat::SetClock(nullptr);
        Zest::SetAppDataFolder("");
        RegisterPakInterface(PakInterfaceInstance);
        mLayer.reset();
        mCwd.reset();
        plat::ClearResolverCache();
    }

    // Writes a file below the working folder.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(soundtools::WriteBytes(mWork + "/" + name, bytes));
        plat::ClearResolverCache();
    }

    std::vector<uint8_t> Read(const std::string& path)
    {
        std::vector<uint8_t> bytes;
        plat::ReadWholeFile(path, bytes);
        return bytes;
    }

    // Starts keeping the headless device's mix from now on.
    void StartCapture()
    {
        plat::SetHeadlessMixCapture(true);
        plat::TakeHeadlessMix();
    }

    // Left channel of every frame mixed since the last call.
    std::vector<int> TakeLeft()
    {
        std::vector<int16_t> mix = plat::TakeHeadlessMix();
        std::vector<int> left;
        for (size_t i = 0; i + 1 < mix.size(); i += 2)
            left.push_back(mix[i]);
        return left;
    }

    std::vector<int16_t> TakeMix() { return plat::TakeHeadlessMix(); }

    testutil::TempFolder mFolder;
    std::string mWork;
    std::unique_ptr<testutil::ChangeDirectory> mCwd;
    std::unique_ptr<PakInterface> mLayer;
    plat::TestClock mClock;
    plat::WindowHandle mWindow = nullptr;
};

inline std::vector<int16_t> Ramp(size_t count, int step)
{
    std::vector<int16_t> out;
    for (size_t i = 0; i < count; ++i)
        out.push_back(static_cast<int16_t>((int(i) * step) % 30000));
    return out;
}

inline std::vector<int16_t> Tone(size_t frames, uint16_t channels, double hz, uint32_t rate)
{
    std::vector<int16_t> out;
    for (size_t i = 0; i < frames; ++i)
        for (uint16_t c = 0; c < channels; ++c)
            out.push_back(static_cast<int16_t>(12000.0 * std::sin(6.283185307179586 * hz * double(i) / rate)));
    return out;
}

} // namespace soundtest
