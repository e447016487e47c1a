/*
 * Adds the button actions of the single dialogs to the fading and closing of CBaseDialog. What
 * stands in OnClick happens at the click, while the fade-out is only starting; what stands in
 * OnCommand happens once it has ended, just before Close. A button that opens a further dialog
 * does not reach the base OnClick, so the dialog beneath stays open. The actions work on shared
 * state: gGamePaused, the gHighScores table and the map's pending point.
 */
#include "game/dialogs/GameDialogs.h"

#include <algorithm>
#include <cstdio>

#include "core/app/ZestAppBase.h"
#include "game/dialogs/MapPurchase.h"
#include "game/dialogs/OptionsDialogs.h"
#include "game/screens/GameApp.h"
#include "game/screens/Music.h"
#include "game/screens/Profiles.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/LytFile.h"
#include "game/ui/LytValue.h"
#include "game/ui/Text.h"
#include "media/images/Graphics.h"

namespace Zest {

// --- exit --------------------------------------------------------------------

CDialogExit::CDialogExit(const std::string& itemName, int32_t id, Widget* owner) : CBaseDialog(itemName, id, owner)
{
}

void CDialogExit::OnCommand(std::string name)
{
    // Starts the change to SLOT_QUIT; any other name just closes the dialog.
    if (name == "btnYes")
        FadeToScreen(SLOT_MAIN_MENU, gGameApp, SLOT_QUIT);
    Close();
}

// --- in-game menu ------------------------------------------------------------

CDialogGameMenu::CDialogGameMenu(const std::string& itemName, int32_t id, Widget* owner, int32_t fromSlot)
    : CBaseDialog(itemName, id, nullptr), mFromSlot(fromSlot)
{
    mOwner = owner;
    // The pause begins with construction, before Show, and is lifted in OnCommand. Close by itself
    // does not lift it.
    gGamePaused = 1;
}

void CDialogGameMenu::OnClick(std::string name)
{
    if (name == "btnMenu") {
        // Only the click that starts the fade-out leaves for the menu: a
        // second one would start the screen fade over again.
        if (mPendingCommand.empty()) {
            // Music and screen fade start at the click and so run alongside the dialog's own
            // fade-out.
            PlayMusicTrack(kMusicMenu);
            FadeToScreen(mFromSlot, gGameApp, SLOT_MAIN_MENU);
        }
        CBaseDialog::OnClick(std::move(name));
    } else if (name == "btnOptions") {
        (new CDialogOptions("dlgOptions", DIALOG_OPTIONS))->Show();
    } else if (name != "btnRestart") {
        CBaseDialog::OnClick(std::move(name));
    }
}

void CDialogGameMenu::OnCommand(std::string /*name*/)
{
    // Whichever button started the fade-out, the game resumes here.
    gGamePaused = 0;
    Close();
}

// --- high scores -------------------------------------------------------------

int32_t HighScoreRowCount(const std::string& value)
{
    // A missing count means the full table. Otherwise the value is clamped, so -3 gives no rows
    // and a too large number gives kHighScoreRowsMax. FillRows relies on this bound when it
    // indexes gHighScores.
    if (value.empty())
        return kHighScoreRowsMax;
    return std::clamp(LytParseInt(value), 0, kHighScoreRowsMax);
}

CDialogHighscore::CDialogHighscore(const std::string& itemName, int32_t id, int32_t place, Widget* owner)
    : CBaseDialog(itemName, id, owner)
{
    // The cast gives null when the object is not a text, and that column is then left out
    // everywhere below.
    mNumTemplate = dynamic_cast<sText*>(FindLytObject("txtNum", mObjects));
    mNameTemplate = dynamic_cast<sText*>(FindLytObject("txtName", mObjects));
    mScoreTemplate = dynamic_cast<sText*>(FindLytObject("txtScore", mObjects));
    // The layout's own text in the name template becomes the name shown in unused rows.
    if (mNameTemplate != nullptr)
        mEmptyName = mNameTemplate->mText;
    const sObject* root = mObjects.empty() ? nullptr : mObjects.front();
    mRows = HighScoreRowCount(GetLytProperty("_iNumScores", root));
    // All three columns share this step, taken from the number column: a height of 20 and a gap of
    // 4 put rows 24 apart. Without that template only the gap counts.
    mRowStep = LytParseInt(GetLytProperty("_iGapY", root)) + (mNumTemplate != nullptr ? mNumTemplate->mHeight : 0);
    // Needs the templates, mEmptyName, mRows and mRowStep, so it comes after all of them.
    FillRows();
    mFromWinScreen = false;
    // Counts from 1, and matters only while mFromWinScreen is set, when Draw dims the other rows.
    mPlace = place;
}

CDialogHighscore::~CDialogHighscore() = default;

namespace {

// A whole copy of the template: every field of the object and of the text.
std::unique_ptr<sText> CopyText(const sText& from)
{
    // Copied field by field, so a field added to sText or its base must be added here too or the
    // rows lose it. The copy belongs to the row vectors and not to mObjects, so the base class
    // neither updates nor draws it.
    auto copy = std::make_unique<sText>();
    copy->mName = from.mName;
    copy->mX = from.mX;
    copy->mY = from.mY;
    copy->mWidth = from.mWidth;
    copy->mHeight = from.mHeight;
    copy->mProperties = from.mProperties;
    copy->mType = from.mType;
    copy->mSubtype = from.mSubtype;
    copy->mParent = from.mParent;
    copy->mFocusedChild = from.mFocusedChild;
    copy->mOwner = from.mOwner;
    copy->mVisible = from.mVisible;
    copy->mId = from.mId;
    copy->mListener = from.mListener;
    copy->mText = from.mText;
    copy->mFontName = from.mFontName;
    copy->mAlign = from.mAlign;
    copy->mLineSpacing = from.mLineSpacing;
    copy->mColor = from.mColor;
    copy->mFont = from.mFont;
    return copy;
}

// The column's rows anew from its template; none without one.
void CopyRows(std::vector<std::unique_ptr<sText>>& texts, sText* templ, int32_t rows, int32_t step)
{
    texts.clear();
    if (templ == nullptr)
        return;
    for (int32_t r = 0; r < rows; ++r) {
        texts.push_back(CopyText(*templ));
        sText& text = *texts.back();
        // FillRows hides the template before copying, and the copy takes over that hidden state.
        text.SetVisible(true);
        // Row 0 stays at the template's place: from 100 with a step of 24 the rows stand at 100,
        // 124 and 148.
        text.mY += r * step;
    }
}

} // namespace

void CDialogHighscore::FillRows()
{
    // The templates remain in mObjects, where the base Draw would otherwise paint them under the
    // first row.
    for (sText* templ : {mNumTemplate, mNameTemplate, mScoreTemplate}) {
        if (templ != nullptr)
            templ->SetVisible(false);
    }
    CopyRows(mNumTexts, mNumTemplate, mRows, mRowStep);
    CopyRows(mNameTexts, mNameTemplate, mRows, mRowStep);
    CopyRows(mScoreTexts, mScoreTemplate, mRows, mRowStep);
    for (int32_t r = 0; r < mRows; ++r) {
        const HighScoreEntry& entry = gHighScores[static_cast<size_t>(r)];
        // A column is either empty or holds mRows texts, so this test is enough to make index r
        // valid.
        if (!mNumTexts.empty())
            mNumTexts[r]->mText = std::to_string(r + 1) + ".";
        std::string name = mEmptyName;
        std::string score = "-";
        // A score of 0 marks an unused entry, even if it has a name.
        if (entry.score != 0) {
            name = entry.name;
            char formatted[32];
            // The table holds unsigned scores: shown as signed, a large one
            // would read as a negative number.
            FormatThousandsUnsigned(entry.score, formatted);
            score = formatted;
        }
        if (!mNameTexts.empty())
            mNameTexts[r]->mText = name;
        if (!mScoreTexts.empty())
            mScoreTexts[r]->mText = score;
    }
}

void CDialogHighscore::Draw(Graphics* g)
{
    // The rows are not in the base's list, so they are drawn after it and work out their own fade
    // below.
    CBaseDialog::Draw(g);
    const bool fading = mFade.direction != 0;
    for (int32_t r = 0; r < mRows; ++r) {
        // Opened from elsewhere than the win screen, every row is bright. From there, place 3
        // keeps only the row with index 2 at 255.
        const bool highlighted = !mFromWinScreen || r + 1 == mPlace;
        int32_t alpha = highlighted ? 255 : 128;
        // Dimmed rows fade in proportion: alpha 100 gives 50, and 255 gives 128, the value they
        // have when no fade runs.
        if (fading)
            alpha = highlighted ? mFade.alpha : mFade.alpha * 128 / 255;
        for (auto* column : {&mNameTexts, &mScoreTexts, &mNumTexts}) {
            if (column->empty())
                continue;
            sText& text = *(*column)[r];
            text.mColor.mAlpha = alpha;
            text.Draw(g);
        }
    }
}

void CDialogHighscore::OnClick(std::string name)
{
    if (name == "btnOk") {
        if (mPendingCommand.empty()) {
            PlayMusicTrack(kMusicMenu);
            // Only a table opened from the win screen changes the screen; otherwise the dialog
            // just closes.
            if (mFromWinScreen)
                FadeToScreen(SLOT_WIN, gGameApp, SLOT_MAIN_MENU);
        }
        CBaseDialog::OnClick(std::move(name));
    } else if (name == "btnClear") {
        (new CDialogClearScore("dlgClearScore", DIALOG_CLEAR_SCORE, this))->Show();
    }
}

// --- clearing the scores -----------------------------------------------------

CDialogClearScore::CDialogClearScore(const std::string& itemName, int32_t id, CDialogHighscore* scores)
    : CBaseDialog(itemName, id, scores), mScores(scores)
{
}

void CDialogClearScore::OnCommand(std::string name)
{
    if (name == "btnYes") {
        // The reset comes before FillRows because the rows hold copies of the entries' text and do
        // not follow the table.
        gHighScores = HighScoreTable{};
        // The table under this dialog, while it is still the open one.
        if (mScores != nullptr && gAppBase != nullptr && gAppBase->FindDialog(DIALOG_SCORE) == mScores)
            mScores->FillRows();
    }
    Close();
}

// --- buying a level ----------------------------------------------------------

std::string BuyLevelText(int32_t price)
{
    // Text beyond 255 characters is cut off, since snprintf keeps the last byte for the
    // terminator.
    char text[256];
    std::snprintf(text, sizeof text, "%s %d %s", GetLytText("txtBuyLevelMsg0").c_str(), price,
                  GetLytText("txtBuyLevelMsg1").c_str());
    return text;
}

CDialogBuyLevel::CDialogBuyLevel(const std::string& itemName, int32_t id, Widget* mapScreen, MapPurchase* map,
                                 int32_t price)
    : CBaseDialog(itemName, id, nullptr), mMap(map)
{
    mOwner = mapScreen;
    // The price is written once, at construction; an item without this text still opens, but shows
    // no price from here.
    if (auto* text = dynamic_cast<sText*>(FindLytObject("txtDlg", mObjects)))
        text->mText = BuyLevelText(price);
}

void CDialogBuyLevel::OnCommand(std::string name)
{
    // The map is not used until the fade-out has ended, so it must live at least that long. Names
    // other than these two leave the pending point as it is.
    if (mMap != nullptr) {
        if (name == "btnYes")
            mMap->BuyPendingPoint();
        else if (name == "btnNo")
            mMap->DropPendingPoint();
    }
    Close();
}

} // namespace Zest
