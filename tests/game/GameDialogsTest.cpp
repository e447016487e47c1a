// The quit question, the in-game menu, the high-score table and its
// clearing, the level purchase question, and dialogs built from items that
// lack the objects they look for.
#include "game/dialogs/GameDialogs.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/dialogs/MapPurchase.h"
#include "game/dialogs/OptionsDialogs.h"
#include "game/screens/GameApp.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/Text.h"
#include "tests/game/DialogKit.h"

namespace {

using Zest::CDialogBuyLevel;
using Zest::CDialogClearScore;
using Zest::CDialogGameMenu;
using Zest::CDialogHighscore;

// Takes the place of the map that asked for the purchase. Each call leaves one word, so a test
// sees which answer arrived, how many times, and, from an empty list, that none has arrived yet.
class RecordingMap : public Zest::MapPurchase {
public:
    void BuyPendingPoint() override { mCalls.push_back("buy"); }
    void DropPendingPoint() override { mCalls.push_back("drop"); }
    std::vector<std::string> mCalls;
};

// Each test opens dialogs built from a shared layout, clicks their buttons and runs the fades by
// hand. The pause flag, the music tracks and the score table are globals, so a test sets the
// values it relies on before it opens a dialog.
class GameDialogsTest : public dialogkit::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        mLayout = dialogkit::DialogLayout();
        // The layout must be written before a dialog is built, as the dialogs find their objects
        // in it. A test that needs other items changes a copy and writes that over this one.
        WriteLayout(mLayout);
    }
    void TearDown() override
    {
        // The pause flag outlives the dialogs. A test that ends with the in-game menu still open
        // would otherwise hand a paused game to the next one.
        Zest::gGamePaused = 0;
        if (mOwner != nullptr) {
            // The manager was given a bare pointer, so the widget leaves the tree before it is
            // destroyed, and both happen before the base class takes down what it set up.
            mManager->RemoveWidget(mOwner.get());
            mOwner.reset();
        }
        DialogTest::TearDown();
    }

    // Ten entries, best first: "P1" with 10,000 down to "P10" with 1,000.
    static void FillTable()
    {
        for (int i = 0; i < 10; ++i) {
            std::snprintf(gHighScores[i].name, sizeof gHighScores[i].name, "P%d", i + 1);
            // Index 0 gives 1000 * 10 = 10,000 and index 9 gives 1000 * 1 = 1,000, so the table is
            // already in descending order.
            gHighScores[i].score = static_cast<uint32_t>(1000 * (10 - i));
        }
    }

    // The texts of the rows, row by row: number, name, score.
    static std::vector<std::string> Rows(const CDialogHighscore* scores)
    {
        std::vector<std::string> rows;
        // The one count indexes all three columns, so this is only for a dialog whose item has the
        // number, name and score templates. With a template absent its column is empty and the
        // index would run past the end.
        for (int32_t r = 0; r < scores->mRows; ++r)
            rows.push_back(scores->mNumTexts[r]->mText + " " + scores->mNameTexts[r]->mText + " " +
                           scores->mScoreTexts[r]->mText);
        return rows;
    }

    CDialogHighscore* OpenScores(int32_t place = 0)
    {
        return Open(new CDialogHighscore(place));
    }

    // A widget in the tree with the keyboard, as the screen that opens a
    // dialog.
    Zest::Widget* Owner()
    {
        // Holds one widget at a time. A second call destroys the first, so a test that calls this
        // in a loop must take the old widget out of the manager before the next round.
        mOwner = std::make_unique<testsupport::EventWidget>("screen");
        mManager->AddWidget(mOwner.get());
        mManager->SetFocus(mOwner.get());
        return mOwner.get();
    }

    lyttools::Layout mLayout;
    std::unique_ptr<testsupport::EventWidget> mOwner;
};

// --- high scores -------------------------------------------------------------

