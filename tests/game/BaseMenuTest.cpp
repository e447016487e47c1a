// Screens and dialogs made of layout items: what reaches which object, the
// dialog's fade, its one command, the keyboard's return and the dialog ids.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/ZestAppBase.h"
#include "core/widgets/DialogButton.h"
#include "core/widgets/WidgetManager.h"
#include "game/dialogs/BaseDialog.h"
#include "game/dialogs/BaseMenu.h"
#include "game/ui/LytFactory.h"
#include "game/ui/LytFile.h"
#include "game/ui/Sprite.h"
#include "media/images/Graphics.h"
#include "tests/core/AppFixture.h"
#include "tests/core/WidgetTestSupport.h"
#include "tests/media/RecordingImage.h"

namespace {

using Zest::LytFocusedChild;

// An object that writes down what reaches it. Over its rectangle it takes
// its parent's focus from the focused sibling, as the widgets do, and a
// press and release on it is a click.
class LogObject : public sObject {
public:
    // The parent is a plain pointer, set here and used for the focus. The log belongs to the test
    // and is shared by the objects, so their lines stand in the order in which the events arrived.
    LogObject(std::string name, sObject* parent, std::vector<std::string>* log) : mLog(log)
    {
        mName = std::move(name);
        mParent = parent;
    }

    // A line is the object's name, a space and the event. Buttons and the expected lists depend on
    // this form.
    void Note(const std::string& what) { mLog->push_back(mName + " " + what); }
    static std::string P(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

    void Update(int count) override { Note("update " + std::to_string(count)); }
    void MouseMove(int x, int y) override
    {
        Note("move " + P(x, y));
        // The root has no parent and so does not compete for the focus. If a sibling holds it, the
        // request goes through that sibling; if nobody does, the object takes it directly.
        if (mParent != nullptr && HitTestRect(Zest::Rect(mX, mY, mWidth, mHeight), x, y)) {
            if (mParent->mFocusedChild != nullptr)
                mParent->mFocusedChild->FocusIfSibling(this);
            else
                TakeFocus();
        }
    }
    void MouseDrag(int x, int y) override { Note("drag " + P(x, y)); }
    bool MouseDown(int x, int y, int count) override
    {
        Note("down " + P(x, y) + " c" + std::to_string(count));
        mPressed = true;
        // The answer says whether the press was used up. With false, which is the default, the
        // menu is told of the press as well.
        return mTakes;
    }
    bool MouseUp(int x, int y, int count) override
    {
        Note("up " + P(x, y) + " c" + std::to_string(count));
        // A click needs an earlier press on the same object, but the release is not checked
        // against the rectangle. The listener is called before the mark is cleared.
        if (mPressed && mListener != nullptr)
            mListener->OnClick(mName);
        mPressed = false;
        return mTakes;
    }
    void MouseWheel(int x, int y, int delta) override { Note("wheel " + P(x, y) + " " + std::to_string(delta)); }
    void KeyDown(int key) override { Note("keydown " + std::to_string(key)); }
    void KeyUp(int key) override { Note("keyup " + std::to_string(key)); }
    void KeyChar(char c) override { Note(std::string("char ") + c); }

    std::vector<std::string>* mLog;
    bool mTakes = false;
    bool mPressed = false;
};

// Only the presses, releases and wheel turns of a log (the manager sends a
// move to the widget under a press first).
std::vector<std::string> Buttons(const std::vector<std::string>& log)
{
    std::vector<std::string> buttons;
    for (const std::string& line : log) {
        // The space in front matters: it lets " down " match a mouse press and not "keydown", and
        // likewise " up " and "keyup".
        if (line.find(" down ") != std::string::npos || line.find(" up ") != std::string::npos ||
            line.find(" wheel ") != std::string::npos)
            buttons.push_back(line);
    }
    return buttons;
}

class LogMenu : public Zest::CBaseMenu {
public:
    // The name matches no layout item, so the menu starts with an empty object list and a test can
    // fill it by hand.
    explicit LogMenu(std::vector<std::string>* log) : CBaseMenu("no such item"), mLog(log) {}
    void OnMouseDown(int32_t x, int32_t y, int32_t count) override
    {
        mLog->push_back("menu down " + LogObject::P(x, y) + " c" + std::to_string(count));
    }
    void OnMouseUp(int32_t x, int32_t y, int32_t count) override
    {
        mLog->push_back("menu up " + LogObject::P(x, y) + " c" + std::to_string(count));
    }
    std::vector<std::string>* mLog;
};

class LogDialog : public Zest::CBaseDialog {
public:
    // The counter is optional; tests that pass one can tell when a dialog is really destroyed and
    // not just closed.
    LogDialog(int32_t id, Zest::Widget* owner, std::vector<std::string>* log, int* deaths = nullptr)
        : CBaseDialog("no such item", id, owner), mLog(log), mDeaths(deaths)
    {
    }
    ~LogDialog() override
    {
        if (mDeaths != nullptr)
            ++*mDeaths;
    }
    void OnCommand(std::string name) override
    {
        mLog->push_back("command " + name);
        // The command is noted and then handed on, so the base class's own handling still takes
        // place.
        CBaseDialog::OnCommand(name);
    }
    std::vector<std::string>* mLog;
    int* mDeaths;
};

class BaseMenuTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ResetLytGlobals();
        mApp = std::make_unique<Zest::ZestAppBase>();
        mManager = mApp->mWidgetManager;
        mManager->mHasFocus = true;
    }
    // The order matters. Dialogs close first because they may give the keyboard back to the menu,
    // which must still exist then. Their deferred deletion runs next, then the menu leaves the
    // tree before it is deleted, and the application goes after the widgets that use its manager.
    void TearDown() override
    {
        for (int id = 100; id <= 115; ++id)
            mApp->CloseDialog(id);
        mApp->ProcessDeferredDeletes();
        if (mMenu != nullptr) {
            mManager->RemoveWidget(mMenu);
            delete mMenu;
        }
        // One test installs a fade check of its own; it is removed here so that it does not reach
        // the next test.
        Zest::SetScreenFadeDoneTest(nullptr);
        ResetLytGlobals();
        mApp.reset();
        AppTest::TearDown();
    }

