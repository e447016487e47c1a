// The layout file "data\resources.lyt": the settings item, every screen and
// dialog item with the objects the game's screens look up, the resource
// table of the user interface's pictures and the text table.
//
// The look is plain: gradient backgrounds and plates, rounded buttons with
// three state cels, white text in the image fonts named by role. Everything
// is laid out for the 800 x 600 window; dialogs place their objects in
// screen coordinates over a plate at the window's middle.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "LayoutAnimated.h"
#include "ObjectPaths.h"
#include "SampleTree.h"
#include "UiImages.h"
#include "tools/LytWriter.h"

namespace sampledata {

namespace {

using lyttools::Object;
using lyttools::Properties;
using lyttools::Record;

// The settings item, the root rectangles, the backgrounds and the centring in Frame follow these
// two values. The objects inside the screens use literal coordinates worked out for 800 x 600, as
// do the shop tutorial's objects and the statistics rows, so a new size means moving those by
// hand.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Written as 0xRRGGBB for reading; these values must pass through Colour before they go into a
// property, because the layout wants red in the low byte.
constexpr uint32_t kTextWhite = 0xFFFFFF;
constexpr uint32_t kTextDark = 0x202840;
constexpr uint32_t kTextGold = 0xFFD23C;

// The colour notation: one decimal number, red in its low byte.
std::string Colour(uint32_t rgb)
{
    // Swaps the outer bytes and keeps green in the middle. kTextGold, 0xFFD23C, splits into 255,
    // 210 and 60 and comes out as 255 + 210 * 256 + 60 * 65536 = 3986175. The masks drop whatever
    // stands above the low 24 bits.
    const uint32_t r = (rgb >> 16) & 0xFF;
    const uint32_t g = (rgb >> 8) & 0xFF;
    const uint32_t b = rgb & 0xFF;
    return std::to_string(r | (g << 8) | (b << 16));
}

// The rectangle that starts the property list of nearly all objects here. The numbers are window
// coordinates, for a dialog's children too: nothing here subtracts the parent's position.
Properties At(int x, int y, int w, int h)
{
    return {{"_intX", std::to_string(x)},
            {"_intY", std::to_string(y)},
            {"_intWidth", std::to_string(w)},
            {"_intHeight", std::to_string(h)}};
}

// Joins two property lists, the second after the first. It doesn't look for a key that is in both:
// such a key would stand in the result twice, so callers pass extras that At and the picture key
// don't already give.
Properties With(Properties props, Properties more)
{
    // Both lists are taken by value, so the strings can be moved out of this copy without touching
    // the caller's list.
    for (auto& p : more)
        props.push_back(std::move(p));
    return props;
}

// A plain picture, kind 3 with 0. The bars share the 3 but take 1 as their second number, and the
// firework takes 6. The properties come out as rectangle, picture key, then the extras, such as a
// shop price or an additive draw mode.
Record Sprite(const std::string& name, const std::string& image, int x, int y, int w, int h, Properties more = {})
{
    return Object(name, 3, 0, With(At(x, y, w, h), With({{"_keyImg", image}}, std::move(more))));
}

// A text: align -1 left, 0 centre, 1 right.
Record Label(const std::string& name, const std::string& textKey, const char* font, int x, int y, int w, int h,
             int align = 0, uint32_t rgb = kTextWhite)
{
    // An empty text key leaves "_keyText" out altogether instead of writing an empty one. Labels
    // such as "txt_scores" are made that way: they have a font, a place and a colour but name no
    // entry of the text table.
    Properties props = At(x, y, w, h);
    if (!textKey.empty())
        props.push_back({"_keyText", textKey});
    props.push_back({"_strFontName", font});
    props.push_back({"_intAlign", std::to_string(align)});
    props.push_back({"_intLineSpacing", "-1"});
    props.push_back({"_colorItem", Colour(rgb)});
    return Object(name, 4, 0, props);
}

// Kind 5 with 0, its text always white. As in Label, an empty text key writes no "_keyText"; the
// round menu button and the key buttons of the controls dialog rely on that. The image is a
// resource key, so it needs a row in the table that AddLayout fills.
Record Button(const std::string& name, const std::string& image, const std::string& textKey, int x, int y, int w,
              int h, const char* font = "FONT_GENERAL")
{
    Properties props = At(x, y, w, h);
    props.push_back({"_keyImg", image});
    if (!textKey.empty())
        props.push_back({"_keyText", textKey});
    props.push_back({"_strFontName", font});
    props.push_back({"_colorItem", Colour(kTextWhite)});
    return Object(name, 5, 0, props);
}

// A button of the second sort, 5 with 1, fixed at 32 x 32 and without a text. The caller sets a
// Label beside it: in the options dialog the box ends at f.x + 62 and its label starts at f.x +
// 74, which leaves 12 pixels between them.
Record Check(const std::string& name, int x, int y)
{
    return Object(name, 5, 1, With(At(x, y, 32, 32), {{"_keyImg", "chk_box"}}));
}

// Built from the same kind as the loading bars, 3 with 1, and the same fill, back and type
// properties, plus a knob picture under "_keyImgCenterBar". The size is fixed at 200 x 16, so
// callers choose just the place.
Record Slider(const std::string& name, int x, int y)
{
    return Object(name, 3, 1,
                  With(At(x, y, 200, 16), {{"_keyImg", "slider_fill"},
                                           {"_keyImgBackBar", "slider_back"},
                                           {"_keyImgCenterBar", "slider_knob"},
                                           {"_floatDelta", "0.05"},
                                           {"_strTypeBar", "HOR_LEFT"}}));
}

// Covers the whole window, so it has to be the first child of its screen, as it is in the lists
// below; the other objects are meant to lie over it.
Record Background(const std::string& image)
{
    return Sprite("sprBack", image, 0, 0, kWidth, kHeight);
}

// Wraps a screen's objects in a root of kind 1 that spans the window. The order of the children is
// kept. A dialog gets its root from Dialog instead, with kind 2 and the plate's rectangle.
Record Menu(std::vector<Record> children)
{
    return Object("root", 1, 0, At(0, 0, kWidth, kHeight), std::move(children));
}

// A dialog: its plate centred in the window, w x h, then its objects.
struct DialogFrame {
    // The plate's rectangle in window coordinates. Callers add x and y to each child's offset
    // themselves, so the frame given to Dialog must be the one the children were placed with.
    int x, y, w, h;
};

// Centres a plate: 400 x 220 gives x = (800 - 400) / 2 = 200 and y = (600 - 220) / 2 = 190. The
// division drops a half pixel when the difference is odd, and a plate larger than the window would
// start at a negative coordinate.
DialogFrame Frame(int w, int h)
{
    return {(kWidth - w) / 2, (kHeight - h) / 2, w, h};
}

// Puts the plate first, then the title if there is one, then the caller's objects in their own
// order. Children aren't shifted by the frame; they must arrive in window coordinates. The extras
// go on the root, not on the plate, which is how the score dialog hands over its row count and
// gap.
Record Dialog(const DialogFrame& f, const std::string& titleKey, std::vector<Record> children, Properties more = {})
{
    std::vector<Record> all;
    all.push_back(Sprite("sprPlate", "plate_dialog", f.x, f.y, f.w, f.h));
    // The title takes the strip from 16 to 46 pixels below the plate's top, with 20 pixels free at
    // each side. Dialogs with a title start their own objects at f.y + 56 or lower; the shop
    // tutorial starts its text at f.y + 50.
    if (!titleKey.empty())
        all.push_back(Label("txtTitle", titleKey, "FONT_GENERAL", f.x + 20, f.y + 16, f.w - 40, 30, 0, kTextGold));
    for (auto& child : children)
        all.push_back(std::move(child));
    return Object("root", 2, 0, With(At(f.x, f.y, f.w, f.h), std::move(more)), std::move(all));
}

// A question dialog: a text and a yes and a no button.
Record Question(const std::string& textKey, bool withNo = true)
{
    // The frame is 200, 190, 400, 220, so the button row stands at y 190 + 220 - 64 = 346 and ends
    // 24 pixels above the plate's lower edge.
    const DialogFrame f = Frame(400, 220);
    std::vector<Record> children;
    children.push_back(Label("txtDlg", textKey, "FONT_GENERAL", f.x + 30, f.y + 40, f.w - 60, 100));
    // With both buttons, Yes spans x 240 to 380 and No 420 to 560, each 40 pixels in from the
    // plate's side.
    if (withNo) {
        children.push_back(Button("btnYes", "btn_yes", "yes", f.x + 40, f.y + f.h - 64, 140, 40));
        children.push_back(Button("btnNo", "btn_no", "no", f.x + f.w - 180, f.y + f.h - 64, 140, 40));
    } else {
        // The single button keeps the name "btnYes" although it shows the "ok" text, so a screen
        // that looks it up finds the same name in both forms. It is centred at x 200 + (400 - 140)
        // / 2 = 330.
        children.push_back(Button("btnYes", "btn_yes", "ok", f.x + (f.w - 140) / 2, f.y + f.h - 64, 140, 40));
    }
    return Dialog(f, "", std::move(children));
}

// --- the items ---------------------------------------------------------------

void AddItems(lyttools::Layout& layout)
{
    // Appends one named item; the items stand in the layout in the order of these calls. The root
    // is moved in, so a record built beforehand is spent after the call.
    auto item = [&](const char* name, Record root) { layout.items.push_back({name, std::move(root)}); };

    // The settings item has no children and no rectangle, just properties. The resolution is taken
    // from the constants, so it can't drift from the size the roots and backgrounds use.
    item("Trellis", Object("sMain", 0, 0,
                           {{"_strNameGame", "catgame"},
                            {"_strVersion", "1.0"},
                            {"_strCompany", "catgame"},
                            {"_intXResolution", std::to_string(kWidth)},
                            {"_intYResolution", std::to_string(kHeight)}}));

    // An empty child list: the item exists under its name with a full-window root and no objects
    // of its own.
    item("mnSplash", Menu({}));

    // "Click to go on" stands in the bottom right, where the main menu that
    // follows has no button: a double click on it must not press one.
    item("mnLoading",
         Menu({Background("bg_loading"),
               Label("txtTitle", "title", "FONT_STAGE", 100, 180, 600, 80),
               Object("loadingBar", 3, 1,
                      With(At(100, 460, 600, 24), {{"_keyImg", "bar_fill"},
                                                   {"_keyImgBackBar", "bar_back"},
                                                   {"_floatDelta", "0.02"},
                                                   {"_strTypeBar", "HOR_LEFT"}})),
               Label("txtLoading", "loading", "FONT_GENERAL", 250, 500, 300, 30),
               Button("btnClickHere", "btn_main", "click_here", 540, 530, 240, 52)}));

    // Six buttons, 240 wide and centred at x 280, stand 64 apart: 52 of height and 12 of gap, from
    // y 180 to 552. The column ends at x 520, and the loading screen's button starts at 540. A
    // button added here to the right of 540 near the bottom could be hit by the second half of a
    // double click there.
    item("mnMainMenu",
         Menu({Background("bg_main"),
               Label("txtTitle", "title", "FONT_STAGE", 100, 40, 600, 80),
               Label("welcome_txt", "welcome", "FONT_GENERAL", 100, 130, 600, 30),
               Button("btnStart", "btn_main", "btn_start", 280, 180, 240, 52),
               Button("btnWelcome", "btn_main", "btn_player", 280, 244, 240, 52),
               Button("btnOptions", "btn_main", "btn_options", 280, 308, 240, 52),
               Button("btnScore", "btn_main", "btn_score", 280, 372, 240, 52),
               Button("btnShop", "btn_main", "btn_shop", 280, 436, 240, 52),
               Button("btnExit", "btn_main", "btn_exit", 280, 500, 240, 52)}));

    // The five stars share one centred place, x = (800 - 64) / 2 = 368, and differ in name alone.
    // The loading text and the button also share a place, both starting at y 510, so they would
    // overlap if they were visible together.
    item("mnLoadLevel",
         Menu({Background("bg_loadlevel"),
               Sprite("sprLoading1", "icon_star", 368, 120, 64, 64),
               Sprite("sprLoading2", "icon_star", 368, 120, 64, 64),
               Sprite("sprLoading3", "icon_star", 368, 120, 64, 64),
               Sprite("sprLoading4", "icon_star", 368, 120, 64, 64),
               Sprite("sprLoading5", "icon_star", 368, 120, 64, 64),
               Object("sprBar", 3, 1,
                      With(At(100, 470, 600, 24), {{"_keyImg", "bar_fill"},
                                                   {"_keyImgBackBar", "bar_back"},
                                                   {"_floatDelta", "1"},
                                                   {"_strTypeBar", "HOR_LEFT"}})),
               Label("txtLoading", "loading", "FONT_GENERAL", 250, 510, 300, 30),
               Button("btnClickHere", "btn_main", "click_here", 280, 510, 240, 52)}));

    // Yes spans x 220 to 360 and No 440 to 580, which leaves 40 pixels on each side of the
    // window's middle at 400. The button names match those of the question dialogs.
    item("mnGameOver",
         Menu({Background("bg_gameover"),
               Label("txtTitle", "game_over", "FONT_STAGE", 100, 150, 600, 80),
               Label("txtQuestion", "game_over_question", "FONT_GENERAL", 100, 260, 600, 40),
               Button("btnYes", "btn_yes", "yes", 220, 340, 140, 40),
               Button("btnNo", "btn_no", "no", 440, 340, 140, 40)}));

    // The game screen's own objects; the HUD comes from "DATA\game_menu.ini".
    // The menu button sits below the HUD's star counter in the top right,
    // its right edge in line with the HUD's plates; while a story runs, Skip
    // stands there instead, clear of the story's characters at the bottom
    // corners.
    item("mnGame", Menu({Sprite("sprMenu", "plate_small", 734, 50, 58, 56),
                         Button("btnMenu", "btn_round", "", 739, 54, 48, 48),
                         Button("btnSkip", "btn_small", "btn_skip", 650, 56, 140, 40)}));

    // The story slides and the ending.
    item("mnSlide", Menu({Button("btnSkip", "btn_small", "btn_skip", 640, 550, 140, 40),
                          Button("btnMenu", "btn_round", "", 740, 8, 48, 48)}));
    // A lone Skip button, 10 pixels from the top and from the right edge (650 + 140 = 790). There
    // is no background object and, unlike on the slides, no menu button.
    item("mnFinal", Menu({Button("btnSkip", "btn_small", "btn_skip", 650, 10, 140, 40)}));

    // The white plane covers the background and the firework and is drawn additively. It therefore
    // starts with alpha 0: at full strength, adding white over the whole window would wash out
    // what lies beneath it. The title, text and button come after it in the list.
    item("mnWin", Menu({Background("bg_win"),
                        Object("firework", 3, 6, With(At(0, 0, kWidth, kHeight),
                                                      {{"_intMaxEmitters", "40"}, {"_intMaxParticles", "3000"}})),
                        Sprite("sprAddPlane", "white_plane", 0, 0, kWidth, kHeight,
                               {{"_intAlphaSpr", "0"}, {"_strModeDraw", "ADD"}}),
                        Label("txtTitle", "win_title", "FONT_STAGE", 100, 120, 600, 80),
                        Label("txtText", "win_text", "FONT_GENERAL", 150, 220, 500, 120),
                        Button("btnContinue", "btn_main", "btn_continue", 280, 480, 240, 52)}));

    // The world map: the map itself is the screen's level; these lie over it.
    item("mnMapMenu",
         Menu({Sprite("sprTop", "plate_small", 220, 4, 360, 64),
               Label("txtLevel0", "", "FONT_GENERAL", 230, 10, 340, 26),
               Label("txtLevel1", "", "FONT_GENERAL", 230, 36, 340, 26, 0, kTextGold),
               Sprite("sprScorePlate", "plate_small", 8, 4, 200, 40),
               Sprite("sprCoin", "icon_coin", 16, 8, 32, 32),
               Label("txt_scores", "", "FONT_GENERAL", 56, 12, 140, 26, -1),
               Sprite("sprStarPlate", "plate_small", 8, 48, 120, 40),
               Sprite("sprStar", "icon_star", 16, 52, 32, 32),
               Label("txt_stars", "", "FONT_GENERAL", 56, 56, 60, 26, -1),
               Sprite("shopGlow0", "glow_big", 4, 504, 140, 96, {{"_strModeDraw", "ADD"}}),
               Sprite("shopGlow1", "glow_big", 24, 520, 100, 70, {{"_strModeDraw", "ADD"}}),
               Button("btnTrophy", "btn_small", "btn_shop", 8, 552, 140, 40),
               Button("btnPlay", "btn_main", "btn_play", 552, 540, 240, 52),
               Button("btnMenu", "btn_small", "btn_menu", 652, 8, 140, 40),
               Sprite("sprTips", "tips_plate", 150, 400, 500, 120),
               Label("txtTips", "map_tips", "FONT_TUTORIAL", 170, 416, 460, 90)}));

    // The shop: four categories, each with its picture in five stages, its
    // icon with the next price and its buy button.
    {
        // The list is gathered in a vector because the category loops add to it; the background
        // goes in before them to stay at the bottom.
        std::vector<Record> children;
        children.push_back(Background("bg_shop"));
        children.push_back(Label("txtTitle", "shop_title", "FONT_STAGE", 200, 4, 400, 60));
        children.push_back(Sprite("sprScorePlate", "plate_small", 8, 8, 200, 40));
        children.push_back(Sprite("sprCoin", "icon_coin", 16, 12, 32, 32));
        children.push_back(Label("txt_scores", "", "FONT_GENERAL", 56, 16, 140, 26, -1));
        // Each word builds both object names and picture keys: "home" gives the object
        // "spr_home01" with the picture "shop_home01", and the icon "small_home01". Changing a
        // word here means changing the picture keys as well.
        const char* const categories[] = {"home", "land", "ship", "veran"};
        // One price list serves all four categories, by stage. A whole category costs 1000 + 2000
        // + 3000 + 4000 + 5000 = 15000, the full shop 60000.
        const int costs[] = {1000, 2000, 3000, 4000, 5000};
        for (int c = 0; c < 4; ++c) {
            // The remainder picks the column and the quotient the row: c = 0 to 3 gives 20,80,
            // then 410,80, then 20,310, then 410,310. With frames of 370 x 210 that leaves 20
            // pixels between them, and the lower row ends at y 520, above the buttons at 552.
            const int x = 20 + (c % 2) * 390;
            const int y = 80 + (c / 2) * 230;
            const std::string name = categories[c];
            children.push_back(Sprite("sprFrame_" + name, "shop_frame", x, y, 370, 210));
            // The five stage pictures lie exactly on top of one another and are told apart by
            // name. Each carries its own price in "_iCost".
            for (int i = 0; i < 5; ++i) {
                // Stages count from 01 in names and keys, while costs counts from 0: i = 0 makes
                // "01" with the price 1000. Two digits and the terminator fit easily in the eight
                // bytes.
                char number[8];
                std::snprintf(number, sizeof number, "%02d", i + 1);
                children.push_back(Sprite("spr_" + name + number, "shop_" + name + number, x + 10, y + 10, 220, 171,
                                          {{"_iCost", std::to_string(costs[i])}}));
            }
            // The icon is laid out with the first stage's picture. It and the price below stand to
            // the right of the stage picture, which ends at x + 230.
            children.push_back(Sprite("spr_icon_" + name, "small_" + name + "01", x + 260, y + 20, 64, 50));
            children.push_back(
                Label("txt_" + name + "_icon", "", "FONT_GENERAL", x + 240, y + 80, 110, 26, 0, kTextDark));
            // The buy button is a plain sprite with a separate label over it, not a Button object,
            // so it has neither a button's kind nor its text properties. The label sits 8 pixels
            // lower than the sprite to bring its text near the middle of the 40 rows.
            children.push_back(Sprite("spr_btn_" + name, "shop_green", x + 240, y + 120, 120, 40));
            children.push_back(Label("txt_" + name + "_buy", "shop_buy", "FONT_GENERAL", x + 240, y + 128, 120, 26));
        }
        children.push_back(Button("button_menu", "btn_small", "btn_menu", 8, 552, 140, 40));
        children.push_back(Button("button_next", "btn_small", "btn_map", 652, 552, 140, 40));
        // The vector is spent here; what belongs to the shop has to be pushed before this line.
        item("mnShop", Menu(std::move(children)));
    }

    // --- dialogs -------------------------------------------------------------
    item("dlgExit", Question("exit_question"));
    // The four question dialogs without a second argument have identical objects at identical
    // places and differ only in the item's name and the text key.
    item("dlgDelete", Question("delete_question"));
    // This one is a notice and not a question: false drops the No button and centres the other,
    // which then reads "OK".
    item("dlgDublicate", Question("duplicate_message", false));
    item("dlgClearScore", Question("clear_question"));
    // With an empty key the "txtDlg" label has no text from the table, while both buttons are
    // there as usual.
    item("dlgBuyLevel", Question(""));
    {
        // Same geometry as a question with one button, but the button is named "btnOk" and not
        // "btnYes". A screen finds its objects by name, so the two forms can't be swapped.
        const DialogFrame f = Frame(400, 220);
        item("dlgNotStar", Dialog(f, "", {Label("txtDlg", "not_star_message", "FONT_GENERAL", f.x + 30, f.y + 40,
                                                f.w - 60, 100),
                                          Button("btnOk", "btn_yes", "ok", f.x + 130, f.y + f.h - 64, 140, 40)}));
        // The frame comes out at 170, 170, and the children are written as finished coordinates:
        // 200, 220 is 30 and 50 inside the plate, and 330, 366 is the centred button 64 above the
        // lower edge. They won't follow if the frame's size is changed.
        item("dlgShopTutorial",
             Dialog(Frame(460, 260), "shop_title",
                    {Label("txtDlg", "shop_tutorial", "FONT_GENERAL", 200, 220, 400, 120),
                     Button("btnOk", "btn_yes", "ok", 330, 366, 140, 40)}));
    }
    {
        // The text entry sits inside its field picture, 10 pixels in at each side and 8 from the
        // top. Move or resize the two together. The dark colour is for the field picture behind
        // it, where the other texts are white or gold.
        const DialogFrame f = Frame(400, 240);
        item("dlgName", Dialog(f, "name_title",
                               {Label("txtDlg", "name_prompt", "FONT_GENERAL", f.x + 30, f.y + 56, f.w - 60, 30),
                                Sprite("sprField", "field_back", f.x + 60, f.y + 96, 280, 40),
                                Object("editName", 6, 2,
                                       With(At(f.x + 70, f.y + 104, 260, 26),
                                            {{"_strFontName", "FONT_GENERAL"},
                                             {"_colorItem", Colour(kTextDark)},
                                             {"_intNumChar", "19"}})),
                                Button("btnYes", "btn_yes", "ok", f.x + 130, f.y + f.h - 64, 140, 40)}));
    }
    {
        // The list lies inside its back picture, 8 pixels in at the sides and 6 at top and bottom.
        // Beside it, Up starts level with the picture's top at f.y + 56 and Down ends level with
        // its bottom: 246 + 40 = 56 + 230 = 286.
        const DialogFrame f = Frame(440, 380);
        item("dlgPlayer",
             Dialog(f, "player_title",
                    {Sprite("sprField", "list_back", f.x + 30, f.y + 56, 260, 230),
                     Object("listPlayers", 6, 1,
                            With(At(f.x + 38, f.y + 62, 244, 218),
                                 {{"_strFontName", "FONT_GENERAL"},
                                  {"_colorItem", Colour(kTextDark)},
                                  {"_colorItemSel", Colour(0x3C78C8)},
                                  {"_colorItemPres", Colour(0xC04A3A)}})),
                     Button("btnUp", "btn_small", "btn_up", f.x + 300, f.y + 56, 120, 40),
                     Button("btnDown", "btn_small", "btn_down", f.x + 300, f.y + 246, 120, 40),
                     Button("btnCreate", "btn_small", "btn_create", f.x + 300, f.y + 118, 120, 40),
                     Button("btnDelete", "btn_no", "btn_delete", f.x + 300, f.y + 176, 120, 40),
                     Button("btnYes", "btn_yes", "ok", f.x + 150, f.y + f.h - 64, 140, 40)}));
    }
    {
        // This frame serves two items, the options and the credits below, so a change of its size
        // moves or resizes both. Each slider is set 6 pixels lower than its 26-pixel label, which
        // puts the middles of the two about level.
        const DialogFrame f = Frame(440, 380);
        item("dlgOptions",
             Dialog(f, "options_title",
                    {Label("txtSound", "sound", "FONT_GENERAL", f.x + 30, f.y + 60, 160, 26, -1),
                     Slider("barSound", f.x + 200, f.y + 66),
                     Label("txtMusic", "music", "FONT_GENERAL", f.x + 30, f.y + 100, 160, 26, -1),
                     Slider("barMusic", f.x + 200, f.y + 106),
                     Check("btnChkScreen", f.x + 30, f.y + 140),
                     Label("txtScreen", "windowed", "FONT_GENERAL", f.x + 74, f.y + 144, 330, 26, -1),
                     Check("btnChkCursor", f.x + 30, f.y + 184),
                     Label("txtCursor", "system_cursor", "FONT_GENERAL", f.x + 74, f.y + 188, 330, 26, -1),
                     Button("btnControls", "btn_small", "controls", f.x + 60, f.y + 240, 140, 40),
                     Button("btnCredits", "btn_small", "credits", f.x + 240, f.y + 240, 140, 40),
                     Button("btnOk", "btn_yes", "ok", f.x + 150, f.y + f.h - 64, 140, 40)}));
        // The text may take 230 pixels, from f.y + 60 to f.y + 290; the button starts at f.y +
        // 316. A longer credits text has to stay within that height.
        item("dlgCredits", Dialog(f, "credits",
                                  {Label("txtDlg", "credits_text", "FONT_GENERAL", f.x + 30, f.y + 60, f.w - 60, 230),
                                   Button("btnOk", "btn_yes", "ok", f.x + 150, f.y + f.h - 64, 140, 40)}));
    }
    {
        // Works out to x 160 and y 90.
        const DialogFrame f = Frame(480, 420);
        // Runs in step with the labels array by index: entry i names the button and entry i of the
        // other names the action's text. A new key needs an entry in both, at the same place, and
        // a higher loop bound.
        const char* const names[] = {"btnLeft", "btnRight", "btnUp", "btnDown", "btnJump", "btnSlink", "btnWalk"};
        const char* const labels[] = {"key_left", "key_right", "key_up", "key_down", "key_jump", "key_slink",
                                      "key_walk"};
        // A key button centres its text in its 30 rows, while a label sets
        // its first line the font's ascent under its top: 5 rows lower
        // than the button's top, the action's name stands on the line of
        // the key's name beside it.
        constexpr int kLabelDrop = 5;
        std::vector<Record> children;
        // Rows are 38 apart, 30 for the button and 8 of gap. They start at y 146, and the seventh
        // at 146 + 6 * 38 = 374 ends at 404, clear of the OK button at 450.
        for (int i = 0; i < 7; ++i) {
            const int y = f.y + 56 + 38 * i;
            // Adding 3 to the pointer skips the "btn" prefix, so "btnLeft" yields the label name
            // "txtLeft". This needs each entry of names to start with a prefix of exactly three
            // characters.
            children.push_back(Label(std::string("txt") + (names[i] + 3), labels[i], "FONT_GENERAL", f.x + 30,
                                     y + kLabelDrop, 200, 26, -1));
            // No text key, so the button carries no "_keyText"; the action's name stands in the
            // label to its left.
            children.push_back(Button(names[i], "btn_key", "", f.x + 250, y, 200, 30));
        }
        children.push_back(Button("btnOk", "btn_yes", "ok", f.x + 170, f.y + f.h - 60, 140, 40));
        item("dlgControls", Dialog(f, "controls", std::move(children)));
    }
    {
        // The buttons have the places and names of a question's, but the second reads "cancel".
        // The gold label between the prompt and the buttons gets no text key.
        const DialogFrame f = Frame(400, 220);
        item("dlgKeyChange",
             Dialog(f, "",
                    {Label("txtPrompt", "key_change_prompt", "FONT_GENERAL", f.x + 20, f.y + 30, f.w - 40, 50),
                     Label("txtKey", "", "FONT_GENERAL", f.x + 20, f.y + 90, f.w - 40, 30, 0, kTextGold),
                     Button("btnYes", "btn_yes", "ok", f.x + 40, f.y + f.h - 64, 140, 40),
                     Button("btnNo", "btn_no", "cancel", f.x + f.w - 180, f.y + f.h - 64, 140, 40)}));
    }
    {
        // The in-game menu: back to the main menu, options, resume. No
        // restart: a level is left through the main menu.
        const DialogFrame f = Frame(320, 280);
        // The same 64-pixel step as on the main menu: tops at 60, 124 and 188 below the plate's
        // top, the last button ending 40 above the lower edge. "btnMenu" takes the longer text
        // "btn_main_menu" here, where the other screens that label it use "btn_menu".
        item("dlgGame", Dialog(f, "pause_title",
                               {Button("btnResume", "btn_main", "btn_resume", f.x + 40, f.y + 60, 240, 52),
                                Button("btnOptions", "btn_main", "btn_options", f.x + 40, f.y + 124, 240, 52),
                                Button("btnMenu", "btn_main", "btn_main_menu", f.x + 40, f.y + 188, 240, 52)}));
    }
    {
        // One row of labels is laid out, and the count and gap go on the root as properties. Ten
        // rows of 24 with gaps of 4 take 276 pixels, from f.y + 56 to f.y + 332, so they fit above
        // the buttons at f.y + 380. The name's text key stands for the dashes of an empty place.
        const DialogFrame f = Frame(480, 440);
        item("dlgScore", Dialog(f, "score_title",
                                {Label("txtNum", "", "FONT_GENERAL", f.x + 30, f.y + 56, 40, 24, 1),
                                 Label("txtName", "txtNoName", "FONT_GENERAL", f.x + 90, f.y + 56, 220, 24, -1),
                                 Label("txtScore", "", "FONT_GENERAL", f.x + 320, f.y + 56, 130, 24, 1, kTextGold),
                                 Button("btnOk", "btn_yes", "ok", f.x + 60, f.y + f.h - 60, 140, 40),
                                 Button("btnClear", "btn_no", "btn_clear", f.x + 280, f.y + f.h - 60, 140, 40)},
                                {{"_iNumScores", "10"}, {"_iGapY", "4"}}));
    }
    {
        // The statistics: labels and the values that appear one by one. The
        // bonus level's star row is drawn at y 370.
        auto statistics = [&](const char* title) {
            // Builds the whole dialog from the title key alone, so both users get the same object
            // names at the same places. The frame works out to x 180 and y 100.
            const DialogFrame f = Frame(440, 400);
            // Matched by index with values and rows below; all three need the same five entries in
            // the same order, or a number would stand beside the wrong caption.
            const char* const labels[] = {"stat_score", "stat_stars", "stat_monsters", "stat_secrets", "stat_time"};
            const char* const values[] = {"txtScoresVal", "txtStarsVal", "txtMonstersVal", "txtSecretsVal",
                                          "txtTimeVal"};
            // Window coordinates, not offsets from the frame: 170 is 70 below the plate's top. The
            // last row ends at 330 + 28 = 358, just above the star row at 370, so there is no room
            // for a sixth row at this spacing.
            const int rows[] = {170, 210, 250, 290, 330};
            std::vector<Record> children;
            for (int i = 0; i < 5; ++i) {
                children.push_back(Label(std::string("txtLabel") + std::to_string(i), labels[i], "FONT_STAT_LIGHT",
                                         f.x + 40, rows[i], 200, 28, -1));
                // The value's box begins where the caption's ends, at f.x + 240, and is aligned
                // right, so numbers of different length end at the same edge, f.x + 400.
                children.push_back(Label(values[i], "", "FONT_STAT_LIGHT", f.x + 240, rows[i], 160, 28, 1,
                                         kTextGold));
            }
            // Three buttons of 130 fill the plate's 440 pixels: 10 at each side and gaps of 15
            // between them. A wider button needs a wider frame.
            children.push_back(Button("btnMenu", "btn_small", "btn_menu", f.x + 10, f.y + f.h - 56, 130, 40));
            children.push_back(Button("btnReplay", "btn_small", "btn_replay", f.x + 155, f.y + f.h - 56, 130, 40));
            children.push_back(Button("btnNextLevel", "btn_yes", "btn_next", f.x + 300, f.y + f.h - 56, 130, 40));
            return Dialog(f, title, std::move(children));
        };
        // Two separate items with equal contents; a change inside the lambda reaches both.
        item("dlgLevelUp", statistics("levelup_title"));
        item("dlgBonusComplete", statistics("bonus_complete_title"));
    }
}

// --- the text table ----------------------------------------------------------------

void AddTexts(lyttools::Layout& layout)
{
    // The keys are what Label and Button take as their text key; a key renamed here must be
    // renamed there too. The image fonts hold printable ASCII and the Windows-1252 letters 192 to
    // 255, so a text with a curly quote or a long dash would have no picture for it.
    const std::pair<const char*, const char*> texts[] = {
        // Screens and buttons.
        {"title", "catgame"},
        {"loading", "Loading..."},
        {"click_here", "Click to go on"},
        {"welcome", "Welcome,"},
        {"btn_start", "Play"},
        {"btn_player", "Change player"},
        {"btn_options", "Options"},
        {"btn_score", "High scores"},
        {"btn_shop", "Shop"},
        {"btn_exit", "Exit"},
        {"btn_skip", "Skip"},
        {"btn_menu", "Menu"},
        {"btn_main_menu", "Main menu"},
        {"btn_resume", "Resume"},
        {"btn_play", "Play level"},
        {"btn_map", "Map"},
        {"btn_continue", "Continue"},
        {"btn_next", "Next"},
        {"btn_replay", "Replay"},
        {"btn_clear", "Clear"},
        {"btn_create", "New"},
        {"btn_delete", "Delete"},
        {"btn_up", "Up"},
        {"btn_down", "Down"},
        {"yes", "Yes"},
        {"no", "No"},
        {"ok", "OK"},
        {"cancel", "Cancel"},
        {"game_over_question", "Play again?"},
        {"win_title", "You did it!"},
        {"win_text", "Every world is free again. Thank you for playing."},
        // Dialogs.
        {"exit_question", "Do you really want to quit?"},
        {"delete_question", "Delete this player?"},
        {"duplicate_message", "A player with this name already exists."},
        {"clear_question", "Clear the high scores?"},
        {"not_star_message", "You need more stars to open this level."},
        {"name_title", "New player"},
        {"name_prompt", "Type your name:"},
        {"player_title", "Players"},
        {"options_title", "Options"},
        {"sound", "Sound"},
        {"music", "Music"},
        {"windowed", "Play in a window"},
        {"system_cursor", "System cursor"},
        {"controls", "Controls"},
        {"credits", "Credits"},
        {"credits_text", "catgame\n\nEvery picture, sound, tune and level of this sample world was made by the "
                         "generator program. Text in the DejaVu Sans face."},
        {"key_left", "Left"},
        {"key_right", "Right"},
        {"key_up", "Up"},
        {"key_down", "Down"},
        {"key_jump", "Jump"},
        {"key_slink", "Sneak"},
        {"key_walk", "Walk"},
        {"key_change_prompt", "Press the new key, then OK."},
        {"txtCurrKey", "Key:"},
        {"pause_title", "Pause"},
        {"score_title", "High scores"},
        {"txtNoName", "-----"},
        {"txtBuyLevelMsg0", "Open this level for"},
        {"txtBuyLevelMsg1", "stars?"},
        {"levelup_title", "Level complete"},
        // Every end of a bonus level leads to it, a time-out and a lost life
        // as well as every coin found.
        {"bonus_complete_title", "Bonus level over"},
        {"stat_score", "Score"},
        {"stat_stars", "Stars"},
        {"stat_monsters", "Enemies"},
        {"stat_secrets", "Secrets"},
        {"stat_time", "Time"},
        // The shop.
        {"shop_title", "Shop"},
        {"shop_buy", "Buy"},
        {"shop_complete", "Complete"},
        {"shop_tutorial", "Spend your score on the cat's home, garden, ship and veranda. "
                          "Click a green button to buy the next piece."},
        // The map and its tooltips.
        {"stage", "World"},
        {"level", "Level"},
        {"map_bonus_level", "Bonus level"},
        {"map_not_available", "Not open yet"},
        {"map_click_for_play", "Click to play"},
        {"map_bonus_cost1", "Costs"},
        {"map_bonus_cost2", "stars"},
        {"map_not_enought", "Not enough stars"},
        {"map_tips", "The shop is open! Click the shop button to spend your score."},
        // The game's messages.
        {"lost_life", "Ouch!"},
        {"try_again", "Press a key to go on"},
        {"game_timeout", "Time is up"},
        // Shown when a level's every coin is found (its coin goal).
        {"game_item_gather0", "All coins"},
        {"game_item_gather1", "found!"},
        {"game_over", "Game over"},
        {"game_win", "Well done!"},
        {"level_up", "Level complete"},
        {"secret1", "A secret"},
        {"secret2", "found!"},
        // Tutorial hints, by the names the levels and map points give.
        {"tu_jump", "Run with the arrow keys and jump with Space: up to the coins in the air, and over the ditch to "
                    "reach the exit."},
        {"tu_double_jump", "Press jump again in the air for a second jump: it takes you over high walls."},
        {"tu_bonus_level", "Stars buy bonus levels on the map. Collect the coins before the time runs out."},
        {"tu_timed_bonus", "A snowflake: pick it up and every enemy stands frozen for a while."},
        {"tu_swim", "In water, press jump to swim up. Come up for air before the bar runs out."},
        {"tu_rope", "Jump onto a rope or a stair and climb with the up and down keys."},
        {"tu_jumpad", "Land on a jump pad to be thrown high into the air."},
        {"tu_checkpoint", "Touch the checkpoint: after a fall you start again from there."},
    };
    // One table row per pair, in the order written. Nothing checks for a key that is already
    // there, so a repeated key would simply add a second row.
    for (const auto& [key, text] : texts)
        layout.texts.push_back({{"key", key}, {"text", text}});
    // The level names the map shows.
    const std::pair<const char*, const char*> levelNames[] = {
        {"map1-1", "Sunny Meadow"}, {"map1-2", "The High Wall"}, {"map1-3", "Rope Ladder Hill"},
        {"map1-4", "Star Garden"},  {"map2-1", "The Warm Pool"}, {"map2-2", "Dunes in a Hurry"},
        {"map2-3", "The Last Rock"},
    };
    // The level names go into the same table as the other texts, so keys such as "map1-1" must not
    // clash with the "map_" keys above.
    for (const auto& [key, text] : levelNames)
        layout.texts.push_back({{"key", key}, {"text", text}});
    // The story before level 1-2, the intro's and the ending's slides, the
    // diamonds' slides and the epilogues.
    const std::pair<const char*, const char*> story[] = {
        {"story1_2_0", "That wall is too high for one jump, little cat."},
        {"story1_2_1", "Then I will jump twice!"},
        {"story1_2_2", "Press jump again while you are in the air. Off you go!"},
        {"scene_text0", "Once upon a time a little cat lived on a green island."},
        {"scene_text1", "One windy night the lucky stars blew away over the sea."},
        {"scene_text2", "So the cat set out to bring them home."},
        {"final_text0", "Star by star, the sky filled up again."},
        {"final_text1", "The islands shone brighter than ever."},
        {"final_text2", "And the little cat went home for a long nap."},
        {"diamond_red_text", "The red diamond glows warm in your paws."},
        {"diamond_yellow_text", "The yellow diamond shines like the sun."},
        {"diamond_green_text", "The green diamond smells of fresh grass."},
        {"diamond_blue_text", "The blue diamond is as deep as the sea."},
        {"diamond_magenta_text", "The last diamond sparkles in every colour."},
        {"epilog0_0", "You brought every star back. Well done!"},
        {"epilog0_1", "It was a long way, but a fun one."},
        {"epilog1_0", "Will the stars stay in the sky now?"},
        {"epilog1_1", "As long as someone keeps an eye on them."},
        {"epilog2_0", "Then rest now. The sky is safe."},
        {"epilog2_1", "Good night, owl."},
    };
    // Lines that belong together share a stem and count from 0, as in "story1_2_0" to
    // "story1_2_2". A line added in the middle means renumbering those after it.
    for (const auto& [key, text] : story)
        layout.texts.push_back({{"key", key}, {"text", text}});
}

} // namespace

// Fills one Layout from all its sources, hands the pictures to the tree along the way, and writes
// the layout file last. The order matters: WriteLyt turns the layout into bytes once, so an item,
// text or resource added after that call would not be in the file.
void AddLayout(SampleTree& tree)
{
    lyttools::Layout layout;
    AddItems(layout);
    // Runs on the layout with the items of AddItems already in it.
    AddAnimatedSprites(layout);
    AddTexts(layout);

    // One list is the source for both the resource rows and the picture files, so a key in the
    // table and its file can't get out of step. The animated pictures must join it before the
    // loop, or they would get neither.
    std::vector<UiImage> images = BuildUiImages();
    AppendAnimatedImages(images);
    for (UiImage& image : images) {
        // All values are strings, the preload flag as "1" or "0". Columns and rows tell how the
        // picture is divided into cels: a button with its three states is one picture, not three.
        layout.resources.push_back({{"key", image.key},
                                    {"path", image.path},
                                    {"preload", image.preload ? "1" : "0"},
                                    {"column", std::to_string(image.columns)},
                                    {"row", std::to_string(image.rows)}});
        // The game reads TGA pictures as plain files only.
        tree.Add(image.path, image.picture.Tga(image.alpha), Storage::PlainOnly);
    }

    // The particle types fetch their pictures through this table too; the
    // object part draws them.
    for (const char* key : objects::kParticleKeys) {
        // Only the table row is made here, with no call to tree.Add, since the picture files are
        // the object part's work. The path is the folder, the key and ".png" joined as they are,
        // so the folder constant has to end in its own separator. Each picture is a single cel.
        layout.resources.push_back({{"key", key},
                                    {"path", std::string(objects::kParticleFolder) + key + ".png"},
                                    {"preload", "0"},
                                    {"column", "1"},
                                    {"row", "1"}});
    }

    std::vector<uint8_t> bytes;
    std::string error;
    // A layout that can't be written ends the program with the writer's message, and no layout
    // file is added to the tree. The pictures were added before this point, but std::abort stops
    // at once without running destructors.
    if (!lyttools::WriteLyt(layout, bytes, &error)) {
        std::fprintf(stderr, "sampledata: the layout file: %s\n", error.c_str());
        std::abort();
    }
    // The doubled backslash is one character in the path. The bytes are moved into the call, so
    // the vector must not be read afterwards.
    tree.Add("data\\resources.lyt", std::move(bytes), Storage::PlainOnly);
}

} // namespace sampledata