TEST_F(GameDialogsTest, TheRowsFollowTheItemsNumberOfScoresWithinZeroToTen)
{
    FillTable();
    struct Case {
        const char* numScores;  // null: no property
        int32_t rows;
    };
    // An absent or empty property means the full ten rows, "12" is held to ten, and anything below
    // zero gives none. The last case is the lowest 32-bit integer, which has no positive
    // counterpart.
    for (const Case& c : {Case{nullptr, 10}, Case{"", 10}, Case{"12", 10}, Case{"10", 10}, Case{"5", 5},
                          Case{"1", 1}, Case{"0", 0}, Case{"-3", 0}, Case{"-2147483648", 0}}) {
        SCOPED_TRACE(c.numScores != nullptr ? c.numScores : "absent");
        // A fresh copy for each case, so that the properties do not pile up from one case to the
        // next.
        lyttools::Layout layout = mLayout;
        if (c.numScores != nullptr)
            dialogkit::Item(layout, "dlgScore").properties.push_back({"_iNumScores", c.numScores});
        WriteLayout(layout);
        CDialogHighscore* scores = OpenScores();
        EXPECT_EQ(scores->mRows, c.rows);
        // These sizes are asserted, not just expected, because Rows() below indexes the columns by
        // the row count.
        ASSERT_EQ(scores->mNumTexts.size(), static_cast<size_t>(c.rows));
        ASSERT_EQ(scores->mNameTexts.size(), static_cast<size_t>(c.rows));
        ASSERT_EQ(scores->mScoreTexts.size(), static_cast<size_t>(c.rows));
        std::vector<std::string> expected;
        for (int r = 0; r < c.rows; ++r) {
            char score[32];
            FormatThousands(1000 * (10 - r), score);
            // For r = 2 this is "3. P3 8,000": the shown number is one more than the index, and
            // 1000 * (10 - 2) is the score.
            expected.push_back(std::to_string(r + 1) + ". P" + std::to_string(r + 1) + " " + score);
        }
        EXPECT_EQ(Rows(scores), expected);
        if (c.rows >= 3) {
            EXPECT_EQ(Rows(scores)[0], "1. P1 10,000");
            // Gap 4 and the number template's height 20.
            EXPECT_EQ(scores->mNumTexts[2]->mY, 50 + 2 * 24);
            // The score column moves down by the same step as the numbers: the third row is at 50
            // + 48 = 98.
            EXPECT_EQ(scores->mScoreTexts[2]->mY, 50 + 2 * 24);
            EXPECT_EQ(scores->mNameTexts[2]->mX, 60);
            EXPECT_EQ(scores->mNameTexts[2]->mFont, &mFont);
            EXPECT_TRUE(scores->mNameTexts[2]->mVisible);
        }
        // The templates themselves are hidden.
        EXPECT_FALSE(scores->mNumTemplate->mVisible);
        EXPECT_FALSE(scores->mNameTemplate->mVisible);
        EXPECT_FALSE(scores->mScoreTemplate->mVisible);
        // The dialog is closed and its deletion carried out here, so the next case opens its own
        // under the same id with none left over.
        scores->Close();
        mApp->ProcessDeferredDeletes();
    }
}

TEST_F(GameDialogsTest, AnEmptyTableShowsTheNumbersTheTemplatesNameAndDashes)
{
    gHighScores[3] = HighScoreEntry{};
    CDialogHighscore* scores = OpenScores();
    std::vector<std::string> expected;
    // All ten rows are still there for an empty table; only the name and the score are replaced by
    // placeholders.
    for (int r = 1; r <= 10; ++r)
        expected.push_back(std::to_string(r) + ". nobody -");
    EXPECT_EQ(Rows(scores), expected);

    // An entry with a name but no score counts as empty.
    std::strcpy(gHighScores[0].name, "Ghost");
    // Refills the texts that already exist from the table, so a change in the table shows without
    // opening the dialog again.
    scores->FillRows();
    EXPECT_EQ(Rows(scores)[0], "1. nobody -");
}