    // A root with children a (100 x 20 at 0, 0) and b (at 0, 40), and a
    // grandchild c under a.
    void Fill(sObjectVector& objects)
    {
        auto* root = new LogObject("root", nullptr, &mLog);
        auto* a = new LogObject("a", root, &mLog);
        auto* c = new LogObject("c", a, &mLog);
        auto* b = new LogObject("b", root, &mLog);
        a->mWidth = b->mWidth = 100;
        a->mHeight = b->mHeight = 20;
        b->mY = 40;
        // Parents stand before their children, and c comes before b: the indices are root 0, a 1,
        // c 2 and b 3. The tests use these numbers directly.
        objects = {root, a, c, b};
    }
    // The cast is valid only for lists made by Fill, where each entry is a LogObject.
    LogObject* At(sObjectVector& objects, size_t i) { return static_cast<LogObject*>(objects[i]); }

    // A full-window menu in the tree, with the keyboard.
    void AddMenu()
    {
        mMenu = new LogMenu(&mLog);
        // The objects go in before the menu joins the tree, because joining is what numbers them,
        // sets their listener and chooses the focused children.
        Fill(mMenu->mObjects);
        mMenu->Resize(0, 0, mApp->mWidth, mApp->mHeight);
        mManager->AddWidget(mMenu);
        mManager->SetFocus(mMenu);
        // Events caused by the setup itself are dropped, so a test's log starts with its own first
        // action.
        mLog.clear();
    }

    std::unique_ptr<Zest::ZestAppBase> mApp;
    Zest::WidgetManager* mManager = nullptr;
    LogMenu* mMenu = nullptr;
    std::vector<std::string> mLog;
};

TEST_F(BaseMenuTest, AddingToTheTreeNumbersListensAndFocusesTheLastChildren)
{
    AddMenu();
    sObjectVector& objects = mMenu->mObjects;
    for (size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(objects[i]->GetId(), static_cast<int>(i));
        EXPECT_EQ(objects[i]->mListener, mMenu);
    }
    // The focus is chosen per parent: b beats a as the later child of the root, while c, alone
    // under a, is focused there.
    EXPECT_EQ(objects[0]->mFocusedChild, objects[3]);  // b, the root's last child
    EXPECT_EQ(objects[1]->mFocusedChild, objects[2]);  // c under a
    EXPECT_TRUE(mMenu->mObjects.size() == 4 && LytFocusedChild(objects) == objects[3]);
}

