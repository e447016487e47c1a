// Boxes of our window kit sized to their text: as tall as the text's rows
// once wrapped (a one-line text with a long path wraps into many), with the
// window manager's frame inside the work area, and laid out again with the
// window's own fonts and the frame it really gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/FormWindow.h"
#include "platform/window/MessageBox.h"
#include "tests/platform/UnsavedBoxText.h"

namespace {

using plat::FormControl;
using plat::FormModel;
using plat::RectI;

const FormControl& BoxField(const FormModel& form)
{
    return form.Controls()[0];
}

bool LiesIn(const RectI& inner, const RectI& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The row of the text that holds the byte at offset.
int BoxRowOf(const FormModel& form, size_t offset)
{
    const auto rows = form.Lines(BoxField(form));
    int row = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].first <= offset)
            row = static_cast<int>(i);
    }
    return row;
}

// Every row in view, what failed and what was kept among them.
void ExpectWholeTextInView(const FormModel& form, const std::string& text)
{
    const FormControl& field = BoxField(form);
    EXPECT_GE(form.VisibleLines(field), form.LineCount(field));
    for (const char* part : {"could not be written: Permission denied.", "is kept as it was",
                             "not saved in it."}) {
        const size_t at = text.find(part);
        ASSERT_NE(at, std::string::npos) << part;
        EXPECT_LT(BoxRowOf(form, at + std::string(part).size() - 1), field.topLine + form.VisibleLines(field)) << part;
    }
    EXPECT_TRUE(LiesIn(field.rect, RectI{0, 0, form.ClientWidth(), form.ClientHeight()}));
}

const std::vector<plat::BoxButton> kBoxOk = {{plat::kIdOk, "OK", true, true}};

// Fonts of a window, which measure otherwise than the form's own metrics.
class MonoMetrics final : public plat::FormMetrics {
public:
    int CharWidth(plat::FormFont, uint32_t) override { return 7; }
    int LineHeight(plat::FormFont) override { return 13; }
};

// A one-line text wider than the screen was given a box one row tall: four
// of its 25 rows showed, and what failed was reached only by scrolling.
TEST(BoxLayout, ABoxIsAsTallAsItsTextsWrappedRows)
{
    const std::string unsaved = testutil::UnsavedFileBoxText();
    for (const RectI area : {RectI{0, 0, 1024, 768}, RectI{0, 0, 800, 600}, RectI{0, 28, 1920, 1080}}) {
        SCOPED_TRACE(testing::Message() << area.right << "x" << area.bottom);
        FormModel form = plat::MakeButtonBoxForm(unsaved, "Could Not Save", kBoxOk.data(), kBoxOk.size(), area);
        EXPECT_GT(form.LineCount(BoxField(form)), 4);
        ExpectWholeTextInView(form, unsaved);
    }
    // A short text keeps a small box.
    FormModel small = plat::MakeButtonBoxForm("Could not write profile.dat.", "Could Not Save", kBoxOk.data(), kBoxOk.size(),
                                              RectI{0, 0, 1024, 768});
    EXPECT_EQ(small.LineCount(BoxField(small)), 1);
    EXPECT_LE(small.ClientHeight(), 120);
}

// The box telling of a cut player file, a line naming two long paths, came
// up with its one row in a field three rows tall beside an empty scroll
// bar. A field is as tall as its rows, and only a field whose rows the
// work area has no room for has a scroll bar.
TEST(BoxLayout, AFieldIsAsTallAsItsRowsAndScrollsOnlyWhereTheyDoNotFit)
{
    const std::string folder = "/home/player/games/catgame-1.0/a_folder_name_that_goes_on_and_on_without_a_break";
    const std::string cut = folder + "/profile.dat could not be read in full: it is kept as " + folder +
                            "/profile.dat.bad, and the game starts without players.";
    std::string tall;
    for (int i = 0; i < 120; ++i)
        tall += "line " + std::to_string(i) + "\n";
    struct Case {
        const char* what;
        std::string text;
        RectI area;
        bool scrolls;
    };
    const Case cases[] = {
        {"a short line", "Could not write profile.dat.", RectI{0, 0, 1024, 768}, false},
        {"a cut player file, on a wide screen", cut, RectI{0, 0, 1920, 1080}, false},
        {"a cut player file, on a small screen", cut, RectI{0, 0, 800, 600}, false},
        {"a folder path wider than the screen", testutil::UnsavedFileBoxText(), RectI{0, 0, 1024, 768}, false},
        {"120 lines", tall, RectI{0, 0, 1024, 768}, true},
    };
    MonoMetrics mono;
    for (const Case& c : cases) {
        for (plat::FormMetrics* metrics : {static_cast<plat::FormMetrics*>(nullptr),
                                           static_cast<plat::FormMetrics*>(&mono)}) {
            SCOPED_TRACE(testing::Message() << c.what << (metrics == nullptr ? "" : ", in the window's fonts"));
            FormModel form = plat::MakeButtonBoxForm(c.text, "Catgame", kBoxOk.data(), kBoxOk.size(), c.area);
            form.SetMetrics(metrics);
            form.onPlace(form, c.area, plat::kGuessedWindowFrame);
            const FormControl& field = BoxField(form);
            const RectI inner = form.Inner(field);
            const int rows = form.LineCount(field);
            EXPECT_EQ(field.scrollBar, c.scrolls) << rows << " rows";
            if (c.scrolls) {
                EXPECT_GT(rows, form.VisibleLines(field));
            } else {
                EXPECT_EQ(inner.bottom - inner.top, rows * form.LineHeight(field.font)) << rows << " rows";
            }
            form.SetMetrics(nullptr);
        }
    }
}

