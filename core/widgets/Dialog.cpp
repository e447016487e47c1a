/*
 * Lays out and draws a dialog of header, wrapped lines and footer, with up to two buttons, and can
 * block until one is chosen. The dialog owns its buttons, but they sit in the manager as widgets
 * of their own, so adding, removing, reordering and resizing the dialog must be passed on to them.
 * Their events come back through ButtonPress and ButtonDepress; the latter stores the result that
 * WaitForResult watches for while it runs the application's loop. GetPreferredHeight and Draw
 * measure the same text separately, so a change of spacing in one needs the same change in the
 * other.
 */
#include "core/widgets/Dialog.h"

#include "core/app/ZestAppBase.h"
#include "core/widgets/DialogButton.h"
#include "core/widgets/WidgetFonts.h"
#include "core/widgets/WidgetManager.h"
#include "media/fonts/Font.h"
#include "media/images/Graphics.h"
#include "media/images/Image.h"

namespace Zest {

// Copied into the labels when a dialog is built, so a later change affects only new dialogs.
std::string gDialogYesString = "YES";
std::string gDialogNoString = "NO";
std::string gDialogOkString = "OK";
std::string gDialogCancelString = "CANCEL";

namespace {

// These give 0 for a null font, so the layout sums work without one.
int32_t FontHeight(Font* font) { return font != nullptr ? font->GetHeight() : 0; }
int32_t FontAscent(Font* font) { return font != nullptr ? font->GetAscent() : 0; }
int32_t FontAscentPadding(Font* font) { return font != nullptr ? font->GetAscentPadding() : 0; }
int32_t FontLineSpacing(Font* font) { return font != nullptr ? font->GetLineSpacing() : 0; }

// The row number is the colour index handed to SetColor.
const int32_t kDialogColors[Dialog::NUM_COLORS][3] = {
    {255, 255, 255},  // header
    {255, 255, 0},    // lines
    {255, 255, 255},  // footer
    {0, 0, 0},        // button label
    {0, 0, 0},        // button label while over
    {80, 80, 80},     // background
    {255, 255, 255},  // outline
};

} // namespace

Dialog::Dialog(int32_t id, bool modal, const std::string& header, const std::string& lines,
               const std::string& footer, int32_t buttonMode)
    : mDialogListener(gAppBase), mDialogHeader(header), mDialogFooter(footer), mDialogLines(lines),
      mButtonMode(buttonMode), mId(id), mIsModal(modal)
{
    // OK and Cancel share the ids of Yes and No, so a listener gets ID_YES for OK. Other modes,
    // apart from the footer button, leave both pointers null. The buttons must exist before
    // SetColors below, or they would miss their label colours.
    if (buttonMode == BUTTONS_YES_NO || buttonMode == BUTTONS_OK_CANCEL) {
        mYesButton = new DialogButton(ID_YES, this);
        mNoButton = new DialogButton(ID_NO, this);
        mYesButton->mLabel = buttonMode == BUTTONS_YES_NO ? gDialogYesString : gDialogOkString;
        mNoButton->mLabel = buttonMode == BUTTONS_YES_NO ? gDialogNoString : gDialogCancelString;
    } else if (buttonMode == BUTTONS_FOOTER) {
        mYesButton = new DialogButton(ID_FOOTER, this);
        mYesButton->mLabel = footer;
    }

    mSeeThrough = true;
    mPartlyTransparent = true;
    mOverlayPriority = 1;
    // Through the dialog's own SetColor, so the buttons take their label
    // colours from it.
    SetColors(kDialogColors, NUM_COLORS);
}

Dialog::~Dialog()
{
    // Tells a WaitForResult still on the stack that the dialog is gone, and hands it the result
    // while mResult can still be read.
    if (mWaitWatch) {
        mWaitWatch->mAlive = false;
        mWaitWatch->mResult = mResult;
    }
    // Nothing here takes the buttons out of the manager; RemovedFromManager does that and has to
    // run first.
    delete mYesButton;
    delete mNoButton;
    delete mHeaderFont;
    delete mLinesFont;
}

void Dialog::EnsureFonts()
{
    // Made only on the first measuring or drawing, so a font set before then is used and no
    // default is created.
    if (mHeaderFont == nullptr)
        mHeaderFont = CreateSystemFont("Arial Unicode MS", 14, ANSI_CHARSET);
    if (mLinesFont == nullptr)
        mLinesFont = CreateSystemFont("Arial Unicode MS", 12, ANSI_CHARSET);
}

void Dialog::SetButtonFont(Font* font)
{
    if (mYesButton != nullptr)
        mYesButton->SetFont(font);
    if (mNoButton != nullptr)
        mNoButton->SetFont(font);
}

void Dialog::SetHeaderFont(Font* font)
{
    // After a null the next EnsureFonts brings back the default font.
    delete mHeaderFont;
    mHeaderFont = font != nullptr ? font->Duplicate() : nullptr;
}

void Dialog::SetLinesFont(Font* font)
{
    delete mLinesFont;
    mLinesFont = font != nullptr ? font->Duplicate() : nullptr;
}

bool Dialog::IsModal()
{
    return mIsModal;
}

void Dialog::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    if (mYesButton != nullptr)
        manager->AddWidget(mYesButton);
    if (mNoButton != nullptr)
        manager->AddWidget(mNoButton);
}