TEST_F(GameDialogsTest, ScoresAreShownAsTheUnsignedNumbersTheTableHolds)
{
    // From 2147483648 on the values no longer fit a signed 32-bit integer. Read as signed,
    // 2296460058 would show as -1,998,507,238 and 4294967295 as -1.
    const struct {
        uint32_t score;
        const char* shown;
    } cases[] = {
        {1, "1"}, {999, "999"}, {1000, "1,000"}, {2147483647u, "2,147,483,647"},
        {2147483648u, "2,147,483,648"}, {2296460058u, "2,296,460,058"}, {4294967295u, "4,294,967,295"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::snprintf(gHighScores[i].name, sizeof gHighScores[i].name, "P%d", int(i) + 1);
        gHighScores[i].score = cases[i].score;
    }
    CDialogHighscore* scores = OpenScores();
    const std::vector<std::string> rows = Rows(scores);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(rows[i], std::to_string(i + 1) + ". P" + std::to_string(i + 1) + " " + cases[i].shown);
}

TEST_F(GameDialogsTest, HighlightedRowsAreDrawnFullTheOthersHalfFollowingTheFade)
{
    FillTable();
    testsupport::RecordingImage dest(800, 600);
    Zest::Graphics g(&dest);
    // The alphas of row 1 and row 3, each as name, score and number.
    auto alphas = [&](CDialogHighscore* scores) {
        // Cleared on entry and not on exit, so after a call the log still holds the whole frame
        // for the caller to count.
        mFont.mLog.clear();
        scores->Draw(&g);
        std::vector<std::string> seen;
        for (const std::string& line : mFont.mLog) {
            // The space at the end of each prefix keeps the tenth row out: "P1 " does not match
            // "P10 ", and "1. " does not match "10. ".
            if (line.rfind("P1 ", 0) == 0 || line.rfind("10,000 ", 0) == 0 || line.rfind("1. ", 0) == 0 ||
                line.rfind("P3 ", 0) == 0 || line.rfind("8,000 ", 0) == 0 || line.rfind("3. ", 0) == 0)
                seen.push_back(line);
        }
        return seen;
    };

    // From the main menu every row is highlighted.
    CDialogHighscore* scores = OpenScores();
    // The first row's texts lie at 50 and are logged at y59, the third row's at 98 and logged at
    // y107. Within a row the name is drawn first, then the score, then the number.
    EXPECT_EQ(alphas(scores), (std::vector<std::string>{"P1 y59 a255", "10,000 y59 a255", "1. y59 a255",
                                                        "P3 y107 a255", "8,000 y107 a255", "3. y107 a255"}));
    // Ten rows of three texts each.
    EXPECT_EQ(mFont.mLog.size(), 30u);

    // From the win screen only the new entry's row.
    scores->mFromWinScreen = true;
    // The place counts from 1, so 3 picks the row at index 2. The 0 used further down matches no
    // row and leaves all of them at half.
    scores->mPlace = 3;
    EXPECT_EQ(alphas(scores), (std::vector<std::string>{"P1 y59 a128", "10,000 y59 a128", "1. y59 a128",
                                                        "P3 y107 a255", "8,000 y107 a255", "3. y107 a255"}));
    scores->mPlace = 0;
    EXPECT_EQ(alphas(scores), (std::vector<std::string>{"P1 y59 a128", "10,000 y59 a128", "1. y59 a128",
                                                        "P3 y107 a128", "8,000 y107 a128", "3. y107 a128"}));
    // The first dialog has finished its fade-in, so the partial fade needs a new one. The old one
    // goes first, as both use the same id.
    scores->Close();
    mApp->ProcessDeferredDeletes();

    // While fading in: the fade's alpha, and 128/255 of it for the others.
    scores = new CDialogHighscore("dlgScore", Zest::DIALOG_SCORE, 3);
    scores->mFromWinScreen = true;
    scores->Show();
    // The dialog is shown and stepped by hand to stop in the middle of the fade. Twenty updates
    // reach 100, five for each, and the dimmed rows get 100 * 128 / 255 = 50.
    for (int i = 0; i < 20; ++i)
        scores->Update();
    ASSERT_EQ(scores->mFade.alpha, 100);
    EXPECT_EQ(alphas(scores), (std::vector<std::string>{"P1 y59 a50", "10,000 y59 a50", "1. y59 a50",
                                                        "P3 y107 a100", "8,000 y107 a100", "3. y107 a100"}));
}

TEST_F(GameDialogsTest, OkAndOtherButtonsOfTheScoreTable)
{
    // A theme is playing; "btnOk" asks for the menu music and closes.
    Zest::gPreviousMusicTrack = 1;
    Zest::gMusicTrack = 2;
    CDialogHighscore* scores = OpenScores();
    // A button the table does not know leaves no pending command, so the dialog stays open for the
    // click that follows.
    scores->OnClick("btnOther");
    EXPECT_TRUE(scores->mPendingCommand.empty());
    Click(scores, "btnOk");
    // The music changes at the click itself, while the close waits for the fade-out run below.
    EXPECT_EQ(Zest::gMusicTrack, 0);
    EXPECT_EQ(scores->mPendingCommand, "btnOk");
    RunFade(scores);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_SCORE), nullptr);
}