// A 120-line box on a 1024 x 768 screen under openbox had its client area
// sized for a title bar of 32 and edges of 4; openbox's frame is placed at
// the window's corner and the box ran 16 pixels off the screen.
TEST(BoxLayout, TheWindowWithItsFrameLiesInTheWorkArea)
{
    std::string tall;
    for (int i = 0; i < 120; ++i)
        tall += "-Zeile " + std::to_string(i) + ": Gr\xC3\xB6\xC3\x9F" "e " + std::string(i * 3, 'x') + "\n";
    struct Case {
        RectI area;
        RectI frame;
    };
    const Case cases[] = {
        {{0, 0, 1024, 768}, {1, 21, 1, 5}},   // openbox's usual frame
        {{0, 0, 1024, 768}, {0, 0, 0, 0}},    // no window manager
        {{0, 28, 1366, 768}, {8, 40, 8, 8}},  // a panel above, a wide frame
        {{0, 0, 800, 600}, {2, 24, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.right << "x" << c.area.bottom << " frame " << c.frame.left << ","
                                        << c.frame.top << "," << c.frame.right << "," << c.frame.bottom);
        FormModel form = plat::MakeButtonBoxForm(tall, "FATAL ERROR", kBoxOk.data(), kBoxOk.size(), c.area, c.frame);
        const RectI outer{form.X() - c.frame.left, form.Y() - c.frame.top,
                          form.X() + form.ClientWidth() + c.frame.right,
                          form.Y() + form.ClientHeight() + c.frame.bottom};
        EXPECT_TRUE(LiesIn(outer, c.area)) << outer.left << "," << outer.top << " " << outer.right << ","
                                           << outer.bottom;
        // The room is used: only a text taller than it scrolls.
        EXPECT_GT(outer.bottom - outer.top, c.area.bottom - c.area.top - 40);
        EXPECT_GT(form.LineCount(BoxField(form)), form.VisibleLines(BoxField(form)));
        const FormControl* ok = form.Find(plat::kIdOk);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(LiesIn(ok->rect, RectI{0, 0, form.ClientWidth(), form.ClientHeight()}));
    }
}

// The window lays the box out again with its fonts and the frame it gets.
TEST(BoxLayout, TheWindowLaysTheBoxOutAgainWithItsFontsAndFrame)
{
    const std::string unsaved = testutil::UnsavedFileBoxText();
    const RectI area{0, 0, 1024, 768};
    FormModel form = plat::MakeButtonBoxForm(unsaved, "Could Not Save", kBoxOk.data(), kBoxOk.size(), area);
    ASSERT_TRUE(form.onPlace);
    MonoMetrics metrics;
    form.SetMetrics(&metrics);
    const RectI frame{1, 21, 1, 5};
    form.onPlace(form, area, frame);
    ExpectWholeTextInView(form, unsaved);
    // Seven pixels a character: the rows run to the field's width.
    const RectI inner = form.Inner(BoxField(form));
    for (const auto& row : form.Lines(BoxField(form)))
        EXPECT_LE(form.TextWidth(plat::FormFont::Fixed, std::string_view(unsaved).substr(row.first, row.second - row.first)),
                  inner.right - inner.left);
    EXPECT_TRUE(LiesIn(RectI{form.X() - 1, form.Y() - 21, form.X() + form.ClientWidth() + 1,
                             form.Y() + form.ClientHeight() + 5},
                       area));
    form.SetMetrics(nullptr);
}

} // namespace
