// A form reads every text one way, a field's too: a UTF-8 sequence is its
// character, any other byte a Windows-1252 one. What is typed or pasted into
// a field is measured, stepped over, selected and copied back as the
// characters it was ("Ã©" typed is copied as "Ã©", never as "é"), and the
// prompt hands the game its own Windows-1252 text as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/Clipboard.h"
#include "platform/window/FormWindow.h"
#include "platform/window/PromptBox.h"

namespace {

using plat::FormControl;
using plat::FormControlKind;
using plat::FormKey;
using plat::FormModel;
using plat::FormRect;

enum : int { kTextField = 1 };

// One field (one-line or not) with the keyboard, 8 pixels a character.
FormModel FormWithField(bool multiLine, std::string text = {}, size_t maxLength = 0x7FFFFFFF)
{
    FormModel form("Text", 400, 200);
    FormControl field = MakeFormControl(FormControlKind::Edit, kTextField, FormRect(0, 0, 400, 100), std::move(text));
    field.multiLine = multiLine;
    field.maxLength = maxLength;
    form.Add(field);
    form.SetFocus(kTextField);
    return form;
}

class FormText : public ::testing::Test {
protected:
    void SetUp() override { plat::SetClipboard(plat::CreateHeadlessClipboard()); }
    void TearDown() override { plat::SetClipboard(nullptr); }

