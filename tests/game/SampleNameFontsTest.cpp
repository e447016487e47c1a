// The sample tree's fonts against what the game draws with them: every font
// that draws a player's name holds every byte the name field accepts, each
// as a glyph of its own with ink and an advance, and every font holds every
// character of the text table. A letter a font lacks is drawn as nothing
// and takes no room: "René" would show as "Ren", pixel for pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/ui/EditBox.h"
#include "game/ui/ListBox.h"
#include "game/ui/LytFile.h"
#include "game/ui/Text.h"
#include "media/fonts/ImageFont.h"
#include "media/images/Graphics.h"
#include "media/images/MemoryImage.h"
#include "tests/game/SampleTreeAppFixture.h"
#include "world/ResourceIds.h"

namespace {

// Where the game draws a player's name: the layout item and the object the
// code looks up in it.
struct NameShownAt {
    const char* item;
    const char* object;
};
constexpr NameShownAt kNameShownAt[] = {
    {"mnMainMenu", "welcome_txt"},  // the main menu's greeting of the current player
    {"dlgPlayer", "listPlayers"},   // the players dialog's list
    {"dlgName", "editName"},        // the name field
    {"dlgScore", "txtName"},        // the high-score rows, copies of it
};

// Names as the field stores them, in Windows-1252.
const char* const kAccentedNames[] = {"Ren\xE9", "J\xFCrgen\xDF\xE9", "\xC5sa \xD8stby", "Fran\xE7ois"};

Zest::Font* NameObjectFont(const sObject* object)
{
    if (const auto* text = dynamic_cast<const sText*>(object))
        return text->mFont;
    if (const auto* list = dynamic_cast<const sListBox*>(object))
        return list->mFont;
    if (const auto* edit = dynamic_cast<const sEditBox*>(object))
        return edit->mFont;
    return nullptr;
}

// The object showing the name as the game gives it one.
void ShowName(sObject* object, const std::string& name)
{
    if (auto* text = dynamic_cast<sText*>(object)) {
        text->mText = name;
    } else if (auto* list = dynamic_cast<sListBox*>(object)) {
        list->Clear();
        list->AddItem(name);
    } else if (auto* edit = dynamic_cast<sEditBox*>(object)) {
        edit->SetText(name);
    }
}

std::vector<uint32_t> DrawnPixels(Zest::ZestAppBase* app, sObject* object, const std::string& name)
{
    ShowName(object, name);
    Zest::MemoryImage screen(app);
    screen.Create(800, 600);
    Zest::Graphics g(&screen);
    object->Draw(&g);
    const uint32_t* bits = screen.GetBits();
    return std::vector<uint32_t>(bits, bits + 800 * 600);
}

// The glyph's pixels in the font's first active layer, its width first;
// empty when the character has no picture there.
std::vector<uint32_t> GlyphPixels(Zest::ImageFont& font, unsigned char c)
{
    font.EnsureActiveLayers();
    if (font.mActiveLayerList.empty())
        return {};
    const Zest::ActiveFontLayer& layer = font.mActiveLayerList.front();
    const Zest::Rect& glyph = layer.mScaledCharImageRects[font.mFontData->mCharMap[c]];
    auto* picture = dynamic_cast<Zest::MemoryImage*>(layer.mScaledImage);
    if (picture == nullptr || glyph.mWidth <= 0 || glyph.mHeight <= 0)
        return {};
    std::vector<uint32_t> pixels{static_cast<uint32_t>(glyph.mWidth)};
    const uint32_t* bits = picture->GetBits();
    for (int32_t y = glyph.mY; y < glyph.mY + glyph.mHeight; ++y) {
        for (int32_t x = glyph.mX; x < glyph.mX + glyph.mWidth; ++x)
            pixels.push_back(bits[y * picture->GetWidth() + x]);
    }
    return pixels;
}

bool HasInk(const std::vector<uint32_t>& glyph)
{
    for (size_t i = 1; i < glyph.size(); ++i) {
        if ((glyph[i] >> 24) >= 128)
            return true;
    }
    return false;
}

class SampleNameFontsTest : public sampletreeapp::SampleTreeAppTest {
protected:
    void TearDown() override
    {
        for (sObjectVector& objects : mItems)
            UnloadLytImages(objects);
        mItems.clear();
        SampleTreeAppTest::TearDown();
    }

