#pragma once
// A movable, optionally modal message box: a header, word-wrapped lines, a
// footer and up to two buttons. Its buttons are siblings of the dialog in the
// widget manager, kept directly in front of it; their presses go to the
// dialog's listener as the dialog's id with the button's id.
#include <cstdint>
#include <memory>
#include <string>

#include "core/widgets/ButtonListener.h"
#include "core/widgets/DialogListener.h"
#include "core/widgets/Widget.h"

namespace Zest {

class DialogButton;
class Font;
class Image;

// Labels of the buttons, set at program start.
extern std::string gDialogYesString;
extern std::string gDialogNoString;
extern std::string gDialogOkString;
extern std::string gDialogCancelString;

class Dialog : public Widget, public ButtonListener {
public:
    enum ButtonMode : int32_t {
        BUTTONS_NONE = 0,
        BUTTONS_YES_NO = 1,
        BUTTONS_OK_CANCEL = 2,
        BUTTONS_FOOTER = 3,  // one button labelled with the footer
    };
    enum ButtonId : int32_t {
        ID_YES = 1000,
        ID_NO = 1001,
        ID_OK = 1000,
        ID_CANCEL = 1001,
        ID_FOOTER = 1000,
    };
    enum DialogColor : int32_t {
        COLOR_HEADER = 0,
        COLOR_LINES = 1,
        COLOR_FOOTER = 2,
        COLOR_BUTTON_TEXT = 3,
        COLOR_BUTTON_TEXT_HILITE = 4,
        COLOR_BKG = 5,
        COLOR_OUTLINE = 6,
        NUM_COLORS = 7,
    };
    // The result before any button was released over itself.
    static constexpr int32_t kNoResult = 2147483647;

    Dialog(int32_t id, bool modal, const std::string& header, const std::string& lines, const std::string& footer,
           int32_t buttonMode);
    ~Dialog() override;

    using Widget::MouseDown;
    using Widget::MouseUp;
    using Widget::Resize;
    using ButtonListener::ButtonPress;

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    void OrderInManagerChanged() override;
    void SetColor(int32_t index, const Color& color) override;
    void Resize(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    void MouseDrag(int32_t x, int32_t y) override;

    void ButtonPress(int id) override;
    void ButtonDepress(int id) override;

    virtual void SetButtonFont(Font* font);
    // Both keep a duplicate.
    virtual void SetHeaderFont(Font* font);
    virtual void SetLinesFont(Font* font);
    virtual int32_t GetPreferredHeight(int32_t width);
    virtual bool IsModal();
    // Runs loop steps until a button gives a result or the dialog leaves the
    // tree; the result, kNoResult when none was given.
    virtual int32_t WaitForResult(bool closeWhenDone);

    DialogListener* mDialogListener = nullptr;
    Image* mComponentImage = nullptr;
    DialogButton* mYesButton = nullptr;  // owned
    DialogButton* mNoButton = nullptr;   // owned
    std::string mDialogHeader;
    std::string mDialogFooter;
    std::string mDialogLines;
    int32_t mButtonMode = BUTTONS_NONE;
    Font* mHeaderFont = nullptr;  // owned
    Font* mLinesFont = nullptr;   // owned
    int32_t mTextAlign = 0;        // justification of the lines
    int32_t mLineSpacingOffset = 0;
    int32_t mButtonHeight = 24;
    Insets mBackgroundInsets;
    Insets mContentInsets{24, 24, 24, 24};
    int32_t mSpaceAfterHeader = 10;
    bool mDragging = false;
    int32_t mDragMouseX = 0;
    int32_t mDragMouseY = 0;
    int32_t mId = 0;
    bool mIsModal = false;
    int32_t mResult = kNoResult;
    int32_t mButtonHorzSpacing = 8;
    int32_t mButtonSidePadding = 0;

protected:
    void EnsureFonts();

private:
    struct WaitWatch {
        bool mAlive = true;
        int32_t mResult = kNoResult;
    };
    std::shared_ptr<WaitWatch> mWaitWatch;  // while WaitForResult runs
};

} // namespace Zest
