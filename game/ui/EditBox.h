#pragma once
// The edit box of a layout item (type 6, subtype 2): one line of text with
// a caret, typed into with the keyboard and placed with the mouse. The text
// is kept as the bytes the platform delivers (Windows-1252 for player
// names); only spaces, digits, ASCII letters and bytes 192 to 255 can be
// typed.
#include <cstdint>
#include <string>

#include "game/ui/Object.h"
#include "media/Color.h"

namespace Zest {
class Font;
}

class sEditBox : public sUnkn {
public:
    // Windows virtual-key codes the box answers.
    static constexpr int kKeyBackspace = 8;
    static constexpr int kKeyEnd = 35;
    static constexpr int kKeyHome = 36;
    static constexpr int kKeyLeft = 37;
    static constexpr int kKeyRight = 39;
    static constexpr int kKeyDelete = 46;

    sEditBox() = default;
    ~sEditBox() override = default;

    void OnLoaded() override;
    // Drawn even while invisible, and with the caret always shown.
    void Draw(Zest::Graphics* g) override;
    void MouseMove(int x, int y) override;
    // Places the caret, but is never taken.
    bool MouseDown(int x, int y, int clickCount) override;
    bool MouseUp(int x, int y, int clickCount) override;
    void KeyDown(int key) override;
    void KeyChar(char c) override;
    // Refuses while the mouse is selecting in the box.
    bool FocusIfSibling(sObject* other) override;
    // Whether typing the byte puts it into the text; the fonts that draw a
    // name must hold every byte that does.
    static bool AcceptsChar(unsigned char c);

    // The caret goes to the character boundary nearest to window x px.
    virtual void PlaceCaretAt(int px);
    virtual void MoveCaret(bool left);
    virtual void SetText(std::string text);
    virtual std::string GetText() { return mText; }
    // Returns the caret's new x, the text's width.
    virtual int CaretToEnd();

    std::string mText;
    int32_t mCaretX = 0;
    int32_t mCaretY = 0;
    int32_t mCaretWidth = 3;
    int32_t mCaretHeight = 0;
    Zest::Color mColor = Zest::Color(0, 0, 0, 255);
    Zest::Font* mFont = nullptr;
    int32_t mMaxChars = 0;
    // The character just before the caret; -1 before the first.
    int32_t mCaretIndex = -1;
    bool mSelecting = false;

private:
    int32_t Length() const { return static_cast<int32_t>(mText.size()); }
    // Without a font nothing has width, so the caret stays at the left.
    int32_t CharWidthAt(int32_t index) const;
    int32_t TextWidth() const;
};

// A dialog's fade reaches the colour of text and caret.
void SetLytEditBoxFadeAlpha(sObject* object, int32_t alpha);
