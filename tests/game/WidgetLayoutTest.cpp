// The widgets as the layout file makes them: the class table's rows for
// them, their keys read from the file, the images they fetch given back when
// their vector goes, and a dialog's fade reaching their own colours.
#include <memory>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "game/ui/EditBox.h"
#include "game/ui/ListBox.h"
#include "game/ui/LytFactory.h"
#include "game/ui/LytFile.h"
#include "game/ui/ObjButton.h"
#include "game/ui/ObjCheckbox.h"
#include "game/ui/ObjectBar.h"
#include "media/images/Image.h"
#include "platform/files/Files.h"
#include "tests/core/AppFixture.h"
#include "tests/game/WidgetKit.h"
#include "tools/ImageFixtures.h"
#include "tools/LytWriter.h"

namespace {

using lyttools::Layout;
using lyttools::Object;

// A table test: each row names a record type and subtype and the exact class CreateLytObject must
// build for them. Subtype 77 of type 5 stands for numbers without a class of their own, which
// still become buttons, while subtype 3 of type 6 yields an sUnkn and not a null pointer.
TEST(WidgetClassTest, TheWidgetsRecordKindsMakeTheirClasses)
{
    const struct {
        uint32_t type;
        uint32_t subtype;
        // Held by pointer because std::type_info can't be copied.
        const std::type_info* made;
    } cases[] = {
        {3, 1, &typeid(sObjectBar)}, {5, 0, &typeid(sObjButton)}, {5, 1, &typeid(sObjCheckbox)},
        {5, 2, &typeid(sObjButton)}, {5, 77, &typeid(sObjButton)}, {6, 1, &typeid(sListBox)},
        {6, 2, &typeid(sEditBox)},   {6, 3, &typeid(sUnkn)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.subtype));
        std::unique_ptr<sObject> object(CreateLytObject(c.type, c.subtype));
        // Fatal, since the typeid below dereferences the object. That typeid gives the dynamic
        // class, so a subclass of the expected one would fail too.
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(typeid(*object), *c.made);
    }
}

