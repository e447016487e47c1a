#pragma once
// The layout items of the main menu, the game-over screen and the player
// dialogs, as small as their code needs: the named objects they look up and
// the buttons they answer. The list and edit boxes use "FONT_GENERAL" (rows
// 20 pixels high under the widget kit's font).
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/ZestAppBase.h"
#include "core/widgets/WidgetManager.h"
#include "game/dialogs/BaseDialog.h"
#include "game/dialogs/BaseMenu.h"
#include "game/screens/LevelChoice.h"
#include "game/screens/Profiles.h"
#include "game/ui/LytFile.h"
#include "platform/files/Files.h"
#include "tests/core/AppFixture.h"
#include "tests/game/WidgetKit.h"
#include "tools/LytWriter.h"
#include "world/ResourceIds.h"

namespace playermenukit {

inline constexpr const char* kWelcomeTemplate = "Welcome back,";

inline lyttools::Record Button(const std::string& name)
{
    return lyttools::Object(name, 5, 0, {{"_intX", "0"}, {"_intY", "300"}, {"_intWidth", "10"}, {"_intHeight", "10"}});
}

// Adds the items to a layout, and the greeting's text to its text table
// (which must have the two columns key and text).
inline void AddPlayerMenuItems(lyttools::Layout& layout)
{
    using lyttools::Object;
    layout.items.push_back(
        {"mnMainMenu",
         Object("mainRoot", 1, 0, {},
                {Object("welcome_txt", 4, 0, {{"_keyText", "welcome"}}), Button("btnStart"), Button("btnOptions"),
                 Button("btnExit"), Button("btnWelcome"), Button("btnScore"), Button("btnShop")})});
    layout.items.push_back({"mnGameOver", Object("overRoot", 1, 0, {}, {Button("btnYes"), Button("btnNo")})});
    layout.items.push_back(
        {"dlgName", Object("nameRoot", 2, 0, {},
                           {Object("editName", 6, 2,
                                   {{"_intX", "0"},
                                    {"_intY", "0"},
                                    {"_intWidth", "200"},
                                    {"_intHeight", "20"},
                                    {"_strFontName", "FONT_GENERAL"},
                                    {"_intNumChar", "19"}}),
                            Button("btnYes")})});
    layout.items.push_back(
        {"dlgPlayer", Object("playerRoot", 2, 0, {},
                             {Object("listPlayers", 6, 1,
                                     {{"_intX", "0"},
                                      {"_intY", "0"},
                                      {"_intWidth", "200"},
                                      {"_intHeight", "100"},
                                      {"_strFontName", "FONT_GENERAL"}}),
                              Button("btnCreate"), Button("btnDelete"), Button("btnUp"), Button("btnDown"),
                              Button("btnYes")})});
    layout.items.push_back({"dlgDelete", Object("deleteRoot", 2, 0, {}, {Button("btnYes"), Button("btnNo")})});
    layout.items.push_back({"dlgDublicate", Object("dupRoot", 2, 0, {}, {Button("btnYes")})});
    layout.texts.push_back({{"key", "welcome"}, {"text", kWelcomeTemplate}});
}

// The same items in place of the layout's own items of those names, and the
// greeting's text added.
inline void ReplaceWithPlayerMenuItems(lyttools::Layout& layout)
{
    lyttools::Layout mine;
    AddPlayerMenuItems(mine);
    auto replaced = [&](const lyttools::Item& item) {
        return std::any_of(mine.items.begin(), mine.items.end(),
                           [&](const lyttools::Item& own) { return own.name == item.name; });
    };
    layout.items.erase(std::remove_if(layout.items.begin(), layout.items.end(), replaced), layout.items.end());
    layout.items.insert(layout.items.end(), mine.items.begin(), mine.items.end());
    layout.texts.insert(layout.texts.end(), mine.texts.begin(), mine.texts.end());
}

// A framework application without the game's: the menus and dialogs are
// built from the items above and driven by hand. No screen switch runs; the
// fade counts as done unless a test says otherwise.
class PlayerMenuTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ResetLytGlobals();
        ResetProfileGlobals();
        Zest::ResetLevelChoice();
        ResetResourceIdGlobals();
        FONT_GENERAL = &mFont;
        mApp = std::make_unique<Zest::ZestAppBase>();
        mManager = mApp->mWidgetManager;
        mManager->mHasFocus = true;
        plat::CreateDirectory("data");
        lyttools::Layout layout;
        AddPlayerMenuItems(layout);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(lyttools::WriteLyt(layout, bytes));
        ASSERT_TRUE(plat::WriteFileAtomic("data/resources.lyt", bytes.data(), bytes.size()));
        plat::ClearResolverCache();
        ASSERT_TRUE(LoadLytDirectory());
    }
    void TearDown() override
    {
        for (int id = Zest::DIALOG_EXIT; id <= Zest::DIALOG_KEY_CHANGE; ++id)
            mApp->CloseDialog(id);
        mApp->ProcessDeferredDeletes();
        for (Zest::Widget* screen : mScreens) {
            mManager->RemoveWidget(screen);
            delete screen;
        }
        Zest::SetScreenFadeDoneTest(nullptr);
        mApp.reset();
        ResetLytGlobals();
        ResetProfileGlobals();
        Zest::ResetLevelChoice();
        ResetResourceIdGlobals();
        AppTest::TearDown();
    }

    // A screen in the tree, sized to the window and with the keyboard.
    template <class T>
    T* AddScreen(T* screen)
    {
        screen->Resize(0, 0, mApp->mWidth, mApp->mHeight);
        mManager->AddWidget(screen);
        mManager->SetFocus(screen);
        mScreens.push_back(screen);
        return screen;
    }

    template <class T>
    T* Open(int id)
    {
        return dynamic_cast<T*>(mApp->FindDialog(id));
    }

    // Runs a dialog's fade to its end (51 updates): a pending click arrives
    // as its command and closes it.
    static void Finish(Zest::CBaseDialog* dialog)
    {
        for (int i = 0; i < 51; ++i)
            dialog->Update();
    }

    void Type(const std::string& text)
    {
        for (char c : text)
            mManager->KeyChar(static_cast<unsigned char>(c));
    }

    widgetkit::WidthFont mFont;
    std::unique_ptr<Zest::ZestAppBase> mApp;
    Zest::WidgetManager* mManager = nullptr;
    std::vector<Zest::Widget*> mScreens;
};

} // namespace playermenukit