TEST_F(GameDialogsTest, ClearingEmptiesTheShownTableInMemoryOnly)
{
    FillTable();
    // The file on disk stays as it is until the next new score.
    const std::vector<uint8_t> onDisk(240, 7);
    // The bytes need not be a valid table. They only have to be recognisable, so that a write by
    // the clearing would show in the comparison at the end.
    ASSERT_TRUE(fixtures::WriteGameFile("highscore.dat", onDisk));

    CDialogHighscore* scores = OpenScores();
    Click(scores, "btnClear");
    auto* clear = dynamic_cast<CDialogClearScore*>(mApp->FindDialog(Zest::DIALOG_CLEAR_SCORE));
    ASSERT_NE(clear, nullptr);
    // The question keeps the table that opened it, through which the rows are refilled and the
    // keyboard returns after an answer.
    EXPECT_EQ(clear->mOwner, scores);
    EXPECT_TRUE(scores->mPendingCommand.empty());
    RunFade(clear);

    // "btnNo" leaves the table.
    Click(clear, "btnNo");
    // The answer takes effect when the fade-out ends, so the table is looked at only after this.
    RunFade(clear);
    EXPECT_EQ(gHighScores[0].score, 10000u);
    EXPECT_EQ(Rows(scores)[0], "1. P1 10,000");
    EXPECT_EQ(mManager->mFocusWidget, scores);
    // Gets rid of the answered question before a second one is opened under the same id.
    mApp->ProcessDeferredDeletes();

    Click(scores, "btnClear");
    clear = dynamic_cast<CDialogClearScore*>(mApp->FindDialog(Zest::DIALOG_CLEAR_SCORE));
    ASSERT_NE(clear, nullptr);
    RunFade(clear);
    Click(clear, "btnYes");
    RunFade(clear);
    for (const HighScoreEntry& entry : gHighScores) {
        EXPECT_EQ(entry.score, 0u);
        EXPECT_STREQ(entry.name, "");
    }
    // The test does not call FillRows() here: the "btnYes" answer has refreshed the open table
    // itself.
    EXPECT_EQ(Rows(scores)[0], "1. nobody -");
    EXPECT_EQ(Rows(scores)[9], "10. nobody -");
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_CLEAR_SCORE), nullptr);
    EXPECT_EQ(mManager->mFocusWidget, scores);

    std::vector<uint8_t> after;
    ASSERT_TRUE(plat::ReadWholeFile("highscore.dat", after));
    EXPECT_EQ(after, onDisk);
}