// Writes four images and a layout file into "data" and loads its directory, so that a test only
// has to load "dlgOptions" into mObjects or mOther. Whatever is left in those vectors is unloaded
// in TearDown.
class WidgetLayoutTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ResetLytGlobals();
        ResetResourceIdGlobals();
        // Set after the reset and before any item loads, because the records ask for the font by
        // the name "FONT_GENERAL".
        FONT_GENERAL = &mFont;
        mApp = std::make_unique<Zest::ZestAppBase>();
        plat::CreateDirectory("data");
        // The files are .tga although the entries below say .png with a backslash, so the tests
        // also rely on the loader finding an image under another extension.
        for (const auto& [name, width, height] : {std::tuple{"btn", 90, 30}, std::tuple{"bar", 200, 20},
                                                  std::tuple{"back", 200, 20}, std::tuple{"knob", 10, 30}})
            WriteImage(std::string("data/") + name + ".tga", width, height);

        Layout layout;
        // One root with five children, which load as indices 0 to 5 in this order. Two keys are
        // repeated on purpose: the check box names an unknown image first and a real one last, the
        // bar's knob the other way round.
        layout.items.push_back(
            {"dlgOptions",
             Object("root", 2, 0, {},
                    {Object("btnOk", 5, 0,
                            {{"_intX", "10"}, {"_intY", "20"}, {"_intWidth", "90"}, {"_intHeight", "30"},
                             {"_keyImg", "btn"}, {"_keyText", "ok"}, {"_strFontName", "FONT_GENERAL"},
                             {"_colorItem", "65280"}, {"_intDeltaX", "3"}, {"_intDeltaY", "-4"}}),
                     Object("chkFull", 5, 1, {{"_keyImg", "nokey"}, {"_keyImg", "btn"}}),
                     Object("barMusic", 3, 1,
                            {{"_intX", "10"}, {"_intWidth", "200"}, {"_keyImg", "bar"}, {"_keyImgBackBar", "back"},
                             {"_keyImgCenterBar", "knob"}, {"_keyImgCenterBar", "missing"}, {"_strTypeBar", "HOR_RIGHT"},
                             {"_floatDelta", "0.05"}}),
                     Object("listPlayers", 6, 1, {{"_intHeight", "100"}, {"_strFontName", "FONT_GENERAL"}}),
                     Object("editName", 6, 2,
                            {{"_intHeight", "24"}, {"_strFontName", "FONT_GENERAL"}, {"_intNumChar", "15"}})})});
        // The order matters: Users and Loaded take an index into this list, so btn is 0, bar 1,
        // back 2 and knob 3.
        layout.resources = {
            {{"key", "btn"}, {"path", "data\\btn.png"}, {"column", "3"}, {"row", "1"}},
            {{"key", "bar"}, {"path", "data\\bar.png"}, {"column", "1"}, {"row", "1"}},
            {{"key", "back"}, {"path", "data\\back.png"}, {"column", "1"}, {"row", "1"}},
            {{"key", "knob"}, {"path", "data\\knob.png"}, {"column", "1"}, {"row", "1"}},
        };
        layout.texts = {{{"key", "ok"}, {"text", "OK"}}};
        std::vector<uint8_t> bytes;
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(lyttools::WriteLyt(layout, bytes, &error)) << error;
        ASSERT_TRUE(plat::WriteFileAtomic("data/resources.lyt", bytes.data(), bytes.size()));
        plat::ClearResolverCache();
        ASSERT_TRUE(LoadLytDirectory());
    }
    void TearDown() override
    {
        // Must come before ResetLytGlobals, while the resource entries that count the users are
        // still there. The release test has already unloaded both vectors, so this call has to
        // cope with a second pass.
        for (sObjectVector* objects : {&mObjects, &mOther})
            UnloadLytImages(*objects);
        ResetLytGlobals();
        ResetResourceIdGlobals();
        mApp.reset();
        AppTest::TearDown();
    }

    static void WriteImage(const std::string& path, int width, int height)
    {
        fixtures::TgaLayout tga;
        tga.width = static_cast<uint16_t>(width);
        tga.height = static_cast<uint16_t>(height);
        // Three bytes a pixel, so the 90 by 30 button image takes 8100 bytes.
        for (int i = 0; i < width * height; ++i)
            tga.pixels.insert(tga.pixels.end(), {10, 20, 30});
        const std::vector<uint8_t> bytes = fixtures::MakeTga(tga);
        ASSERT_TRUE(plat::WriteFileAtomic(path, bytes.data(), bytes.size()));
    }

    static int Users(size_t entry) { return LytResources()[entry].users; }
    static bool Loaded(size_t entry) { return LytResources()[entry].image != nullptr; }

    widgetkit::WidthFont mFont;
    std::unique_ptr<Zest::ZestAppBase> mApp;
    sObjectVector mObjects;
    sObjectVector mOther;
};