// Keys ignore the focus. One event goes round the whole list in index order before the next
// begins.
TEST_F(BaseMenuTest, KeysReachEveryObjectInOrder)
{
    AddMenu();
    mManager->KeyDown(65);
    mManager->KeyChar('q');
    mManager->KeyUp(65);
    EXPECT_EQ(mLog, (std::vector<std::string>{"root keydown 65", "a keydown 65", "c keydown 65", "b keydown 65",
                                              "root char q", "a char q", "c char q", "b char q", "root keyup 65",
                                              "a keyup 65", "c keyup 65", "b keyup 65"}));
}

TEST_F(BaseMenuTest, PressesReleasesAndTheWheelReachOnlyTheRootsFocusedChild)
{
    AddMenu();
    // The point lies inside b, which spans 40 to 60 down, and b already has the focus.
    mManager->MouseDown(5, 45, 1);
    mManager->MouseUp(5, 45, 1);
    mManager->MouseWheel(-2);
    // b did not take them: the menu hears of the press and the release.
    EXPECT_EQ(Buttons(mLog), (std::vector<std::string>{"b down 5,45 c1", "menu down 5,45 c1", "b up 5,45 c1",
                                              "menu up 5,45 c1", "b wheel 0,0 -2"}));
    mLog.clear();
    At(mMenu->mObjects, 3)->mTakes = true;
    // These calls go to the menu itself and not through the manager, so no move comes first and
    // the log can be compared whole. Now that b takes the press, the menu's own lines are missing.
    mMenu->MouseDown(5, 45, 2);
    mMenu->MouseUp(5, 45, 2);
    EXPECT_EQ(mLog, (std::vector<std::string>{"b down 5,45 c2", "b up 5,45 c2"}));

    // Without a focused child presses go straight to the menu, the wheel
    // nowhere.
    mLog.clear();
    mMenu->mObjects[0]->mFocusedChild = nullptr;
    mMenu->MouseDown(1, 2, 1);
    mMenu->MouseWheel(1);
    EXPECT_EQ(mLog, (std::vector<std::string>{"menu down 1,2 c1"}));
}

TEST_F(BaseMenuTest, MovesReachEveryObjectAndMoveTheFocus)
{
    AddMenu();
    // The point lies in a, which takes the focus from b during the move. Each object gets a move
    // and a drag before the next object's turn, hit or not.
    mManager->MouseMove(10, 5);  // over a
    EXPECT_EQ(mLog, (std::vector<std::string>{"root move 10,5", "root drag 10,5", "a move 10,5", "a drag 10,5",
                                              "c move 10,5", "c drag 10,5", "b move 10,5", "b drag 10,5"}));
    EXPECT_EQ(LytFocusedChild(mMenu->mObjects), mMenu->mObjects[1]);
    mLog.clear();
    // The press shows that the focus moved for real: it now goes to a, where before it would have
    // gone to b.
    mManager->MouseDown(10, 5, 1);
    EXPECT_EQ(mLog.front(), "a down 10,5 c1");
}

TEST_F(BaseMenuTest, HoverFollowsAStillMouseOnlyWhileTheMenuHasTheKeyboard)
{
    AddMenu();
    // The position is written straight into the manager without an event, so a move seen by the
    // objects can come only from Update. The focus is put on a first, so that its jump to b is
    // visible.
    mManager->mLastMouseX = 20;
    mManager->mLastMouseY = 45;  // over b
    mMenu->mObjects[0]->mFocusedChild = mMenu->mObjects[1];
    mMenu->Update();
    EXPECT_EQ(mLog, (std::vector<std::string>{"root update 1", "root move 20,45", "a update 1", "a move 20,45",
                                              "c update 1", "c move 20,45", "b update 1", "b move 20,45"}));
    EXPECT_EQ(LytFocusedChild(mMenu->mObjects), mMenu->mObjects[3]);

    // Another widget has the keyboard (as an open dialog would): updates
    // only, hover states stay as they are.
    testsupport::EventWidget other("other");
    mManager->AddWidget(&other);
    mManager->SetFocus(&other);
    mLog.clear();
    mMenu->mObjects[0]->mFocusedChild = mMenu->mObjects[1];
    mMenu->Update();
    EXPECT_EQ(mLog, (std::vector<std::string>{"root update 2", "a update 2", "c update 2", "b update 2"}));
    EXPECT_EQ(LytFocusedChild(mMenu->mObjects), mMenu->mObjects[1]);
    // The widget is a local variable and must leave the tree before it goes out of scope.
    mManager->RemoveWidget(&other);
}