void Dialog::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    // The buttons leave the manager but stay owned by the dialog, so it can be added again with
    // them.
    if (mYesButton != nullptr)
        manager->RemoveWidget(mYesButton);
    if (mNoButton != nullptr)
        manager->RemoveWidget(mNoButton);
}

void Dialog::OrderInManagerChanged()
{
    Widget::OrderInManagerChanged();
    if (mWidgetManager == nullptr)
        return;
    // When the dialog is raised its buttons must follow, or it would cover them.
    if (mYesButton != nullptr)
        mWidgetManager->PutInFront(mYesButton, this);
    if (mNoButton != nullptr)
        mWidgetManager->PutInFront(mNoButton, this);
}

void Dialog::SetColor(int32_t index, const Color& color)
{
    Widget::SetColor(index, color);
    // Stays -1 for colours that have no counterpart in a button.
    int32_t buttonIndex = -1;
    if (index == COLOR_BUTTON_TEXT)
        buttonIndex = ButtonWidget::COLOR_LABEL;
    else if (index == COLOR_BUTTON_TEXT_HILITE)
        buttonIndex = ButtonWidget::COLOR_LABEL_OVER;
    if (buttonIndex < 0)
        return;
    if (mYesButton != nullptr)
        mYesButton->SetColor(buttonIndex, color);
    if (mNoButton != nullptr)
        mNoButton->SetColor(buttonIndex, color);
}

int32_t Dialog::GetPreferredHeight(int32_t width)
{
    EnsureFonts();
    const Insets& bg = mBackgroundInsets;
    const Insets& content = mContentInsets;
    int32_t height = content.mTop + content.mBottom + bg.mTop + bg.mBottom;
    // Set once a part has been counted, so gaps are added only between parts that are present.
    bool hasContent = false;

    if (!mDialogHeader.empty()) {
        height += FontHeight(mHeaderFont) - FontAscentPadding(mHeaderFont);
        hasContent = true;
    }
    if (!mDialogLines.empty()) {
        if (hasContent)
            height += mSpaceAfterHeader;
        Graphics g;
        g.SetFont(mLinesFont);
        // The width must equal the one Draw wraps to, including the 4 for a margin of 2 on each
        // side; otherwise the text could break into a different number of lines.
        height += MeasureWrappedText(&g, width - content.mRight - content.mLeft - bg.mRight - bg.mLeft - 4,
                                     mDialogLines, FontLineSpacing(mLinesFont) + mLineSpacingOffset);
        hasContent = true;
    }
    // In footer mode the footer text is the button's label and takes no line of its own.
    if (!mDialogFooter.empty() && mButtonMode != BUTTONS_FOOTER) {
        if (hasContent)
            height += 8;
        height += FontLineSpacing(mHeaderFont);
        hasContent = true;
    }
    // Two buttons share one row, so the height is counted once. A button height of 30 below other
    // content adds 46; Resize sets the row right on the bottom insets, so the spare space ends up
    // above it.
    if (mYesButton != nullptr) {
        if (hasContent)
            height += 8;
        height += mButtonHeight + 8;
    }
    return height;
}