TEST_F(WidgetLayoutTest, WidgetsReadTheirKeysFromTheFile)
{
    ASSERT_TRUE(LoadLytItem("dlgOptions", mObjects));
    // The root and its five children.
    ASSERT_EQ(mObjects.size(), 6u);
    auto* button = dynamic_cast<sObjButton*>(mObjects[1]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->mParent, mObjects[0]);
    EXPECT_EQ(button->mHitRect, Zest::Rect());  // known once the listener is set
    // Even a null listener makes the button work out its hit rectangle.
    button->SetListener(nullptr);
    EXPECT_EQ(button->mHitRect, Zest::Rect(10, 20, 90, 30));
    // The 90 pixel image has 3 columns, so a cell is 30 wide and the third starts at 60.
    EXPECT_EQ(button->mStateRects[sObjButton::kPressed], Zest::Rect(60, 0, 30, 30));
    EXPECT_EQ(button->mLabel, "OK");
    EXPECT_EQ(button->mFont, &mFont);
    // 65280 is 0x00FF00: full green, with no red or blue.
    EXPECT_EQ(button->mLabelColor, Zest::Color(0, 255, 0, 255));
    EXPECT_EQ(button->mLabelOffsetX, 3);
    EXPECT_EQ(button->mLabelOffsetY, -4);

    // The check box fetched only its last "_keyImg".
    auto* box = dynamic_cast<sObjCheckbox*>(mObjects[2]);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->mImage, button->mImage);
    // This record has no "_colorItem", so the colour stays white with alpha 0 until a fade sets
    // it.
    EXPECT_EQ(box->mLabelColor, Zest::Color(255, 255, 255, 0));
    EXPECT_FALSE(box->IsChecked());

    auto* bar = dynamic_cast<sObjectBar*>(mObjects[3]);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->mOrientation, sObjectBar::kRight);
    EXPECT_EQ(bar->mDelta, 0.05f);
    EXPECT_EQ(bar->mFillWidth, 0);
    ASSERT_NE(bar->mImage, nullptr);
    ASSERT_NE(bar->mBackImage, nullptr);
    EXPECT_EQ(bar->mKnobImage, nullptr);  // the later key names no entry
    EXPECT_FALSE(bar->mInteractive);

    auto* list = dynamic_cast<sListBox*>(mObjects[4]);
    ASSERT_NE(list, nullptr);
    // The line height matches the font's 20, not the record's "_intHeight" of 100.
    EXPECT_EQ(list->mLineHeight, 20);
    auto* edit = dynamic_cast<sEditBox*>(mObjects[5]);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->mMaxChars, 15);
    // Here the record's own "_intHeight" counts, not the font's height of 20.
    EXPECT_EQ(edit->mCaretHeight, 24);

    // A dialog's fade reaches the colours each draws its own texts in.
    for (sObject* object : mObjects)
        SetLytFadeAlpha(object, 77);
    // Only the alpha changes; the green read from the file stays.
    EXPECT_EQ(button->mLabelColor, Zest::Color(0, 255, 0, 77));
    EXPECT_EQ(box->mLabelColor.mAlpha, 77);
    EXPECT_EQ(list->mNormalColor.mAlpha, 77);
    EXPECT_EQ(list->mHoverColor.mAlpha, 77);
    EXPECT_EQ(list->mSelectedColor.mAlpha, 77);
    EXPECT_EQ(edit->mColor.mAlpha, 77);
}

TEST_F(WidgetLayoutTest, ReleasingAVectorGivesBackEveryImageItsWidgetsFetched)
{
    ASSERT_TRUE(LoadLytItem("dlgOptions", mObjects));
    ASSERT_TRUE(LoadLytItem("dlgOptions", mOther));
    // Button and check box hold "btn" twice per vector; the bar holds its
    // own image, the back image and the knob image once.
    EXPECT_EQ(Users(0), 4);
    EXPECT_EQ(Users(1), 2);
    EXPECT_EQ(Users(2), 2);
    // The knob counts once per vector although mKnobImage ended up null: the first key fetched it
    // before the later one cleared the pointer. Releasing must therefore give back what was
    // fetched, not just what the widget still points to.
    EXPECT_EQ(Users(3), 2);

    // Each count drops by just this vector's share, such as 4 to 2 for btn, and the other vector's
    // widgets keep their images.
    UnloadLytImages(mObjects);
    EXPECT_EQ(Users(0), 2);
    EXPECT_EQ(Users(1), 1);
    EXPECT_EQ(Users(2), 1);
    EXPECT_EQ(Users(3), 1);
    auto* bar = static_cast<sObjectBar*>(mOther[3]);
    EXPECT_EQ(bar->mBackImage, LytResources()[2].image);
    EXPECT_NE(bar->mBackImage, nullptr);

    UnloadLytImages(mOther);
    for (size_t entry = 0; entry < 4; ++entry) {
        // With the last user gone the entry also lets go of its image, so a count of zero and a
        // null image go together.
        EXPECT_EQ(Users(entry), 0) << entry;
        EXPECT_FALSE(Loaded(entry)) << entry;
    }
}

} // namespace