// --- in-game menu ------------------------------------------------------------

TEST_F(GameDialogsTest, TheInGameMenuPausesForItsLifeAndTakesRestartWithoutActing)
{
    Zest::Widget* owner = Owner();
    // Starts unpaused, so the 1 seen after opening can only come from the menu.
    Zest::gGamePaused = 0;
    auto* menu = Open(new CDialogGameMenu(owner, Zest::SLOT_GAME));
    EXPECT_EQ(Zest::gGamePaused, 1);
    EXPECT_EQ(menu->mFromSlot, Zest::SLOT_GAME);

    Click(menu, "btnRestart");
    EXPECT_TRUE(menu->mPendingCommand.empty());
    // With no command pending there is no fade-out to run, and the same menu is still found
    // afterwards.
    RunFade(menu);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_GAME), menu);
    EXPECT_EQ(Zest::gGamePaused, 1);

    // The options open on top while the game stays paused.
    Click(menu, "btnOptions");
    auto* options = dynamic_cast<Zest::CDialogOptions*>(mApp->FindDialog(Zest::DIALOG_OPTIONS));
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(menu->mPendingCommand.empty());
    RunFade(options);
    Click(options, "btnOk");
    RunFade(options);
    EXPECT_EQ(Zest::gGamePaused, 1);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_GAME), menu);

    // Any other button resumes: the pause ends as the dialog closes, and the
    // keyboard goes back to the screen.
    Click(menu, "btnResume");
    // The click alone does not resume the game. It stays paused through the fade-out, so play does
    // not go on under a dialog that is still visible.
    EXPECT_EQ(Zest::gGamePaused, 1);
    RunFade(menu);
    EXPECT_EQ(Zest::gGamePaused, 0);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_GAME), nullptr);
    EXPECT_EQ(mManager->mFocusWidget, owner);
}

TEST_F(GameDialogsTest, TheInGameMenusMenuButtonAsksForTheMenuMusicOnce)
{
    Zest::Widget* owner = Owner();
    Zest::gPreviousMusicTrack = 0;
    Zest::gMusicTrack = 3;
    auto* menu = Open(new CDialogGameMenu(owner, Zest::SLOT_GAME));
    Click(menu, "btnMenu");
    EXPECT_EQ(Zest::gMusicTrack, 0);
    // The track that was playing moves into the previous one as the menu music is requested, so
    // the earlier 0 is overwritten by 3.
    EXPECT_EQ(Zest::gPreviousMusicTrack, 3);
    EXPECT_EQ(menu->mPendingCommand, "btnMenu");
    // A second click during the fade-out changes nothing.
    Zest::gMusicTrack = 4;
    // Track 4 serves as a marker: had the second click asked for the menu music again, it would be
    // back at 0.
    Click(menu, "btnMenu");
    EXPECT_EQ(Zest::gMusicTrack, 4);
    RunFade(menu);
    EXPECT_EQ(Zest::gGamePaused, 0);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_GAME), nullptr);
}

// --- quit --------------------------------------------------------------------

TEST_F(GameDialogsTest, NoInTheQuitDialogOnlyClosesIt)
{
    auto* exit = Open(new Zest::CDialogExit());
    Click(exit, "btnNo");
    RunFade(exit);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_EXIT), nullptr);
    EXPECT_FALSE(mApp->mShutdown.load());
}

// --- buying a level ----------------------------------------------------------