void Dialog::Draw(Graphics* g)
{
    EnsureFonts();
    const Insets& bg = mBackgroundInsets;
    const Insets& content = mContentInsets;
    const int32_t w = mWidth;
    const int32_t h = mHeight;

    if (mComponentImage != nullptr) {
        g->DrawImageNineSlice(mComponentImage,
                              Rect(bg.mLeft, bg.mTop, w - bg.mRight - bg.mLeft, h - bg.mBottom - bg.mTop));
    } else {
        g->SetColor(GetColor(COLOR_OUTLINE, Color(255, 255, 255)));
        g->DrawRect(12, 12, w - 25, h - 25);
        g->SetColor(GetColor(COLOR_BKG, Color(80, 80, 80)));
        g->FillRect(13, 13, w - 26, h - 26);
        // A half-transparent shadow to the right and below. The right strip ends at h - 12, where
        // the bottom one begins; an overlap would show as a darker corner.
        g->SetColor(Color(0, 0, 0, 128));
        g->FillRect(w - 12, 24, 12, h - 36);
        g->FillRect(24, h - 12, w - 24, 12);
    }

    int32_t y = content.mTop + bg.mTop;
    if (!mDialogHeader.empty()) {
        // Taking off the padding puts the visible top of the text at y. With y 20, padding 3,
        // ascent 15, height 20 and a gap of 10, the baseline is 32 and the lines start at 47.
        int32_t baseline = y - FontAscentPadding(mHeaderFont) + FontAscent(mHeaderFont);
        g->SetFont(mHeaderFont);
        g->SetColor(GetColor(COLOR_HEADER));
        DrawCenteredText(g, baseline, mDialogHeader);
        y = y - FontAscentPadding(mHeaderFont) + FontHeight(mHeaderFont) + mSpaceAfterHeader;
    }

    g->SetFont(mLinesFont);
    g->SetColor(GetColor(COLOR_LINES));
    int32_t linesHeight = DrawWrappedText(
        g, Rect(content.mLeft + bg.mLeft + 2, y, w - content.mRight - bg.mLeft - content.mLeft - bg.mRight - 4, 0),
        mDialogLines, FontLineSpacing(mLinesFont) + mLineSpacingOffset, mTextAlign);

    if (!mDialogFooter.empty() && mButtonMode != BUTTONS_FOOTER) {
        g->SetFont(mHeaderFont);
        g->SetColor(GetColor(COLOR_FOOTER));
        DrawCenteredText(g, y + linesHeight + FontLineSpacing(mHeaderFont) + 8, mDialogFooter);
    }
}

void Dialog::Resize(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Widget::Resize(x, y, width, height);
    const Insets& bg = mBackgroundInsets;
    const Insets& content = mContentInsets;
    // Includes the dialog's own x and y, because the buttons are placed in the same coordinates as
    // the dialog.
    const int32_t buttonY = y + height - content.mBottom - bg.mBottom - mButtonHeight;
    if (mYesButton != nullptr && mNoButton != nullptr) {
        // For width 300, side padding 10, spacing 8 and no insets, each button is (300 - 20 - 8) /
        // 2 = 136 wide. The second starts at 154 and ends at 290, leaving the same 10 on the
        // right. An odd width loses its last pixel there.
        int32_t buttonWidth = (width - 2 * mButtonSidePadding - content.mRight - bg.mRight - bg.mLeft -
                               content.mLeft - mButtonHorzSpacing) /
                              2;
        int32_t firstX = bg.mLeft + x + content.mLeft + mButtonSidePadding;
        mYesButton->Resize(firstX, buttonY, buttonWidth, mButtonHeight);
        mNoButton->Resize(firstX + buttonWidth + mButtonHorzSpacing, buttonY, buttonWidth, mButtonHeight);
    } else if (mYesButton != nullptr) {
        // A single button fills the width between the insets and ignores the side padding.
        mYesButton->Resize(bg.mLeft + x + content.mLeft, buttonY,
                           width - content.mRight - bg.mRight - bg.mLeft - content.mLeft, mButtonHeight);
    }
}

void Dialog::MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount)
{
    (void)button;
    if (clickCount != 1)
        return;
    if (mWidgetManager != nullptr && mWidgetManager->mApp != nullptr)
        mWidgetManager->mApp->SetCursorKind(CURSOR_DRAG);
    mDragging = true;
    // The grab point is relative to the dialog, not to the screen.
    mDragMouseX = x;
    mDragMouseY = y;
}