    // The object of the item as the game loads it; null when missing.
    sObject* LoadNameObject(const NameShownAt& place)
    {
        sObjectVector& objects = mItems.emplace_back();
        if (!LoadLytItem(place.item, objects))
            return nullptr;
        return FindLytObject(place.object, objects);
    }

    std::vector<sObjectVector> mItems;
};

TEST_F(SampleNameFontsTest, EveryFontThatDrawsANameHoldsEveryByteTheNameFieldAccepts)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    std::vector<unsigned char> accepted;
    for (int c = 1; c < 256; ++c) {
        if (sEditBox::AcceptsChar(static_cast<unsigned char>(c)))
            accepted.push_back(static_cast<unsigned char>(c));
    }
    ASSERT_FALSE(accepted.empty());

    for (const NameShownAt& place : kNameShownAt) {
        SCOPED_TRACE(std::string(place.item) + " / " + place.object);
        sObject* object = LoadNameObject(place);
        ASSERT_NE(object, nullptr);
        auto* font = dynamic_cast<Zest::ImageFont*>(NameObjectFont(object));
        ASSERT_NE(font, nullptr) << "no bitmap font";
        SCOPED_TRACE(font->mFontData->mSourceFile);
        std::map<std::vector<uint32_t>, int> seen;
        for (unsigned char c : accepted) {
            const char shown = static_cast<char>(c);
            EXPECT_GT(font->CharWidth(shown), 0) << "character " << int(c) << " takes no room";
            if (c == ' ')
                continue;
            const std::vector<uint32_t> glyph = GlyphPixels(*font, c);
            EXPECT_TRUE(HasInk(glyph)) << "character " << int(c) << " has no ink";
            // An accent drawn: no letter borrows another's picture.
            const auto [at, fresh] = seen.emplace(glyph, int(c));
            EXPECT_TRUE(fresh || glyph.empty())
                << "character " << int(c) << " is drawn as character " << at->second;
        }
    }
}

TEST_F(SampleNameFontsTest, EveryFontHoldsEveryCharacterOfTheTextTable)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    std::map<unsigned char, std::string> used;  // a text that uses it
    for (const LytText& text : LytTexts()) {
        for (char c : text.text) {
            if (static_cast<unsigned char>(c) >= 32)
                used.emplace(static_cast<unsigned char>(c), text.key);
        }
    }
    ASSERT_FALSE(used.empty());
    for (ResourceId id = 0; id < kFirstSoundResource; ++id) {
        SCOPED_TRACE(ResourceName(id));
        auto* font = dynamic_cast<Zest::ImageFont*>(ResourceFont(id));
        ASSERT_NE(font, nullptr);
        for (const auto& [c, key] : used) {
            EXPECT_GT(font->CharWidth(static_cast<char>(c)), 0) << "character " << int(c) << " of \"" << key << "\"";
            if (c != ' ') {
                EXPECT_TRUE(HasInk(GlyphPixels(*font, c))) << "character " << int(c) << " of \"" << key << "\"";
            }
        }
    }
}

// Every letter of a name shows where the game draws the name: taking any one
// letter out changes the picture.
TEST_F(SampleNameFontsTest, EveryLetterOfANameIsDrawn)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    for (const NameShownAt& place : kNameShownAt) {
        SCOPED_TRACE(std::string(place.item) + " / " + place.object);
        sObject* object = LoadNameObject(place);
        ASSERT_NE(object, nullptr);
        object->SetVisible(true);
        for (size_t n = 0; n < std::size(kAccentedNames); ++n) {
            SCOPED_TRACE("name " + std::to_string(n));
            const std::string name = kAccentedNames[n];
            const std::vector<uint32_t> whole = DrawnPixels(mApp.get(), object, name);
            for (size_t i = 0; i < name.size(); ++i) {
                if (name[i] == ' ')
                    continue;
                std::string without = name;
                without.erase(i, 1);
                EXPECT_NE(DrawnPixels(mApp.get(), object, without), whole)
                    << "letter " << i << " (character " << int(static_cast<unsigned char>(name[i]))
                    << ") is drawn as nothing";
            }
        }
    }
}

} // namespace