TEST_F(GameDialogsTest, TheBuyLevelTextPutsThePriceBetweenItsTwoTexts)
{
    RecordingMap map;
    // Built but not shown, so the test still owns it and deletes it directly. The text is already
    // complete after construction.
    auto* buy = new CDialogBuyLevel("dlgBuyLevel", Zest::DIALOG_BUY_LEVEL, nullptr, &map, 4);
    EXPECT_EQ(Find<sText>(buy, "txtDlg")->mText, "Buy this level for 4 stars?");
    delete buy;
    EXPECT_EQ(Zest::BuyLevelText(-12), "Buy this level for -12 stars?");

    // A text longer than 255 characters is cut there.
    lyttools::Layout layout = mLayout;
    // In each entry the first value is the text's name and the second is what it says.
    for (auto& entry : layout.texts) {
        if (entry[0].value == "txtBuyLevelMsg0")
            entry[1].value = std::string(250, 'x');
    }
    WriteLayout(layout);
    // 250 letters, a space and four digits make 255, so the cut falls inside the price and drops
    // the 5 along with the whole second text.
    EXPECT_EQ(Zest::BuyLevelText(12345), std::string(250, 'x') + " 1234");
}

TEST_F(GameDialogsTest, TheBuyLevelAnswersReachTheMap)
{
    struct Case {
        const char* button;
        std::vector<std::string> calls;
    };
    for (const Case& c : {Case{"btnYes", {"buy"}}, Case{"btnNo", {"drop"}}}) {
        RecordingMap map;
        Zest::Widget* owner = Owner();
        auto* buy = Open(new CDialogBuyLevel(owner, &map, 4));
        Click(buy, c.button);
        // The map hears nothing at the click. The answer is passed on once the dialog has faded
        // out.
        EXPECT_TRUE(map.mCalls.empty());
        RunFade(buy);
        EXPECT_EQ(map.mCalls, c.calls);
        EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_BUY_LEVEL), nullptr);
        EXPECT_EQ(mManager->mFocusWidget, owner);
        // The deletion runs while the round's map still exists, since the dialog holds a pointer
        // to it. The owner is then removed by hand, because the next Owner() call would destroy it
        // while the manager still lists it.
        mApp->ProcessDeferredDeletes();
        mManager->RemoveWidget(owner);
        mOwner.reset();
    }
    // Any other command only closes.
    RecordingMap map;
    auto* buy = Open(new CDialogBuyLevel("dlgBuyLevel", Zest::DIALOG_BUY_LEVEL, nullptr, &map, 4));
    // Calls the command directly, without a click or a fade, so the dialog is gone from the lookup
    // right away.
    buy->OnCommand("btnClose");
    EXPECT_TRUE(map.mCalls.empty());
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_BUY_LEVEL), nullptr);
}

// --- plain notices -----------------------------------------------------------

TEST_F(GameDialogsTest, ThePlainNoticesCloseOnAnyButton)
{
    lyttools::Layout layout = mLayout;
    for (const char* item : {"dlgNotStar", "dlgShopTutorial"})
        layout.items.push_back({item, dialogkit::Dialog(item, {dialogkit::Button("btnOk", 300, 400)})});
    WriteLayout(layout);
    struct Case {
        const char* item;
        int32_t id;
    };
    // These notices have no class of their own. The base dialog with an item name and an id is
    // enough, and its default handling closes on a button it has no special meaning for.
    for (const Case& c : {Case{"dlgNotStar", Zest::DIALOG_NOT_STAR}, Case{"dlgCredits", Zest::DIALOG_CREDITS},
                          Case{"dlgShopTutorial", Zest::DIALOG_SHOP_TUTORIAL}}) {
        SCOPED_TRACE(c.item);
        auto* notice = Open(new Zest::CBaseDialog(c.item, c.id, nullptr));
        EXPECT_EQ(mApp->FindDialog(c.id), notice);
        Click(notice, "btnOk");
        RunFade(notice);
        EXPECT_EQ(mApp->FindDialog(c.id), nullptr);
        mApp->ProcessDeferredDeletes();
    }
}

// --- items without their objects ---------------------------------------------