void Dialog::MouseDrag(int32_t x, int32_t y)
{
    if (!mDragging || mWidgetManager == nullptr)
        return;
    const int32_t areaWidth = mWidgetManager->mWidth;
    const int32_t areaHeight = mWidgetManager->mHeight;

    // The dialog may hang 8 pixels over each edge. In an area 800 wide, a dialog 300 wide stops at
    // 508.
    int32_t newX = mX + x - mDragMouseX;
    if (newX < -8)
        newX = -8;
    else if (newX > areaWidth - mWidth + 8)
        newX = areaWidth - mWidth + 8;
    int32_t newY = mY + y - mDragMouseY;
    if (newY < -8)
        newY = -8;
    else if (newY > areaHeight - mHeight + 8)
        newY = areaHeight - mHeight + 8;

    // What the clamp held back moves the grab point instead, so the dialog
    // follows again only once the mouse is back where it took hold.
    mDragMouseX = x + mX - newX;
    // Continuing that case from mX 500 with grab point 50: a mouse at 90 asks for 540, gets 508,
    // and the grab point becomes 90 + 500 - 508 = 82. The limits keep it at least 8 pixels inside
    // the dialog.
    if (mDragMouseX < 8)
        mDragMouseX = 8;
    else if (mDragMouseX > mWidth - 9)
        mDragMouseX = mWidth - 9;
    mDragMouseY = y + mY - newY;
    if (mDragMouseY < 8)
        mDragMouseY = 8;
    else if (mDragMouseY > mHeight - 9)
        mDragMouseY = mHeight - 9;

    // Comes last because the grab point above is worked out from the old mX and mY.
    Move(newX, newY);
}

void Dialog::MouseUp(int32_t x, int32_t y, int32_t button, int32_t clickCount)
{
    (void)x;
    (void)y;
    (void)button;
    (void)clickCount;
    // A release that ends no drag leaves the cursor alone.
    if (!mDragging)
        return;
    if (mWidgetManager != nullptr && mWidgetManager->mApp != nullptr)
        mWidgetManager->mApp->SetCursorKind(CURSOR_ARROW);
    mDragging = false;
}

void Dialog::ButtonPress(int id)
{
    if ((id == ID_YES || id == ID_NO) && mDialogListener != nullptr)
        mDialogListener->DialogButtonPress(mId, id);
}

void Dialog::ButtonDepress(int id)
{
    if (id != ID_YES && id != ID_NO)
        return;
    // Stored before the listener is told, since the listener may delete this dialog and the
    // destructor passes mResult on. For the same reason no member is touched after the call.
    mResult = id;
    if (mDialogListener != nullptr)
        mDialogListener->DialogButtonDepress(mId, id);
}

int32_t Dialog::WaitForResult(bool closeWhenDone)
{
    // Outside a manager there is no loop to run, so the current result is returned at once.
    ZestAppBase* app = mWidgetManager != nullptr ? mWidgetManager->mApp : nullptr;
    // The steps may close and delete this dialog (its own button's answer
    // usually does): the watch outlives it and keeps its result.
    auto watch = std::make_shared<WaitWatch>();
    // Waits can nest when a step waits on the same dialog again. The destructor reaches only the
    // innermost watch, so each level keeps the one outside it.
    std::shared_ptr<WaitWatch> outer = mWaitWatch;
    mWaitWatch = watch;
    // The watch is tested before any member, because after a step the dialog may no longer exist.
    while (app != nullptr && watch->mAlive && mWidgetManager != nullptr && mResult == kNoResult) {
        // When the loop refuses to go on, the wait ends and may return kNoResult.
        if (!app->RunLoopStep(nullptr))
            break;
    }
    if (!watch->mAlive) {
        // The dialog is gone, so only the watches are used from here; the news goes one level out,
        // and that level passes it on in turn.
        if (outer) {
            outer->mAlive = false;
            outer->mResult = watch->mResult;
        }
        return watch->mResult;
    }
    mWaitWatch = outer;
    // Copied first, as closing may delete the dialog.
    int32_t result = mResult;
    if (closeWhenDone && app != nullptr)
        app->CloseDialog(mId);
    return result;
}

} // namespace Zest