TEST_F(BaseMenuTest, AStillMenuRedrawsEverySecondUpdateAndEveryUpdateWhileAFadeRuns)
{
    AddMenu();
    std::vector<bool> dirty;
    for (int i = 0; i < 4; ++i) {
        mMenu->mDirty = false;
        mMenu->Update();
        dirty.push_back(mMenu->mDirty);
    }
    // The even counts mark the menu for drawing, the odd ones leave it alone.
    EXPECT_EQ(dirty, (std::vector<bool>{false, true, false, true}));  // counts 1 to 4
    Zest::SetScreenFadeDoneTest([] { return false; });
    mMenu->mDirty = false;
    mMenu->Update();  // count 5
    // Count 5 is odd and would leave a still menu unmarked, so the mark here comes from the fade
    // that is not done.
    EXPECT_TRUE(mMenu->mDirty);
}

TEST_F(BaseMenuTest, AMenuWithoutItemDrawsNothingAndHandsPressesOn)
{
    auto* menu = new LogMenu(&mLog);
    // The member is set so that TearDown takes this menu out of the tree and deletes it.
    mMenu = menu;
    mManager->AddWidget(menu);
    EXPECT_TRUE(menu->mObjects.empty());
    testsupport::RecordingImage dest(64, 64);
    Zest::Graphics g(&dest);
    menu->Draw(&g);
    EXPECT_TRUE(dest.mCalls.empty());
    menu->MouseDown(3, 4, 1);
    menu->MouseUp(3, 4, 1);
    menu->MouseWheel(1);
    // With no objects there is no focused child, so presses and releases go to the menu itself and
    // the wheel turn is dropped.
    EXPECT_EQ(mLog, (std::vector<std::string>{"menu down 3,4 c1", "menu up 3,4 c1"}));
}

// --- dialogs ----------------------------------------------------------------

TEST_F(BaseMenuTest, ShowingADialogCoversTheWindowTakesTheKeyboardAndFadesIn)
{
    AddMenu();
    auto* dialog = new LogDialog(Zest::DIALOG_GAME, mMenu, &mLog);
    // The objects go in before Show, since showing adds the dialog to the tree and picks the
    // focused child checked below.
    Fill(dialog->mObjects);
    EXPECT_FALSE(dialog->mClip);
    dialog->Show();
    EXPECT_EQ(mApp->FindDialog(107), dialog);
    EXPECT_TRUE(mManager->HasWidget(dialog));
    EXPECT_EQ(mManager->mFocusWidget, dialog);
    EXPECT_EQ(dialog->mWidth, mApp->mWidth);
    EXPECT_EQ(dialog->mHeight, mApp->mHeight);
    EXPECT_EQ(dialog->mObjects[0]->mFocusedChild, dialog->mObjects[3]);
    // A direction of -1 is the fade in, 1 the fade out and 0 a dialog at rest.
    EXPECT_EQ(dialog->mFade.direction, -1);
    EXPECT_EQ(dialog->mFade.alpha, 0);

    // The frame's own buttons never join the tree.
    EXPECT_FALSE(dialog->HasWidget(dialog->mYesButton));
    EXPECT_FALSE(dialog->HasWidget(dialog->mNoButton));

    testsupport::RecordingImage dest(640, 480);
    Zest::Graphics g(&dest);
    std::vector<int> shades;
    std::vector<int> alphas;
    mLog.clear();
    // Alpha and shade both grow by 5 an update. The shade stops at 100 after 20 updates, while
    // alpha goes on to 51 * 5 = 255, where the fade ends; the picked updates are the ones around
    // these two limits.
    for (int i = 1; i <= 51; ++i) {
        dialog->Update();
        if (i == 1 || i == 20 || i == 50 || i == 51) {
            shades.push_back(dialog->mFade.shade);
            alphas.push_back(dialog->mFade.alpha);
        }
    }
    EXPECT_EQ(shades, (std::vector<int>{5, 100, 100, 100}));
    EXPECT_EQ(alphas, (std::vector<int>{5, 100, 250, 255}));
    EXPECT_EQ(dialog->mFade.direction, 0);
    // Objects get the count before the update's increment, and no mouse.
    EXPECT_EQ(mLog.front(), "root update 0");
    EXPECT_EQ(mLog.back(), "b update 50");
    // Four lines an update, one per object. A mouse move passed on during an update would raise
    // the number.
    EXPECT_EQ(mLog.size(), 4u * 51u);

    // Still: the backdrop at full shade, then the objects as they are.
    dialog->Draw(&g);
    // The shade of 100 is 64 in hexadecimal and is the alpha of a black fill. The log objects draw
    // nothing, so the fill is the only call.
    EXPECT_EQ(dest.mCalls, (std::vector<std::string>{"FillRect 0,0,640,480 64000000 m0"}));
}

