#pragma once
// What the dialog tests share: a headless application that writes down its
// screen-mode switches, a layout file with the game's dialog items written
// by the test, a font that logs each text it draws with its alpha, and the
// mouse and fade steps a player's click goes through.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "core/widgets/WidgetManager.h"
#include "game/dialogs/BaseDialog.h"
#include "game/screens/Music.h"
#include "game/screens/Profiles.h"
#include "game/ui/LytFile.h"
#include "media/images/Graphics.h"
#include "platform/files/Files.h"
#include "tests/core/AppFixture.h"
#include "tests/core/WidgetTestSupport.h"
#include "tests/media/RecordingImage.h"
#include "tools/IniWriter.h"
#include "tools/LytWriter.h"
#include "world/ResourceIds.h"

namespace dialogkit {

using lyttools::Object;
using lyttools::Properties;
using lyttools::Record;

class ModeRecordingApp : public Zest::ZestAppBase {
public:
    using Zest::ZestAppBase::SwitchScreenMode;
    void SwitchScreenMode(bool windowed, bool is3D, bool force) override
    {
        mModes.push_back(std::string(windowed ? "window" : "full") + (is3D ? " 3d" : " 2d") + (force ? " force" : ""));
    }
    std::vector<std::string> mModes;
};

// Writes "TEXT aALPHA" for each string drawn on a real target; laying a
// wrapped text out on the empty image is not drawing.
class AlphaFont : public testsupport::FixedFont {
public:
    void DrawString(Zest::Graphics* g, int32_t, int32_t y, const std::string& text, const Zest::Color& color,
                    const Zest::Rect&) override
    {
        if (g->mDestImage == Zest::gNullImage)
            return;
        mLog.push_back(text + " y" + std::to_string(y) + " a" + std::to_string(color.mAlpha));
    }
    Zest::Font* Duplicate() override { return new AlphaFont(*this); }
    std::vector<std::string> mLog;
};

inline Properties Rect(int x, int y, int w, int h)
{
    return {{"_intX", std::to_string(x)},
            {"_intY", std::to_string(y)},
            {"_intWidth", std::to_string(w)},
            {"_intHeight", std::to_string(h)}};
}

inline Record Button(const std::string& name, int x, int y, uint32_t subtype = 0)
{
    return Object(name, 5, subtype, Rect(x, y, 80, 30));
}

inline Record Bar(const std::string& name, int x, int y)
{
    Properties props = Rect(x, y, 200, 20);
    props.push_back({"_floatDelta", "0.05"});
    props.push_back({"_strTypeBar", "HOR_LEFT"});
    return Object(name, 3, 1, props);
}

inline Record Text(const std::string& name, int x, int y, int h, const std::string& textKey = "")
{
    Properties props = Rect(x, y, 300, h);
    props.push_back({"_strFontName", "FONT_GENERAL"});
    props.push_back({"_intAlign", "-1"});
    props.push_back({"_intLineSpacing", "-1"});
    if (!textKey.empty())
        props.push_back({"_keyText", textKey});
    return Object(name, 4, 0, props);
}

inline Record Dialog(const std::string& name, std::vector<Record> children, Properties props = {})
{
    return Object(name, 2, 0, std::move(props), std::move(children));
}

// The game's dialogs as far as the tests need them, within a 320 x 240
// window. Objects of one dialog that take the mouse never overlap, so a
// click lands on one alone.
inline lyttools::Layout DialogLayout()
{
    lyttools::Layout layout;
    std::vector<Record> keys;
    const char* keyButtons[] = {"btnLeft", "btnRight", "btnUp", "btnDown", "btnJump", "btnSlink", "btnWalk"};
    for (int i = 0; i < 7; ++i)
        keys.push_back(Button(keyButtons[i], 10, 10 + 30 * i));
    keys.push_back(Button("btnOk", 200, 200));
    layout.items = {
        {"dlgOptions", Dialog("dlgOptions", {Bar("barSound", 100, 20), Bar("barMusic", 100, 50),
                                             Button("btnChkScreen", 10, 90, 1), Button("btnChkCursor", 10, 130, 1),
                                             Button("btnCredits", 10, 200), Button("btnControls", 100, 200),
                                             Button("btnOk", 200, 200)})},
        {"dlgCredits", Dialog("dlgCredits", {Button("btnOk", 200, 200)})},
        {"dlgControls", Dialog("dlgControls", keys)},
        {"dlgKeyChange", Dialog("dlgKeyChange", {Text("txtKey", 10, 10, 30), Button("btnYes", 100, 200),
                                                 Button("btnNo", 200, 200)})},
        {"dlgExit", Dialog("dlgExit", {Button("btnYes", 100, 200), Button("btnNo", 200, 200)})},
        {"dlgGame", Dialog("dlgGame", {Button("btnMenu", 10, 10), Button("btnOptions", 10, 50),
                                       Button("btnRestart", 10, 90), Button("btnResume", 10, 130)})},
        {"dlgScore", Dialog("dlgScore", {Text("txtNum", 10, 50, 20), Text("txtName", 60, 50, 20, "txtNoName"),
                                         Text("txtScore", 380, 50, 20), Button("btnOk", 100, 200),
                                         Button("btnClear", 200, 200)},
                            {{"_iGapY", "4"}})},
        {"dlgClearScore", Dialog("dlgClearScore", {Button("btnYes", 100, 200), Button("btnNo", 200, 200)})},
        {"dlgBuyLevel", Dialog("dlgBuyLevel", {Text("txtDlg", 10, 10, 40), Button("btnYes", 100, 200),
                                               Button("btnNo", 200, 200)})},
        {"dlgEmpty", Dialog("dlgEmpty", {})},
    };
    auto text = [&](const std::string& key, const std::string& value) {
        layout.texts.push_back({{"key", key}, {"text", value}});
    };
    text("txtCurrKey", "Current key:");
    text("txtNoName", "nobody");
    text("txtBuyLevelMsg0", "Buy this level for");
    text("txtBuyLevelMsg1", "stars?");
    return layout;
}

// The item of that name in the layout (to change it before writing).
inline Record& Item(lyttools::Layout& layout, const std::string& name)
{
    for (lyttools::Item& item : layout.items) {
        if (item.name == name)
            return item.root;
    }
    ADD_FAILURE() << "no item " << name;
    return layout.items.front().root;
}

class DialogTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ResetLytGlobals();
        ResetResourceIdGlobals();
        ResetProfileGlobals();
        Zest::ResetMusicGlobals();
        FONT_GENERAL = &mFont;
        mApp = std::make_unique<ModeRecordingApp>();
        mManager = mApp->mWidgetManager;
        mManager->mHasFocus = true;
        plat::CreateDirectory("data");
        plat::ClearResolverCache();
    }
    void TearDown() override
    {
        for (int id = Zest::DIALOG_EXIT; id <= Zest::DIALOG_KEY_CHANGE; ++id)
            mApp->CloseDialog(id);
        mApp->ProcessDeferredDeletes();
        ResetLytGlobals();
        ResetResourceIdGlobals();
        ResetProfileGlobals();
        Zest::ResetMusicGlobals();
        mApp.reset();
        AppTest::TearDown();
    }

    static void WriteLayout(const lyttools::Layout& layout)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(lyttools::WriteLyt(layout, bytes, &error)) << error;
        ASSERT_TRUE(fixtures::WriteGameFile("data\\resources.lyt", bytes));
        ASSERT_TRUE(LoadLytDirectory());
    }

    template <class T>
    static T* Find(Zest::CBaseDialog* dialog, const std::string& name)
    {
        auto* object = dynamic_cast<T*>(FindLytObject(name, dialog->mObjects));
        EXPECT_NE(object, nullptr) << name;
        return object;
    }

    // The mouse onto the point, pressed and released there, as the window
    // sends it.
    void ClickAt(int x, int y)
    {
        mManager->MouseMove(x, y);
        mManager->MouseDown(x, y, 1);
        mManager->MouseUp(x, y, 1);
    }
    // A click in the middle of the named object of the dialog.
    void Click(Zest::CBaseDialog* dialog, const std::string& name)
    {
        sObject* object = FindLytObject(name, dialog->mObjects);
        ASSERT_NE(object, nullptr) << name;
        ClickAt(object->mX + object->mWidth / 2, object->mY + object->mHeight / 2);
    }
    // Updates until a fade started now has ended (a fade-out then sends its
    // command).
    static void RunFade(Zest::CBaseDialog* dialog)
    {
        for (int i = 0; i < 51; ++i)
            dialog->Update();
    }
    // Shown and faded in.
    template <class T>
    static T* Open(T* dialog)
    {
        dialog->Show();
        RunFade(dialog);
        return dialog;
    }

    std::unique_ptr<ModeRecordingApp> mApp;
    Zest::WidgetManager* mManager = nullptr;
    AlphaFont mFont;
};

} // namespace dialogkit
