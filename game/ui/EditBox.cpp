/*
 * Runs a one-line text field: it reads its settings from layout properties, draws text and caret,
 * and edits the text from key and mouse events. The caret is held twice, as the index of the
 * character before it and as a pixel offset from the left edge, and the two have to change
 * together. Typing and deleting work at index + 1 and leave the caret's step to MoveCaret, which
 * measures characters in the current text. A mouse press starts a drag during which the caret
 * follows the pointer, until the button is released or the pointer leaves the box.
 */
#include "game/ui/EditBox.h"

#include "game/ui/LytValue.h"
#include "media/fonts/Font.h"
#include "media/images/Graphics.h"
#include "world/ResourceIds.h"

// The cast is unchecked, so the object passed in must really be an sEditBox.
void SetLytEditBoxFadeAlpha(sObject* object, int32_t alpha)
{
    static_cast<sEditBox*>(object)->mColor.mAlpha = alpha;
}

// The bytes a name may be typed with: space, digits, ASCII letters, and the
// accented letters of Windows-1252 (192 to 255).
bool sEditBox::AcceptsChar(unsigned char c)
{
    return c == 32 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192;
}

void sEditBox::OnLoaded()
{
    // Alpha starts at 0, so text and caret stay transparent until "_colorItem" or the dialog's
    // fade supplies another alpha.
    mColor = Zest::Color(255, 255, 255, 0);
    for (const auto& [key, value] : mProperties) {
        if (key == "_intX") {
            mX = LytParseInt(value);
        } else if (key == "_intY") {
            mY = LytParseInt(value);
        } else if (key == "_intWidth") {
            mWidth = LytParseInt(value);
        } else if (key == "_intHeight") {
            mHeight = LytParseInt(value);
        } else if (key == "_colorItem") {
            mColor = LytParseColor(value);
        } else if (key == "_strFontName") {
            // An unknown font ends the reading; the caret keeps height 0.
            const ResourceId id = ResourceIdByName(value.c_str());
            if (id == RESOURCE_ID_COUNT)
                return;
            mFont = ResourceFont(id);
        } else if (key == "_intNumChar") {
            mMaxChars = LytParseInt(value);
        }
    }
    mCaretHeight = mHeight;
}

int32_t sEditBox::CharWidthAt(int32_t index) const
{
    if (mFont == nullptr || index < 0 || index >= Length())
        return 0;
    return mFont->CharWidth(mText[static_cast<size_t>(index)]);
}

int32_t sEditBox::TextWidth() const
{
    return mFont != nullptr ? mFont->StringWidth(mText) : 0;
}

void sEditBox::Draw(Zest::Graphics* g)
{
    if (!mText.empty() && mFont != nullptr) {
        const int32_t ascent = mFont->GetAscent();
        g->SetFont(mFont);
        g->SetColor(mColor);
        // With ascent 12 and height 20 the offset is (12 + 20 - 2 - 1) >> 1 = 14 pixels below the
        // box's top.
        g->DrawString(mText, mX, mY + ((ascent + mHeight - ascent / 6 - 1) >> 1));
    }
    g->SetColor(mColor);
    g->FillRect(mX + mCaretX, mY + mCaretY, mCaretWidth, mCaretHeight);
}

void sEditBox::PlaceCaretAt(int px)
{
    // From here d is the distance still to cover from the left edge; 64 bits keep the subtraction
    // from overflowing.
    int64_t d = int64_t{px} - mX;
    if (d <= 0) {
        mCaretX = 0;
        mCaretIndex = -1;
        return;
    }
    if (TextWidth() < d) {
        CaretToEnd();
        return;
    }
    int32_t edge = 0;
    for (int32_t i = 0; i < Length(); ++i) {
        const int32_t w = CharWidthAt(i);
        if (d - w <= 0) {
            // The nearer edge wins and a tie goes right: in a character 10 wide, d = 4 gives 5 < 6
            // and the caret lands before it, while d = 5 gives 5 < 5 and it lands after.
            if (w / 2 < w - d) {
                mCaretIndex = i - 1;
                mCaretX = edge;
            } else {
                mCaretIndex = i;
                mCaretX = edge + w;
            }
            return;
        }
        d -= w;
        edge += w;
    }
    // A font whose string width exceeds the sum of its characters (kerning)
    // leaves a point past the last character: that is the end.
    CaretToEnd();
}

void sEditBox::MoveCaret(bool left)
{
    if (left) {
        if (mCaretIndex >= 0) {
            // The width is taken before the index drops, since the character being crossed is the
            // one at the old index.
            mCaretX -= CharWidthAt(mCaretIndex);
            mCaretIndex -= 1;
        }
    } else if (mCaretIndex < Length() - 1) {
        mCaretIndex += 1;
        mCaretX += CharWidthAt(mCaretIndex);
    }
}

void sEditBox::SetText(std::string text)
{
    // The text goes in as given: mMaxChars and AcceptsChar are applied in KeyChar only.
    mText = std::move(text);
    CaretToEnd();
}

int sEditBox::CaretToEnd()
{
    mCaretX = TextWidth();
    mCaretIndex = Length() - 1;
    return mCaretX;
}

void sEditBox::KeyDown(int key)
{
    switch (key) {
    case kKeyBackspace:
        if (mCaretIndex >= 0) {
            // The caret moves first because MoveCaret needs the doomed character's width. In "abc"
            // with index 2, the index becomes 1 and the erase at 2 leaves "ab".
            MoveCaret(true);
            mText.erase(static_cast<size_t>(mCaretIndex + 1), 1);
        }
        break;
    case kKeyEnd:
        CaretToEnd();
        break;
    case kKeyHome:
        mCaretX = 0;
        mCaretIndex = -1;
        break;
    case kKeyLeft:
        MoveCaret(true);
        break;
    case kKeyRight:
        MoveCaret(false);
        break;
    case kKeyDelete:
        // The character after the caret goes, so neither index nor offset changes.
        if (mCaretIndex < Length() - 1)
            mText.erase(static_cast<size_t>(mCaretIndex + 1), 1);
        break;
    default:
        break;
    }
}

void sEditBox::KeyChar(char c)
{
    // With mMaxChars at its default of 0, nothing can be typed.
    if (Length() >= mMaxChars)
        return;
    if (!AcceptsChar(static_cast<unsigned char>(c)))
        return;
    mText.insert(static_cast<size_t>(mCaretIndex + 1), 1, c);
    // Runs after the insert, so that it steps over the new character and adds its width.
    MoveCaret(false);
}

void sEditBox::MouseMove(int x, int y)
{
    if (!mVisible || !HitTestRect(Zest::Rect(mX, mY, mWidth, mHeight), x, y)) {
        mSelecting = false;
        return;
    }
    if (mSelecting)
        PlaceCaretAt(x);
    if (mParent != nullptr && mParent->mFocusedChild != nullptr)
        mParent->mFocusedChild->FocusIfSibling(this);
}

bool sEditBox::MouseDown(int x, int y, int /*clickCount*/)
{
    if (mVisible && HitTestRect(Zest::Rect(mX, mY, mWidth, mHeight), x, y)) {
        mSelecting = true;
        PlaceCaretAt(x);
    }
    return false;
}

bool sEditBox::MouseUp(int /*x*/, int /*y*/, int /*clickCount*/)
{
    mSelecting = false;
    return false;
}

bool sEditBox::FocusIfSibling(sObject* other)
{
    if (mSelecting)
        return false;
    return sUnkn::FocusIfSibling(other);
}