TEST_F(BaseMenuTest, ADialogSendsTheFirstOfTwoQuickClicksAsItsOnlyCommand)
{
    AddMenu();
    auto* dialog = new LogDialog(Zest::DIALOG_EXIT, mMenu, &mLog);
    Fill(dialog->mObjects);
    dialog->Show();
    // Runs the fade in to its end, so the clicks meet a dialog at rest.
    for (int i = 0; i < 51; ++i)
        dialog->Update();

    // Presses and releases reach only the focused child, and what it says
    // back changes nothing.
    mLog.clear();
    mManager->MouseMove(10, 5);  // over a
    mManager->MouseDown(10, 5, 1);
    mManager->MouseUp(10, 5, 1);
    mManager->MouseMove(10, 45);  // over b
    mManager->MouseDown(10, 45, 1);
    mManager->MouseUp(10, 45, 1);
    mManager->MouseWheel(3);
    EXPECT_EQ(Buttons(mLog), (std::vector<std::string>{"a down 10,5 c1", "a up 10,5 c1", "b down 10,45 c1",
                                                 "b up 10,45 c1", "b wheel 0,0 3"}));
    // The click on b arrived, as the log shows, but the command noted at the first click stays.
    EXPECT_EQ(dialog->mPendingCommand, "a");
    EXPECT_EQ(dialog->mFade.direction, 1);
    EXPECT_EQ(dialog->mFade.alpha, 255);
    EXPECT_EQ(dialog->mFade.shade, 100);

    auto commands = [&] {
        std::vector<std::string> sent;
        for (const std::string& line : mLog) {
            if (line.rfind("command ", 0) == 0)
                sent.push_back(line);
        }
        return sent;
    };
    // After 50 of 51 updates alpha is 255 - 250 = 5 and the command is still held back. It goes
    // out with the update that brings alpha to 0.
    for (int i = 0; i < 50; ++i)
        dialog->Update();
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(dialog->mFade.alpha, 5);
    EXPECT_EQ(dialog->mFade.shade, 0);
    dialog->Update();
    EXPECT_EQ(commands(), (std::vector<std::string>{"command a"}));
    // Closed: out of the list and the tree, the keyboard back with its owner.
    EXPECT_EQ(mApp->FindDialog(100), nullptr);
    EXPECT_FALSE(mManager->HasWidget(dialog));
    EXPECT_EQ(mManager->mFocusWidget, mMenu);

    // One fade-out per life: a later click starts nothing.
    dialog->OnClick("b");
    EXPECT_EQ(dialog->mFade.direction, 0);
    EXPECT_EQ(dialog->mPendingCommand, "a");
    mApp->ProcessDeferredDeletes();
}

TEST_F(BaseMenuTest, TheFadeOutDrawsTheObjectsAtItsAlphaOverItsShade)
{
    auto* dialog = new LogDialog(Zest::DIALOG_CREDITS, nullptr, &mLog);
    dialog->Show();
    // The click comes before the fade in has run at all; the fade out nevertheless starts from
    // full alpha 255 and full shade 100.
    dialog->OnClick("btnClose");
    for (int i = 0; i < 10; ++i)
        dialog->Update();
    testsupport::RecordingImage dest(640, 480);
    testsupport::SizedImage picture(2, 2);
    auto* sprite = new sSprite();
    sprite->mType = 3;
    ApplyLytProperties(sprite);
    sprite->mImage = &picture;
    sprite->mWidth = sprite->mHeight = 2;
    dialog->mObjects.push_back(sprite);
    Zest::Graphics g(&dest);
    dialog->Draw(&g);
    // Ten updates take 50 from both: the shade falls to 50, hexadecimal 32, and alpha to 205,
    // hexadecimal cd. The backdrop is filled first and the picture goes on top.
    EXPECT_EQ(dest.mCalls, (std::vector<std::string>{"FillRect 0,0,640,480 32000000 m0",
                                                     "StretchBlt 0,0,2,2 src 0,0,2,2 clip 0,0,640,480 cdffffff m0"}));
    // The picture is a local variable and the dialog outlives it until TearDown, so the sprite
    // must let go of it here.
    sprite->mImage = nullptr;
}

