#pragma once
// Sprites built by the real layout reader: an application, a "data" folder
// for the test's layout file and pictures, and the built objects unloaded
// (their image uses given back) at the end.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/ZestAppBase.h"
#include "game/ui/LytFile.h"
#include "platform/files/Files.h"
#include "tests/core/AppFixture.h"
#include "tools/ImageFixtures.h"
#include "tools/LytWriter.h"
#include "world/RandomSeed.h"

namespace lytsprite {

class LytSpriteTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ResetLytGlobals();
        ResetRandomSeedGlobals();
        mApp = std::make_unique<Zest::ZestAppBase>();
        plat::CreateDirectory("data");
        plat::ClearResolverCache();
    }
    void TearDown() override
    {
        UnloadLytImages(mObjects);
        ResetLytGlobals();
        mApp.reset();
        AppTest::TearDown();
    }

    static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(plat::WriteFileAtomic(path, bytes.data(), bytes.size()));
        plat::ClearResolverCache();
    }
    static void WriteImage(const std::string& path, uint16_t width, uint16_t height)
    {
        fixtures::TgaLayout tga;
        tga.width = width;
        tga.height = height;
        for (int i = 0; i < width * height; ++i)
            tga.pixels.insert(tga.pixels.end(), {10, 20, 30});
        WriteFile(path, fixtures::MakeTga(tga));
    }

    // Writes the layout as the game's layout file and builds its item
    // "Menu" into mObjects.
    void LoadMenu(const lyttools::Layout& layout)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(lyttools::WriteLyt(layout, bytes, &error)) << error;
        WriteFile("data/resources.lyt", bytes);
        ASSERT_TRUE(LoadLytDirectory());
        ASSERT_TRUE(LoadLytItem("Menu", mObjects));
    }

    std::unique_ptr<Zest::ZestAppBase> mApp;
    sObjectVector mObjects;
};

} // namespace lytsprite
