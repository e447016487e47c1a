/*
 * Checks how Zest::Graphics places, colours, wraps and measures text, using fonts with simple
 * fixed metrics so every expected coordinate can be worked out by hand. Graphics asks the font for
 * widths and line metrics, then hands it runs of text. The font writes each run down as a string,
 * and the tests compare that list with the expected one. GoogleTest builds a fresh fixture for
 * each test, so the list and the current colour start clean every time. The parameterised suites
 * hold one string per case, while the single tests cover state that has to survive across runs,
 * lines or calls.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "media/fonts/Font.h"
#include "media/images/Graphics.h"
#include "tests/media/RecordingImage.h"

using testsupport::RecordingImage;
using Calls = std::vector<std::string>;

namespace {

// Every character is 6 pixels wide; ascent 8 with 1 of padding, height 10,
// line spacing 12, descent 2. Drawing writes "x,y text colour" down.
class FixedFont : public Zest::Font {
public:
    // These four fields are enough for the base class to answer the metric getters, so none of
    // those getters is overridden here.
    FixedFont()
    {
        mAscent = 8;
        mAscentPadding = 1;
        mHeight = 10;
        mLineSpacingOffset = 2;
    }
    // Counts every character, carets included: a raw "^FF0000^" would measure 48, so Graphics has
    // to take escapes out before asking for a width.
    int32_t StringWidth(const std::string& text) override { return 6 * static_cast<int32_t>(text.size()); }
    void DrawString(Zest::Graphics* g, int32_t x, int32_t y, const std::string& text, const Zest::Color& color,
                    const Zest::Rect&) override
    {
        // Like every font, it draws into the context's image, and the null
        // image keeps nothing.
        if (g->mDestImage == Zest::gNullImage)
            return;
        // snprintf cuts anything longer than 95 characters, so keep test strings short enough for
        // the colour at the end to survive.
        char line[96];
        std::snprintf(line, sizeof(line), "%d,%d %s %08x", x, y, text.c_str(), color.ToARGB());
        mCalls.push_back(line);
    }
    // The copy also takes the calls recorded so far; whatever is drawn through it later does not
    // show up in the original's list.
    Zest::Font* Duplicate() override { return new FixedFont(*this); }

    Calls mCalls;
};

// A font that only knows how wide a string is.
class WidthOnlyFont : public Zest::Font {
public:
    // The extra 1 makes widths non-additive: one character is 6 but two are 11. That tells
    // measuring a character alone apart from subtracting widths.
    int32_t StringWidth(const std::string& text) override { return 5 * static_cast<int32_t>(text.size()) + 1; }
    Zest::Font* Duplicate() override { return new WidthOnlyFont(*this); }
};

class TextTest : public ::testing::Test {
protected:
    // mFont is declared after mGraphics and so is constructed later; by the time SetUp runs, both
    // exist.
    void SetUp() override { mGraphics.SetFont(&mFont); }

    RecordingImage mDest{200, 200};
    Zest::Graphics mGraphics{&mDest};
    FixedFont mFont;
};

// Descent is derived as height less ascent, 10 - 8 = 2, and line spacing as height plus offset, 10
// + 2 = 12. The kerned width of 'x' after 'A' stays 6, so by default the previous character has no
// influence.
TEST(FontTest, BaseMetricsFollowTheFourFields)
{
    FixedFont font;
    EXPECT_EQ(font.GetAscent(), 8);
    EXPECT_EQ(font.GetAscentPadding(), 1);
    EXPECT_EQ(font.GetHeight(), 10);
    EXPECT_EQ(font.GetDescent(), 2);
    EXPECT_EQ(font.GetLineSpacingOffset(), 2);
    EXPECT_EQ(font.GetLineSpacing(), 12);

    WidthOnlyFont widths;
    EXPECT_EQ(widths.CharWidth('x'), 6);
    EXPECT_EQ(widths.CharWidthKern('x', 'A'), 6);
}

TEST_F(TextTest, DrawStringNeedsAFont)
{
    mGraphics.Translate(5, 5);
    mGraphics.DrawString("ab", 1, 2);
    // With no font set the second call must return quietly, leaving only "ab" in the list.
    mGraphics.SetFont(nullptr);
    mGraphics.DrawString("cd", 1, 2);
    // The font applies the translation itself.
    EXPECT_EQ(mFont.mCalls, Calls{"1,2 ab ff000000"});
}

// --- colour escapes -----------------------------------------------------------

struct EscapeCase {
    const char* text;
    bool escapes;
    // The colour that ^oldclr^ goes back to, as RGB; -1 means the colour that was current when the
    // call began.
    int32_t initialColor;
    Calls calls;
    int32_t width;
    // Drawing leaves the last escape's colour set in the Graphics, unlike a measuring call.
    uint32_t colorAfter;
};

class ColorEscapeTest : public TextTest, public ::testing::WithParamInterface<EscapeCase> {};

// The current colour is translucent blue: escapes keep its alpha.
TEST_P(ColorEscapeTest, DrawsRunsInTheirColours)
{
    const EscapeCase& c = GetParam();
    mGraphics.SetColor(Zest::Color(0, 0, 255, 128));
    mGraphics.mColorEscapes = c.escapes;
    int32_t width = mGraphics.DrawColoredString(c.text, 0, 0, 0, -1, true, 0, -1, c.initialColor);
    EXPECT_EQ(mFont.mCalls, c.calls) << c.text;
    EXPECT_EQ(width, c.width) << c.text;
    EXPECT_EQ(mGraphics.GetColor().ToARGB(), c.colorAfter) << c.text;
}

// A colour escape is eight characters: a caret, six for the colour and one closer. If the string
// ends before the eighth, the rest is dropped and the colour stays, so "AB^FF0000" draws only AB
// with width 12. Six characters that are neither hex digits nor oldclr give black with the current
// alpha. The text before an escape is drawn even when empty, which is why a leading escape records
// a run without text. With escapes off, all ten characters are drawn, 60 wide.
INSTANTIATE_TEST_SUITE_P(
    Graphics, ColorEscapeTest,
    ::testing::Values(
        EscapeCase{"a^^b", true, -1, {"0,0 a^b 800000ff"}, 18, 0x800000ffu},
        EscapeCase{"^^", true, -1, {"0,0 ^ 800000ff"}, 6, 0x800000ffu},
        EscapeCase{"A^FF0000^B", true, -1, {"0,0 A 800000ff", "6,0 B 80ff0000"}, 12, 0x80ff0000u},
        // The eighth character closes the escape unread; digits in either case.
        EscapeCase{"A^00ff00xB", true, -1, {"0,0 A 800000ff", "6,0 B 8000ff00"}, 12, 0x8000ff00u},
        EscapeCase{"AB^FF00", true, -1, {"0,0 AB 800000ff"}, 12, 0x800000ffu},
        EscapeCase{"AB^FF0000", true, -1, {"0,0 AB 800000ff"}, 12, 0x800000ffu},
        EscapeCase{"^FF0000^a^oldclr^b", true, -1,
                   {"0,0  800000ff", "0,0 a 80ff0000", "6,0 b 800000ff"}, 12, 0x800000ffu},
        EscapeCase{"a^oldclr^b", true, 0x00112233, {"0,0 a 800000ff", "6,0 b 80112233"}, 12, 0x80112233u},
        EscapeCase{"a^oldxyz^b", true, -1, {"0,0 a 800000ff", "6,0 b 80000000"}, 12, 0x80000000u},
        EscapeCase{"a^zz0000^b", true, -1, {"0,0 a 800000ff", "6,0 b 80000000"}, 12, 0x80000000u},
        EscapeCase{"a^FF0000^b", false, -1, {"0,0 a^FF0000^b 800000ff"}, 60, 0x800000ffu}));

struct JustifyCase {
    const char* text;
    int32_t width;
    int32_t justification;
    Calls calls;
};

class JustifyTest : public TextTest, public ::testing::WithParamInterface<JustifyCase> {};

// Free space is the width less the measured text: "abcd" in 100 leaves 76, so centring starts at
// 10 + 38 = 48 and right alignment at 10 + 76 = 86. An unknown justification such as 7 falls back
// to left.
TEST_P(JustifyTest, PlacesTheMeasuredWidth)
{
    const JustifyCase& c = GetParam();
    mGraphics.DrawColoredString(c.text, 10, 0, c.width, c.justification, true, 0, -1, -1);
    EXPECT_EQ(mFont.mCalls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Graphics, JustifyTest,
    ::testing::Values(JustifyCase{"abcd", 100, -1, {"10,0 abcd ff000000"}},
                      JustifyCase{"abcd", 100, 0, {"48,0 abcd ff000000"}},
                      JustifyCase{"abc", 100, 0, {"51,0 abc ff000000"}},
                      JustifyCase{"abcd", 100, 1, {"86,0 abcd ff000000"}},
                      JustifyCase{"abcd", 100, 7, {"10,0 abcd ff000000"}},
                      // (5 - 18) / 2 rounds toward zero.
                      JustifyCase{"abc", 5, 0, {"4,0 abc ff000000"}},
                      // Escapes take no room.
                      JustifyCase{"a^FF0000^b", 100, 1, {"98,0 a ff000000", "104,0 b ffff0000"}}));

// With the draw flag false the escape is still parsed, so only the four letters count, 4 * 6 = 24,
// but the colour is put back afterwards.
TEST_F(TextTest, MeasuringDrawsNothingAndKeepsTheColour)
{
    int32_t width = mGraphics.DrawColoredString("ab^FF0000^cd", 0, 0, 0, -1, false, 0, -1, -1);
    EXPECT_EQ(width, 24);
    EXPECT_TRUE(mFont.mCalls.empty());
    EXPECT_EQ(mGraphics.GetColor(), Zest::Color(0, 0, 0, 255));
}

// Each call uses its own y, so the list shows which calls drew. A length of -1 or one past the end
// runs to the end of the string. A start at the end or a length of zero returns -1 and draws
// nothing, hence no entries at y 4 and 5.
TEST_F(TextTest, PartsOfTheString)
{
    mGraphics.DrawColoredString("abcdef", 0, 0, 0, -1, true, 2, 3, -1);
    mGraphics.DrawColoredString("abcdef", 0, 1, 0, -1, true, 2, -1, -1);
    mGraphics.DrawColoredString("abcdef", 0, 2, 0, -1, true, 2, 100, -1);
    EXPECT_EQ(mGraphics.DrawColoredStringPart(2, 10, 6, "abcdef", 0, 3, 0, -1, -1), 24);
    EXPECT_EQ(mGraphics.DrawColoredStringPart(6, 1, 6, "abcdef", 0, 4, 0, -1, -1), -1);
    EXPECT_EQ(mGraphics.DrawColoredStringPart(0, 0, 6, "abcdef", 0, 5, 0, -1, -1), -1);
    EXPECT_EQ(mFont.mCalls, (Calls{"0,0 cde ff000000", "0,1 cdef ff000000", "0,2 cdef ff000000",
                                   "0,3 cdef ff000000"}));
}

// --- wrapping ----------------------------------------------------------------------

struct WrapCase {
    const char* name;
    const char* text;
    int32_t width;
    Calls calls;
    int32_t height;
};

class WrapTest : public TextTest, public ::testing::WithParamInterface<WrapCase> {};

// The rectangle starts at (10, 20); the first line's base line is 7 below.
TEST_P(WrapTest, BreaksLines)
{
    const WrapCase& c = GetParam();
    int32_t height = mGraphics.DrawWrappedString(Zest::Rect(10, 20, c.width, 100), c.text, -1, -1);
    EXPECT_EQ(mFont.mCalls, c.calls) << c.name;
    EXPECT_EQ(height, c.height) << c.name;
    // Measuring must agree with drawing, since callers may size a box from one and fill it with
    // the other.
    EXPECT_EQ(mGraphics.MeasureWrappedString(c.text, c.width, -1), c.height) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Graphics, WrapTest,
    ::testing::Values(
        WrapCase{"fits", "abc def", 60, {"10,27 abc def ff000000"}, 9},
        WrapCase{"two words", "abc def", 24, {"10,27 abc ff000000", "10,39 def ff000000"}, 21},
        // The line ends before the space that overflowed; the next one skips the
        // spaces left.
        WrapCase{"spaces after the break", "abc   def", 24, {"10,27 abc  ff000000", "10,39 def ff000000"}, 21},
        WrapCase{"over-long word",
                 "abcdefgh",
                 20,
                 {"10,27 abc ff000000", "10,39 def ff000000", "10,51 gh ff000000"},
                 33},
        WrapCase{"narrower than one character",
                 "abc",
                 3,
                 {"10,27 a ff000000", "10,39 b ff000000", "10,51 c ff000000"},
                 33},
        WrapCase{"newline", "ab\ncd", 60, {"10,27 ab ff000000", "10,39 cd ff000000"}, 21},
        WrapCase{"trailing newline", "ab\n", 60, {"10,27 ab ff000000"}, 21},
        WrapCase{"blank line", "ab\n\ncd", 60, {"10,27 ab ff000000", "10,51 cd ff000000"}, 33},
        WrapCase{"two carets measure as one", "a^^b", 18, {"10,27 a^b ff000000"}, 9},
        WrapCase{"two carets overflow together",
                 "a^^b",
                 6,
                 {"10,27 a ff000000", "10,39 ^ ff000000", "10,51 b ff000000"},
                 33},
        WrapCase{"escapes take no room", "^FF0000^abc", 18, {"10,27  ff000000", "10,27 abc ffff0000"}, 9},
        WrapCase{"empty", "", 60, {}, -3}));

// The second line has no red escape of its own yet starts red, and its ^oldclr^ returns to the
// blue from before the whole call, not to the red the line began with.
TEST_F(TextTest, EscapesCarryIntoLaterLinesAndTheColourComesBack)
{
    mGraphics.SetColor(Zest::Color(0, 0, 255));
    mGraphics.DrawWrappedString(Zest::Rect(10, 20, 24, 100), "^FF0000^ab cd^oldclr^e", -1, -1);
    EXPECT_EQ(mFont.mCalls, (Calls{"10,27  ff0000ff", "10,27 ab ffff0000", "10,39 cd ffff0000", "22,39 e ff0000ff"}));
    EXPECT_EQ(mGraphics.GetColor(), Zest::Color(0, 0, 255));
}

// Each line is justified by its own width: in 30, "abc" leaves 12 and "defg" leaves 6, giving 22
// and 16 on the right, 16 and 13 when centred.
TEST_F(TextTest, WrappedLinesAreJustifiedInTheRectangle)
{
    mGraphics.DrawWrappedString(Zest::Rect(10, 20, 30, 100), "abc defg", -1, 1);
    mGraphics.DrawWrappedString(Zest::Rect(10, 20, 30, 100), "abc defg", -1, 0);
    EXPECT_EQ(mFont.mCalls, (Calls{"22,27 abc ff000000", "16,39 defg ff000000", "16,27 abc ff000000",
                                   "13,39 defg ff000000"}));
}

TEST_F(TextTest, ExplicitLineSpacing)
{
    // The 20 replaces the font's 12 between base lines only; the first stays at 27, and the height
    // is 7 + 20 + 2 = 29.
    int32_t height = mGraphics.DrawWrappedString(Zest::Rect(10, 20, 24, 100), "abc def", 20, -1);
    EXPECT_EQ(mFont.mCalls, (Calls{"10,27 abc ff000000", "10,47 def ff000000"}));
    EXPECT_EQ(height, 29);
}

// Lines broken at a space are drawn only near the clip; the last line always.
TEST_F(TextTest, LinesOutsideTheClipAreSkipped)
{
    mGraphics.ClipRect(0, 40, 200, 100);
    // Skipped lines still count towards the height: three lines give 7 + 24 + 2 = 33.
    EXPECT_EQ(mGraphics.DrawWrappedString(Zest::Rect(10, 20, 24, 100), "abc def ghi", -1, -1), 33);
    EXPECT_EQ(mFont.mCalls, Calls{"10,51 ghi ff000000"});

    mFont.mCalls.clear();
    mGraphics.ClearClipRect();
    mGraphics.ClipRect(0, 0, 200, 20);
    mGraphics.DrawWrappedString(Zest::Rect(10, 20, 24, 100), "abc def ghi", -1, -1);
    EXPECT_EQ(mFont.mCalls, (Calls{"10,27 abc ff000000", "10,51 ghi ff000000"}));
}

TEST_F(TextTest, MeasuringWrappedTextDrawsNothing)
{
    mGraphics.SetColor(Zest::Color(1, 2, 3));
    // The escape switches to red while measuring, yet neither the font, the image nor the caller's
    // colour may show any trace of it.
    EXPECT_EQ(mGraphics.MeasureWrappedString("^FF0000^abc def", 24, -1), 21);
    EXPECT_TRUE(mFont.mCalls.empty());
    EXPECT_TRUE(mDest.mCalls.empty());
    EXPECT_EQ(mGraphics.GetColor(), Zest::Color(1, 2, 3));
}

} // namespace