TEST_F(BaseMenuTest, ClosingGivesTheKeyboardBackOnlyToAnOwnerStillInTheTree)
{
    AddMenu();
    auto* dialog = new LogDialog(Zest::DIALOG_OPTIONS, mMenu, &mLog);
    dialog->Show();
    EXPECT_EQ(mManager->mFocusWidget, dialog);
    // Close works at once and without a fade; the focus is back before the dialog itself is
    // deleted.
    dialog->Close();
    EXPECT_EQ(mManager->mFocusWidget, mMenu);
    mApp->ProcessDeferredDeletes();

    // The owner went (a screen switch during the fade-out): nothing touches
    // it.
    auto* owner = new testsupport::EventWidget("owner");
    mManager->AddWidget(owner);
    auto* orphan = new LogDialog(Zest::DIALOG_GAME, owner, &mLog);
    orphan->Show();
    mManager->RemoveWidget(owner);
    // The dialog still holds the address of the deleted owner. Close may compare that address with
    // the widgets in the tree but must not read through it.
    delete owner;
    orphan->Close();
    EXPECT_NE(mManager->mFocusWidget, static_cast<Zest::Widget*>(orphan));
    mApp->ProcessDeferredDeletes();

    // Without an owner the focus stays where the manager leaves it.
    auto* alone = new LogDialog(Zest::DIALOG_CREDITS, nullptr, &mLog);
    // The menu has the keyboard before the dialog takes it, so the check that follows looks at a
    // focus that really changed.
    mManager->SetFocus(mMenu);
    alone->Show();
    alone->Close();
    EXPECT_NE(mManager->mFocusWidget, static_cast<Zest::Widget*>(alone));
}

TEST_F(BaseMenuTest, ASecondDialogWithTheSameIdReplacesTheFirst)
{
    int deaths = 0;
    auto* first = new LogDialog(Zest::DIALOG_SCORE, nullptr, &mLog, &deaths);
    first->Show();
    auto* other = new LogDialog(Zest::DIALOG_NAME, nullptr, &mLog, &deaths);
    other->Show();
    auto* second = new LogDialog(Zest::DIALOG_SCORE, nullptr, &mLog, &deaths);
    // Showing the second dialog closes the first, which has the same id, while the one under
    // another id stays.
    second->Show();
    EXPECT_EQ(mApp->FindDialog(102), second);
    EXPECT_EQ(mApp->FindDialog(103), other);
    EXPECT_FALSE(mManager->HasWidget(first));
    EXPECT_TRUE(mManager->HasWidget(second));
    EXPECT_EQ(mManager->mFocusWidget, second);
    // Replacing only takes the first dialog out; it is destroyed here, and the count shows that it
    // was the only one.
    mApp->ProcessDeferredDeletes();
    EXPECT_EQ(deaths, 1);
    mApp->CloseDialog(102);
    mApp->CloseDialog(103);
    mApp->ProcessDeferredDeletes();
    // The two that were left bring the count to three, so each dialog was destroyed exactly once.
    EXPECT_EQ(deaths, 3);
}

TEST_F(BaseMenuTest, KeysReachEveryObjectOfADialog)
{
    auto* dialog = new LogDialog(Zest::DIALOG_KEY_CHANGE, nullptr, &mLog);
    Fill(dialog->mObjects);
    dialog->Show();
    mLog.clear();
    // The manager sends the key to the dialog because Show gave it the keyboard, and the dialog
    // passes it round its list in index order as a menu does.
    mManager->KeyDown(38);
    EXPECT_EQ(mLog, (std::vector<std::string>{"root keydown 38", "a keydown 38", "c keydown 38", "b keydown 38"}));
}

} // namespace