TEST_F(GameDialogsTest, DialogsWhoseItemLacksTheirObjectsSkipThem)
{
    // The options and controls dialogs store their settings in the current profile, so there has
    // to be one before they are used.
    ASSERT_TRUE(AddProfile("Tom"));
    testsupport::RecordingImage dest(800, 600);
    Zest::Graphics g(&dest);
    RecordingMap map;

    auto* options = Open(new Zest::CDialogOptions("dlgEmpty", Zest::DIALOG_OPTIONS));
    EXPECT_EQ(options->mSoundBar, nullptr);
    EXPECT_EQ(options->mMusicBar, nullptr);
    // A bar's change is applied to the setting even though the dialog has no bar to show it. Both
    // 0.5 and 0.25 are exact in binary, so they can be compared for equality.
    options->OnBarChanged("barSound", 0.5f);
    options->OnBarChanged("barMusic", 0.25f);
    EXPECT_EQ(gCurrentProfile->soundVolume, 0.5f);
    EXPECT_EQ(mApp->GetMusicVolume(), 0.25);
    options->Draw(&g);

    auto* controls = Open(new Zest::CDialogControls("dlgEmpty", Zest::DIALOG_CONTROLS));
    for (sObjButton* button : controls->mKeyButtons)
        EXPECT_EQ(button, nullptr);
    controls->SetKey(4, 81);
    EXPECT_EQ(gCurrentProfile->keys[4], 81u);

    auto* change = Open(new Zest::CDialogKeyChange("dlgEmpty", controls, 32, 4));
    // The released key is only remembered here. "btnYes" then stores it through the controls
    // dialog, where 65 replaces the 81 set above.
    change->KeyUp(65);
    EXPECT_EQ(change->mKeyCode, 65u);
    change->OnClick("btnYes");
    EXPECT_EQ(gCurrentProfile->keys[4], 65u);
    change->Draw(&g);

    // A positive row count with no templates and a negative one must both leave every column
    // empty, and neither filling nor drawing may reach for a row.
    for (const char* numScores : {"3", "-1"}) {
        lyttools::Layout layout = mLayout;
        dialogkit::Item(layout, "dlgEmpty").properties.push_back({"_iNumScores", numScores});
        WriteLayout(layout);
        auto* scores = Open(new CDialogHighscore("dlgEmpty", Zest::DIALOG_SCORE, 1));
        EXPECT_EQ(scores->mNumTemplate, nullptr);
        EXPECT_TRUE(scores->mNumTexts.empty() && scores->mNameTexts.empty() && scores->mScoreTexts.empty());
        // Sends the drawing through the highlighting of a single row as well, with a place of 1
        // but no rows to match it.
        scores->mFromWinScreen = true;
        scores->FillRows();
        mFont.mLog.clear();
        scores->Draw(&g);
        EXPECT_TRUE(mFont.mLog.empty());
    }

    // Only some templates: the others' columns stay empty.
    lyttools::Layout layout = mLayout;
    dialogkit::Item(layout, "dlgEmpty").children.push_back(dialogkit::Text("txtScore", 300, 50, 20));
    WriteLayout(layout);
    auto* scores = Open(new CDialogHighscore("dlgEmpty", Zest::DIALOG_SCORE, 1));
    // The row step comes from the number template, which this item lacks, so it stays 0 and the
    // ten scores all lie at the same height.
    EXPECT_EQ(scores->mRowStep, 0);
    EXPECT_EQ(scores->mScoreTexts.size(), 10u);
    EXPECT_TRUE(scores->mNameTexts.empty());
    mFont.mLog.clear();
    scores->Draw(&g);
    // One column of ten rows: only the scores are drawn.
    EXPECT_EQ(mFont.mLog.size(), 10u);

    auto* buy = Open(new CDialogBuyLevel("dlgEmpty", Zest::DIALOG_BUY_LEVEL, nullptr, &map, 4));
    // The item has no text object for the price, so building and drawing the dialog without a
    // crash is the whole check.
    buy->Draw(&g);
    (void)buy;
}

} // namespace