    static std::string Held()
    {
        std::string held;
        EXPECT_TRUE(plat::GetClipboard().GetText(held));
        return held;
    }
};

// What goes into a field: typed text, or the clipboard's text pasted.
struct FieldInput {
    bool paste;
    std::string text;
};
FieldInput Typed(std::string text) { return {false, std::move(text)}; }
FieldInput Pasted(std::string text) { return {true, std::move(text)}; }

TEST_F(FormText, TypedAndPastedTextIsCopiedBackAsItsCharacters)
{
    struct Case {
        const char* what;
        bool multiLine;
        std::vector<FieldInput> inputs;
        std::string copied;  // the whole field copied, UTF-8
        int characters;      // what the field measures, in characters
    };
    const Case cases[] = {
        {"two characters whose UTF-8 looks like one in Windows-1252", false, {Typed("\xC3\x83\xC2\xA9")},
         "\xC3\x83\xC2\xA9", 2},
        {"the same two as Windows-1252 bytes, typed one by one", false, {Typed("\xC3"), Typed("\xA9")},
         "\xC3\x83\xC2\xA9", 2},
        {"a euro sign typed, then a byte that would have ended it", false, {Typed("\xE2\x82"), Typed("\xAC")},
         "\xC3\xA2\xE2\x80\x9A\xC2\xAC", 3},
        {"Japanese and a character beyond 16 bits", false, {Typed("\xE7\x8C\xAB"), Typed("\xF0\x9F\x90\x88")},
         "\xE7\x8C\xAB\xF0\x9F\x90\x88", 2},
        {"control characters, C0, delete and C1, are keys", false, {Typed("a\tb\x7F" "c\xC2\x85" "d\x01")}, "abcd",
         4},
        {"pasted UTF-8 stays as it is", false, {Pasted("Gr\xC3\xB6\xC3\x9F" "e")}, "Gr\xC3\xB6\xC3\x9F" "e", 5},
        {"pasted stray bytes are Windows-1252 characters", false, {Pasted("caf\xE9 \x80")},
         "caf\xC3\xA9 \xE2\x82\xAC", 6},
        {"pasted after typed, at the caret", false, {Typed("\xC3\xA9"), Pasted("\xC3\xA9")}, "\xC3\xA9\xC3\xA9", 2},
        {"a one-line field takes the first pasted line", false, {Pasted("one\r\ntwo")}, "one", 3},
        {"a multi-line field keeps the lines, as line feeds", true, {Pasted("one\r\ntwo\rthree\n")},
         "one\ntwo\nthree\n", 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormModel form = FormWithField(c.multiLine);
        for (const FieldInput& input : c.inputs) {
            if (input.paste) {
                plat::GetClipboard().SetText(input.text);
                form.PressKey(FormKey::Paste);
            } else {
                form.TypeText(input.text);
            }
        }
        const FormControl& field = *form.Find(kTextField);
        EXPECT_EQ(field.caret, field.text.size());
        form.SelectAll(kTextField);
        plat::GetClipboard().SetText("before");
        form.PressKey(FormKey::Copy);
        EXPECT_EQ(Held(), c.copied);
        EXPECT_EQ(form.TextWidth(field.font, field.text), c.characters * 8);
        // Cut takes the same and leaves the field empty.
        plat::GetClipboard().SetText("before");
        form.PressKey(FormKey::Cut);
        EXPECT_EQ(Held(), c.copied);
        EXPECT_EQ(form.Text(kTextField), "");
    }
}

struct CaretStep {
    const char* typed;  // typed text, or null for the key
    FormKey key;
    bool shift;
};
CaretStep TypeChars(const char* text) { return {text, FormKey::Tab, false}; }
CaretStep CaretKey(FormKey key, bool shift = false) { return {nullptr, key, shift}; }

// "a", e acute, a Chinese character, a cat beyond 16 bits, "b": characters
// of 1, 2, 3, 4 and 1 bytes, starting at 0, 1, 3, 6 and 10.
const char* const kMixed = "a\xC3\xA9\xE7\x8C\xAB\xF0\x9F\x90\x88" "b";

TEST_F(FormText, TheCaretAndTheEditingKeysStepOverWholeCharacters)
{
    struct Case {
        const char* what;
        std::vector<CaretStep> steps;
        std::string text;
        size_t caret;
        size_t anchor;
        std::string copied;  // what Copy then puts on the clipboard ("" for nothing)
    };
    const Case cases[] = {
        {"left steps back a character at a time", {CaretKey(FormKey::Left), CaretKey(FormKey::Left), CaretKey(FormKey::Left)},
         kMixed, 3, 3, ""},
        {"right steps on a character at a time",
         {CaretKey(FormKey::Home), CaretKey(FormKey::Right), CaretKey(FormKey::Right), CaretKey(FormKey::Right)}, kMixed, 6, 6, ""},
        {"right at the end stays", {CaretKey(FormKey::Right)}, kMixed, 11, 11, ""},
        {"backspace takes whole characters", {CaretKey(FormKey::Backspace), CaretKey(FormKey::Backspace), CaretKey(FormKey::Backspace)},
         "a\xC3\xA9", 3, 3, ""},
        {"delete takes whole characters", {CaretKey(FormKey::Home), CaretKey(FormKey::Right), CaretKey(FormKey::Delete),
                                            CaretKey(FormKey::Delete)},
         "a\xF0\x9F\x90\x88" "b", 1, 1, ""},
        {"shift selects whole characters and copy takes them",
         {CaretKey(FormKey::Home), CaretKey(FormKey::Right), CaretKey(FormKey::Right, true), CaretKey(FormKey::Right, true),
          CaretKey(FormKey::Copy)},
         kMixed, 6, 1, "\xC3\xA9\xE7\x8C\xAB"},
        {"typing over a selection of wide characters",
         {CaretKey(FormKey::Left), CaretKey(FormKey::Left, true), CaretKey(FormKey::Left, true), TypeChars("\xE2\x82\xAC")},
         "a\xC3\xA9\xE2\x82\xAC" "b", 6, 6, ""},
        {"typing between multi-byte characters joins nothing",
         {CaretKey(FormKey::Home), CaretKey(FormKey::Right), CaretKey(FormKey::Right), TypeChars("\xA9")},
         "a\xC3\xA9\xC2\xA9\xE7\x8C\xAB\xF0\x9F\x90\x88" "b", 5, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::GetClipboard().SetText("");
        FormModel form = FormWithField(false, kMixed);
        for (const CaretStep& step : c.steps) {
            if (step.typed != nullptr)
                form.TypeText(step.typed);
            else
                form.PressKey(step.key, step.shift);
        }
        const FormControl& field = *form.Find(kTextField);
        EXPECT_EQ(field.text, c.text);
        EXPECT_EQ(field.caret, c.caret);
        EXPECT_EQ(field.anchor, c.anchor);
        EXPECT_EQ(Held(), c.copied);
    }

    // A click lands between characters: the field's text starts 2 pixels in,
    // 8 pixels a character.
    FormModel form = FormWithField(false, kMixed);
    const size_t starts[] = {0, 1, 3, 6, 10, 11};
    for (size_t i = 0; i < 6; ++i) {
        form.MouseDown(2 + static_cast<int>(i) * 8 + 1, 5, false);
        EXPECT_EQ(form.Find(kTextField)->caret, starts[i]) << i;
    }
    // The limit counts characters, not bytes.
    FormModel limited = FormWithField(false, "", 3);
    limited.TypeText("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_EQ(limited.Text(kTextField), "\xC3\xA9\xC3\xA9\xC3\xA9");
}

// The game hands the prompt its own text and gets its own back: typed
// characters as their Windows-1252 bytes, those it lacks left out, and a
// start text kept byte for byte.
TEST_F(FormText, TheTextPromptGivesTheGameItsOwnBytes)
{
    struct Case {
        const char* what;
        std::string start;
        const char* typed;  // after the start text, or null to keep it selected
        std::string answer;
    } cases[] = {
        {"digits", "4:00", "1:30", "1:30"},
        {"a start text kept", "caf\xE9 \x80 \x81", nullptr, "caf\xE9 \x80 \x81"},
        {"a start text that looks like UTF-8", "\xC3\xA9", nullptr, "\xC3\xA9"},
        {"typed accents and a euro sign", "", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "\xE9t\xE9 \x80"},
        {"typed characters the game cannot hold", "", "1\xE7\x8C\xAB:2\xF0\x9F\x90\x88", "1:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormModel form = plat::MakeTextPromptForm("Jump To Time", c.start);
        if (c.typed != nullptr)
            form.TypeText(c.typed);
        form.PressKey(FormKey::Enter);
        std::string answer = "unchanged";
        ASSERT_TRUE(plat::TextPromptAnswer(form, answer));
        EXPECT_EQ(answer, c.answer);
    }
}

} // namespace
