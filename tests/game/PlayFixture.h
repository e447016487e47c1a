#pragma once
// What the tutorial-plate and story tests share: the headless application
// world with an image cache and a layout file of texts and images written
// by the test, a drawing context on a recording image, and a font of fixed
// metrics whose text lands in the same recording.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "game/ui/LytFile.h"
#include "media/images/Graphics.h"
#include "platform/files/Files.h"
#include "tests/core/AppFixture.h"
#include "tests/core/WidgetTestSupport.h"
#include "tests/media/RecordingImage.h"
#include "tools/ImageFixtures.h"
#include "tools/IniWriter.h"
#include "tools/LytWriter.h"
#include "world/ImageCache.h"
#include "world/IniReader.h"
#include "world/ResourceIds.h"

namespace playtest {

// The fixed font of the widget tests (6 pixels a character, ascent 9,
// height 12, line spacing 14), writing each string it draws, with its base
// line point and colour, into a log. Measuring a wrapped text lays it out
// on the empty image; that is not drawing and is not logged.
class LoggingFont : public testsupport::FixedFont {
public:
    explicit LoggingFont(std::vector<std::string>* log) : mLog(log) {}
    void DrawString(Zest::Graphics* g, int32_t x, int32_t y, const std::string& text, const Zest::Color& color,
                    const Zest::Rect&) override
    {
        if (g->mDestImage == Zest::gNullImage)
            return;
        mLog->push_back("Text \"" + text + "\" " + std::to_string(x) + "," + std::to_string(y) + " " +
                        testsupport::RecordingImage::C(color));
    }
    Zest::Font* Duplicate() override { return new LoggingFont(*this); }

private:
    std::vector<std::string>* mLog;
};

class PlayTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ResetLytGlobals();
        ResetWorldPieces();
        mApp = std::make_unique<Zest::ZestAppBase>();
        gImageCache = new cImageCache();
        plat::CreateDirectory("data");
        plat::ClearResolverCache();
    }
    void TearDown() override
    {
        // Images go while the application still exists.
        ResetLytGlobals();
        ResetWorldPieces();
        mApp.reset();
        AppTest::TearDown();
    }

    static void ResetWorldPieces()
    {
        ResetIniReaderGlobals();
        ResetImageCacheGlobals();
        ResetResourceIdGlobals();
    }

    // A layout file with these texts and image entries (key, path), and its
    // directory loaded.
    static void WriteLayout(const std::vector<std::pair<std::string, std::string>>& texts,
                            const std::vector<std::pair<std::string, std::string>>& images = {})
    {
        lyttools::Layout layout;
        layout.items.push_back({"Menu", lyttools::Object("root", 1, 0)});
        for (const auto& [key, text] : texts)
            layout.texts.push_back({{"key", key}, {"text", text}});
        for (const auto& [key, path] : images)
            layout.resources.push_back({{"key", key}, {"path", path}});
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(lyttools::WriteLyt(layout, bytes, &error)) << error;
        ASSERT_TRUE(fixtures::WriteGameFile("data\\resources.lyt", bytes));
        ASSERT_TRUE(LoadLytDirectory());
    }

    // A picture of one colour, as a TGA: the image loader finds it under
    // any extension the game asks for.
    static void WritePicture(const std::string& gamePath, uint16_t width, uint16_t height)
    {
        fixtures::TgaLayout tga;
        tga.width = width;
        tga.height = height;
        for (int i = 0; i < width * height; ++i)
            tga.pixels.insert(tga.pixels.end(), {10, 20, 30});
        ASSERT_TRUE(fixtures::WriteGameFile(gamePath, fixtures::MakeTga(tga)));
    }

    static void WriteIni(const fixtures::IniWriter& ini, const std::string& gamePath)
    {
        ASSERT_TRUE(ini.Write(gamePath));
        IniFreeCache();
    }

    static cImageCacheEntry* CacheEntryOf(const Zest::Image* image)
    {
        for (cImageCacheEntry* entry : gImageCache->mImages) {
            if (entry->image == image)
                return entry;
        }
        return nullptr;
    }

    std::vector<std::string>& Calls() { return mTarget.mCalls; }

    std::unique_ptr<Zest::ZestAppBase> mApp;
    testsupport::RecordingImage mTarget{800, 600};
    Zest::Graphics mGraphics{&mTarget};
    LoggingFont mFont{&mTarget.mCalls};
};

} // namespace playtest
