// The text files around the levels: the HUD layout "DATA\game_menu.ini",
// the tutorial plates "DATA\TUTORIAL\tutorial.ini" with a picture per hint,
// and under "DATA\STORY" the two story characters, the story before 1-2,
// the intro's scenes, a scene per diamond, the ending's scenes and the three
// epilogues. Texts are keys of the layout file's text table; images named
// in game_menu.ini and tutorial.ini are keys of its resource table.
#include <cmath>
#include <string>

#include "LevelsCommon.h"
#include "tools/IniWriter.h"

namespace sampledata::levels {

namespace {

void AddIni(SampleTree& tree, const std::string& path, const fixtures::IniWriter& ini)
{
    tree.AddText(path, ini.Text());
}

// --- HUD -------------------------------------------------------------------

// Text positions are base lines; a text's ink reaches about 16 pixels
// above its base line and 4 below. The star counter and the level label end
// at their x. The lives and the score stand in the middle of their 32-pixel
// icons, clear of the screen's top edge. Every plate keeps 8 pixels from
// the picture's right edge, and its text sits in the middle of its rows,
// clear of its rim.
//
// The top row: lives and health on the left, the bonus level's plates
// right of the health row (five hearts reach x = 342), the star counter on
// the right above the screen's menu button (x 734 to 792, y 50 to 106).
// The running timed bonuses stack below that button in the plates' column;
// each plate holds its icon on the left and its time, of one or two minute
// digits, centred on the right. The air panel stands in the top middle,
// under the plates and above the tutorial plate (from y = 84), far from the
// cat swimming low on the screen on a pool's floor. Its fill has the
// frame's size and lies over it, just inside the rim.
void AddHudLayout(SampleTree& tree)
{
    fixtures::IniWriter ini;
    ini.Section("condition")
        .Key("text_x", 481)
        .Key("text_y", 33)
        .Key("time_x", 405)
        .Key("time_y", 33)
        .Key("item_x", 557)
        .Key("item_y", 33)
        .Key("text_font", "FONT_STAT_LIGHT")
        .Key("time_plate_x", 360)
        .Key("time_plate_y", 6)
        .Key("item_plate_x", 512)
        .Key("item_plate_y", 6)
        .Key("plate_x", 436)
        .Key("plate_y", 6)
        .Key("time_plate", "hud_time_plate")
        .Key("item_plate", "hud_item_plate");
    ini.Section("star")
        .Key("plate_x", 672)
        .Key("plate_y", 6)
        .Key("plate", "hud_star_plate")
        .Key("font", "FONT_STAT_LIGHT")
        .Key("text_x", 744)
        .Key("text_y", 33);
    ini.Section("life")
        .Key("icon_x", 10)
        .Key("icon_y", 6)
        .Key("icon_image", "hud_life")
        .Key("text_x", 50)
        .Key("text_y", 28)
        .Key("text_font", "FONT_STAT_LIGHT");
    ini.Section("scores")
        .Key("icon_x", 10)
        .Key("icon_y", 44)
        .Key("icon_image", "hud_score")
        .Key("text_x", 50)
        .Key("text_y", 66)
        .Key("text_font", "FONT_STAT_LIGHT");
    ini.Section("hit").Key("x", 110).Key("y", 10).Key("space", 28).Key("image", "hud_hit");
    ini.Section("level")
        .Key("icon_x", 10)
        .Key("icon_y", 560)
        .Key("icon_image", "hud_level")
        .Key("text_x", 110)
        .Key("text_y", 588)
        .Key("text_font", "FONT_STAGE_NAME");
    ini.Section("oxygen")
        .Key("bar_x", 320)
        .Key("bar_y", 56)
        .Key("bar_image", "hud_air_bar")
        .Key("back_x", 320)
        .Key("back_y", 56)
        .Key("back_image", "hud_air_back");
    // A bonus's place is the middle of its plate (120 x 44).
    ini.Section("bonus")
        .Key("x", 732)
        .Key("y", 136)
        .Key("step", 52)
        .Key("plate_x", -60)
        .Key("plate_y", -22)
        .Key("plate_image", "hud_bonus_plate")
        .Key("font_x", 19)
        .Key("font_y", 7)
        .Key("font", "FONT_STAT_LIGHT")
        .Key("icon_x", -54)
        .Key("icon_y", -16)
        .Key("icon_sx", 32)
        .Key("icon_sy", 32);
    AddIni(tree, "DATA\\game_menu.ini", ini);
}

// --- tutorial ----------------------------------------------------------------

// A hint picture: a cat's head and a sign of what the hint teaches.
Canvas HintPicture(int index)
{
    Canvas c(128, 96);
    const Rgba backs[] = {RgbaOf(0xCDE8FF), RgbaOf(0xD8F0C8), RgbaOf(0xF6E0B0), RgbaOf(0xE8D0F0)};
    c.VerticalGradient(0, 0, 128, 96, backs[index % 4], RgbaOf(0xFFFFFF));
    c.Rect(0, 78, 128, 18, RgbaOf(0x6CC24A));
    // The cat.
    const Rgba fur = RgbaOf(0xF0A040);
    c.Ellipse(40, 60, 16, 14, fur);
    c.Triangle(26, 54, 30, 38, 38, 50, fur);
    c.Triangle(54, 54, 50, 38, 42, 50, fur);
    c.Ellipse(34, 58, 3, 4, RgbaOf(0x202020));
    c.Ellipse(46, 58, 3, 4, RgbaOf(0x202020));
    c.Triangle(38, 65, 42, 65, 40, 68, RgbaOf(0xE06070));
    // The sign: an arrow up (jumps), two arrows (double jump), a rope, a
    // pad, a star, waves, the freezing snowflake, a flag.
    const Rgba ink = RgbaOf(0x3050A0);
    switch (index) {
    case 0:
        c.Line(90, 70, 90, 30, 5, ink);
        c.Triangle(80, 34, 100, 34, 90, 18, ink);
        break;
    case 1:
        c.Line(84, 70, 84, 40, 4, ink);
        c.Triangle(76, 42, 92, 42, 84, 28, ink);
        c.Line(102, 60, 102, 24, 4, ink);
        c.Triangle(94, 26, 110, 26, 102, 12, ink);
        break;
    case 2:
        c.Line(94, 8, 94, 76, 3, RgbaOf(0x8A5E36));
        for (int y = 16; y < 76; y += 12)
            c.Line(86, float(y), 102, float(y), 3, RgbaOf(0x8A5E36));
        break;
    case 3:
        c.Rect(76, 68, 40, 10, RgbaOf(0xD04040), 4);
        c.Line(96, 64, 96, 24, 4, ink);
        c.Triangle(88, 28, 104, 28, 96, 14, ink);
        break;
    case 4: c.Star(96, 44, 22, 9, RgbaOf(0xFFC820)); break;
    case 5:
        for (int y = 40; y < 80; y += 12)
            c.Curve(72, float(y), 96, float(y - 8), 120, float(y), 3, 3, ink);
        break;
    case 6:
        for (int arm = 0; arm < 6; ++arm) {
            const float a = 1.04719755f * static_cast<float>(arm);  // a sixth of a turn apart
            const float x = 96 + 24 * std::cos(a);
            const float y = 46 + 24 * std::sin(a);
            c.Line(96, 46, x, y, 4, RgbaOf(0x60B8F0));
            c.Ellipse(x, y, 3.5f, 3.5f, RgbaOf(0x3090D8));
        }
        c.Ellipse(96, 46, 6, 6, RgbaOf(0x3090D8));
        break;
    default:
        c.Line(90, 76, 90, 20, 3, RgbaOf(0x604020));
        c.Triangle(92, 20, 118, 30, 92, 40, RgbaOf(0xE04040));
        break;
    }
    return c;
}

void AddTutorial(SampleTree& tree)
{
    fixtures::IniWriter ini;
    // The plate in a level stands in the bottom right corner, over the
    // ground: near every hint the cat runs, jumps and falls into ditches
    // left of x = 500 on the screen (the hints stand near a level's left
    // end, where the camera holds the cat left of the middle, or where the
    // cat comes from the left), and what it collects lies above the ground.
    // High in the middle, the plate hid the cat at the top of every jump
    // near a hint. On the level-loading screen the plate is centred between
    // the stars and the bar, so it leaves the bar and the "Loading..." text
    // below it free.
    ini.Section("main")
        .Key("plate_x", 448)
        .Key("plate_y", 472)
        .Key("plate_image", "hint_plate")
        .Key("text_x", 150)
        .Key("text_y", 10)
        .Key("text_size_x", 182)
        .Key("text_size_y", 104)
        .Key("image_x", 76)
        .Key("image_y", 62)
        .Key("font", "FONT_TUTORIAL");
    ini.Section("tips")
        .Key("plate_x", 150)
        .Key("plate_y", 250)
        .Key("plate_image", "tutorial_plate")
        .Key("text_x", 150)
        .Key("text_y", 16)
        .Key("text_size_x", 230)
        .Key("text_size_y", 128)
        .Key("image_x", 76)
        .Key("image_y", 80)
        .Key("font", "FONT_TUTORIAL");
    AddIni(tree, "DATA\\TUTORIAL\\tutorial.ini", ini);
    int index = 0;
    for (const char* name : kHintNames)
        AddJpeg(tree, std::string("DATA\\TUTORIAL\\") + name + ".jpg", HintPicture(index++));
}

// --- story -------------------------------------------------------------------

Canvas CatPortrait()
{
    Canvas c(128, 128);
    const Rgba fur = RgbaOf(0xF0A040);
    const Rgba dark = RgbaOf(0xB86A20);
    c.Triangle(22, 60, 30, 8, 58, 40, fur);
    c.Triangle(106, 60, 98, 8, 70, 40, fur);
    c.Triangle(30, 52, 33, 20, 50, 40, RgbaOf(0xF8C8C8));
    c.Triangle(98, 52, 95, 20, 78, 40, RgbaOf(0xF8C8C8));
    c.Ellipse(64, 72, 48, 42, fur);
    c.Curve(24, 60, 40, 56, 44, 70, 4, 2, dark);
    c.Curve(104, 60, 88, 56, 84, 70, 4, 2, dark);
    c.Ellipse(46, 66, 10, 12, RgbaOf(0xFFFFFF));
    c.Ellipse(82, 66, 10, 12, RgbaOf(0xFFFFFF));
    c.Ellipse(48, 68, 5, 8, RgbaOf(0x206020));
    c.Ellipse(80, 68, 5, 8, RgbaOf(0x206020));
    c.Triangle(58, 84, 70, 84, 64, 91, RgbaOf(0xE06070));
    c.Curve(52, 96, 58, 102, 64, 94, 2, 2, RgbaOf(0x402010));
    c.Curve(64, 94, 70, 102, 76, 96, 2, 2, RgbaOf(0x402010));
    for (int k = -1; k <= 1; ++k) {
        c.Line(30, float(88 + 6 * k), 6, float(84 + 10 * k), 1.5f, RgbaOf(0x402010));
        c.Line(98, float(88 + 6 * k), 122, float(84 + 10 * k), 1.5f, RgbaOf(0x402010));
    }
    return c;
}

Canvas OwlPortrait()
{
    Canvas c(128, 128);
    const Rgba feathers = RgbaOf(0x8A6A4A);
    c.Triangle(24, 40, 34, 6, 50, 30, feathers);
    c.Triangle(104, 40, 94, 6, 78, 30, feathers);
    c.Ellipse(64, 70, 50, 52, feathers);
    c.Ellipse(64, 90, 30, 28, RgbaOf(0xD8C0A0));
    c.Ellipse(44, 56, 18, 18, RgbaOf(0xFFFFFF));
    c.Ellipse(84, 56, 18, 18, RgbaOf(0xFFFFFF));
    c.Ellipse(44, 56, 8, 8, RgbaOf(0x202020));
    c.Ellipse(84, 56, 8, 8, RgbaOf(0x202020));
    c.Triangle(58, 70, 70, 70, 64, 84, RgbaOf(0xF0B020));
    return c;
}

Canvas Balloon()
{
    Canvas c(400, 120);
    c.Rect(2, 2, 396, 116, RgbaOf(0xFFFFFF, 230), 24);
    c.RectOutline(2, 2, 396, 116, RgbaOf(0x404040), 3, 24);
    return c;
}

void AddCharacter(fixtures::IniWriter& ini, int index, const char* name, const char* image, bool right)
{
    // The picture's centre stands in the lower bar; the balloon beside it.
    const int32_t x = right ? 700 : 100;
    const int32_t away = right ? 900 : -100;
    ini.Section("char" + std::to_string(index))
        .Key("name", name)
        .Key("image", image)
        .Key("ballon_x", 10)
        .Key("ballon_y", 0)
        .Key("text_x", 20)
        .Key("text_y", 20)
        .Key("text_sx", 360)
        .Key("text_sy", 80)
        .Key("align", right ? 1 : 0)
        .Key("intro_x", away)
        .Key("intro_y", 520)
        .Key("intro_alpha", 0)
        .Key("show_x", x)
        .Key("show_y", 520)
        .Key("show_alpha", 255)
        .Key("outro_x", away)
        .Key("outro_y", 520)
        .Key("outro_alpha", 0);
}

// A story file: lines of (speaker, text key).
void AddStoryFile(SampleTree& tree, const std::string& path, const std::string& textPrefix,
                  const std::vector<const char*>& speakers)
{
    fixtures::IniWriter ini;
    for (size_t k = 0; k < speakers.size(); ++k)
        ini.Section(std::to_string(k)).Key("char", speakers[k]).Key("text", textPrefix + std::to_string(k));
    AddIni(tree, path, ini);
}

// A scene pans its picture this far to the left while it shows it; the
// picture is as much wider than the screen, so its right edge reaches the
// screen's edge at the end of the pan and no black strip opens there.
constexpr int32_t kSlidePan = 20;
constexpr int32_t kSlideWidth = 800 + kSlidePan;

// A slide picture between the bars (the screen's width and the pan, 300
// high): a landscape, the cat, and something of the story's moment.
Canvas SlidePicture(int index)
{
    Canvas c(kSlideWidth, 300);
    const Rgba skies[] = {RgbaOf(0x4A90E2), RgbaOf(0xF6B27A), RgbaOf(0x2A2A5A)};
    c.VerticalGradient(0, 0, kSlideWidth, 300, skies[index % 3], RgbaOf(0xE8F4FF));
    c.Ellipse(200, 320, 320, 120, RgbaOf(0x5FB346));
    c.Ellipse(620, 330, 360, 130, RgbaOf(0x4E9A3A));
    // The story's moment first: the cat sits in front of it.
    switch (index % 3) {
    case 0:  // a house to leave
        c.Rect(560, 150, 120, 90, RgbaOf(0xC05030));
        c.Triangle(550, 150, 690, 150, 620, 96, RgbaOf(0x803020));
        c.Rect(605, 190, 30, 50, RgbaOf(0x603010));
        break;
    case 1:  // the road ahead, beside the cat, towards the star
        c.Polygon({500, 300, 610, 300, 575, 160, 565, 160}, RgbaOf(0xC9A46A));
        c.Star(680, 70, 26, 10, RgbaOf(0xFFC820));
        break;
    default:  // stars over the night
        for (int k = 0; k < 12; ++k)
            c.Star(float(40 + 64 * k), float(30 + (k * 37) % 80), 6, 2.5f, RgbaOf(0xFFF0A0));
        break;
    }
    // The cat, sitting.
    const float cx = 240.0f + 160.0f * static_cast<float>(index % 3);
    const Rgba fur = RgbaOf(0xF0A040);
    c.Ellipse(cx, 230, 34, 40, fur);
    c.Ellipse(cx, 172, 26, 24, fur);
    c.Triangle(cx - 24, 166, cx - 18, 138, cx - 4, 154, fur);
    c.Triangle(cx + 24, 166, cx + 18, 138, cx + 4, 154, fur);
    c.Ellipse(cx - 9, 170, 4, 6, RgbaOf(0x202020));
    c.Ellipse(cx + 9, 170, 4, 6, RgbaOf(0x202020));
    c.Curve(cx + 30, 250, cx + 80, 250, cx + 70, 200, 8, 3, fur);
    return c;
}

Canvas DiamondPicture(Rgba colour)
{
    Canvas c(kSlideWidth, 300);
    c.VerticalGradient(0, 0, kSlideWidth, 300, RgbaOf(0x101030), RgbaOf(0x303060));
    c.Ellipse(400, 150, 120, 120, Faded(colour, 0.25f));
    c.Polygon({340, 120, 370, 90, 430, 90, 460, 120, 400, 220}, colour);
    c.Polygon({340, 120, 460, 120, 400, 220}, Mix(colour, RgbaOf(0), 0.25f));
    c.Line(370, 90, 390, 120, 2, RgbaOf(0xFFFFFF, 160));
    c.Line(430, 90, 410, 120, 2, RgbaOf(0xFFFFFF, 160));
    return c;
}

// A scene's caption: a line of text in the lower bar, at the given alpha
// from its start to its finish.
void AddCaption(fixtures::IniWriter& ini, const std::string& section, const std::string& textKey, int32_t start,
                int32_t finish, int32_t alphaFrom, int32_t alphaTo)
{
    ini.Section(section)
        .Key("start_time", start)
        .Key("finish_time", finish)
        .Key("text", textKey)
        .Key("font", "FONT_STORY")
        .Key("text_x", 700)
        .Key("text_y", 80)
        .Key("text_sx", 700)
        .Key("text_sy", 80)
        .Key("text_align", 0)
        .Key("(0)x", 400)
        .Key("(0)y", 520)
        .Key("(0)alpha", alphaFrom)
        .Key("(1)x", 400)
        .Key("(1)y", 520)
        .Key("(1)alpha", alphaTo);
}

// Where a scene's element stands at a section's start or finish, at full
// scale.
struct Stop {
    int32_t x;
    int32_t y;
    int32_t alpha;
};

// A section that carries an element (the picture named, or the camera where
// no picture is named) from one stop to the other between its start and
// its finish; easing, where named, is the start key's.
void AddMotion(fixtures::IniWriter& ini, const std::string& section, int32_t start, int32_t finish,
               const std::string& image, Stop from, Stop to, const char* easing = nullptr)
{
    ini.Section(section).Key("start_time", start).Key("finish_time", finish);
    if (!image.empty())
        ini.Key("image", image);
    ini.Key("(0)x", from.x).Key("(0)y", from.y).Key("(0)scale", 1).Key("(0)alpha", from.alpha);
    if (easing != nullptr)
        ini.Key("(0)type", easing);
    ini.Key("(1)x", to.x).Key("(1)y", to.y).Key("(1)scale", 1).Key("(1)alpha", to.alpha);
}

// One scene: the picture fading in between the bars (the start key's
// easing), then a line of text in the lower bar. A scene that has handed
// over is drawn on until the list is cleared, so its caption fades out
// before the next scene's comes in, 300 ms after that scene starts.
//
// A slide screen plays the scenes one after the other: each lasts 3.5
// seconds and hands over half a second before its end.
//
// The ending's scenes (ending): the ending holds each slide while an
// epilogue is spoken over it and starts the next slide as soon as the talk
// is over; the held slide then goes on from where it stood. hold is where
// that happens: the first slide is held from the start (so it stands there
// at once, without a fade), the second 2 s in and the third 3 s in, the
// ending's own pauses between the epilogues. The caption stays at full
// strength up to the hold (the speakers' bars cover it meanwhile) and fades
// out after it; the scene runs a second past its hold, under the next one's
// fade-in, and would hand over by itself only after the hold.
//
// Whole numbers are written as such; the readers take them as floats.
void AddScene(SampleTree& tree, const std::string& path, const std::string& image, const std::string& textKey,
              bool ending = false, int32_t hold = 0)
{
    constexpr int32_t kSlideScene = 3500;
    constexpr int32_t kHandOver = 500;  // before the end, the next scene starts
    constexpr int32_t kFadeIn = 700;     // the picture's
    constexpr int32_t kCaptionStart = 300;
    constexpr int32_t kCaptionFade = 290;
    const int32_t duration = ending ? hold + 1000 : kSlideScene;
    const int32_t captionEnd = ending ? hold : kSlideScene - kHandOver;
    fixtures::IniWriter ini;
    ini.Section("main").Key("next_scene_time", kHandOver);
    AddMotion(ini, "camera", 0, duration, "", {0, 0, 255}, {0, 0, 255});
    if (ending && hold == 0) {
        // Held from the start: there at once, still.
        AddMotion(ini, "picture", 0, duration, image, {0, 150, 255}, {0, 150, 255});
        AddCaption(ini, "text", textKey, 0, kCaptionFade, 255, 0);
        AddIni(tree, path, ini);
        return;
    }
    AddMotion(ini, "picture_in", 0, kFadeIn, image, {0, 150, 0}, {0, 150, 255}, "sin");
    AddMotion(ini, "picture", kFadeIn + 1, duration, image, {0, 150, 255}, {-kSlidePan, 150, 255});
    // In, shown, out: spans that never share a moment (the list steps 10 ms
    // at a time from 0).
    AddCaption(ini, "text_in", textKey, kCaptionStart, kCaptionStart + kCaptionFade, 0, 255);
    AddCaption(ini, "text", textKey, kCaptionStart + kCaptionFade + 10, captionEnd - 10, 255, 255);
    AddCaption(ini, "text_out", textKey, captionEnd, captionEnd + kCaptionFade, 255, 0);
    AddIni(tree, path, ini);
}

// The splash screen reads its timing and background colour at every start;
// the tree has no splash pictures, so the screen passes at once, but its
// file is there like every other file the game reads.
void AddSplashParams(SampleTree& tree)
{
    fixtures::IniWriter ini;
    ini.Section("main").Key("show_time", 2000).Key("fade_time", 500);
    ini.Section("back_color").Key("red", 0).Key("green", 0).Key("blue", 0);
    AddIni(tree, "DATA\\SPLASH\\param.ini", ini);
}

} // namespace

void AddHudAndTutorial(SampleTree& tree)
{
    AddHudLayout(tree);
    AddTutorial(tree);
    AddSplashParams(tree);
}

void AddStory(SampleTree& tree)
{
    AddTga(tree, "DATA\\STORY\\char_cat.tga", CatPortrait());
    AddTga(tree, "DATA\\STORY\\char_owl.tga", OwlPortrait());
    AddTga(tree, "DATA\\STORY\\balloon.tga", Balloon());
    fixtures::IniWriter chars;
    AddCharacter(chars, 0, "cat", "DATA\\STORY\\char_cat.tga", false);
    AddCharacter(chars, 1, "owl", "DATA\\STORY\\char_owl.tga", true);
    chars.Section("main").Key("baloon", "DATA\\STORY\\balloon.tga").Key("font", "FONT_STORY");
    chars.Section("change").Key("time", 500);
    AddIni(tree, "DATA\\STORY\\char.ini", chars);

    // Before 1-2 the owl explains the double jump; the ending's epilogues.
    AddStoryFile(tree, "DATA\\STORY\\story1-2.ini", "story1_2_", {"owl", "cat", "owl"});
    AddStoryFile(tree, "DATA\\STORY\\epilog0.ini", "epilog0_", {"owl", "cat"});
    AddStoryFile(tree, "DATA\\STORY\\epilog1.ini", "epilog1_", {"cat", "owl"});
    AddStoryFile(tree, "DATA\\STORY\\epilog2.ini", "epilog2_", {"owl", "cat"});

    // The intro (three slides) and the ending (three slides).
    for (int k = 0; k < 3; ++k) {
        const std::string image = "DATA\\STORY\\slide" + std::to_string(k) + ".jpg";
        AddJpeg(tree, image, SlidePicture(k));
        AddScene(tree, "DATA\\STORY\\scene_" + std::to_string(k) + ".ini", image, "scene_text" + std::to_string(k));
        const int32_t endingHolds[] = {0, 2000, 3000};
        AddScene(tree, "DATA\\STORY\\final_" + std::to_string(k) + ".ini", image, "final_text" + std::to_string(k),
                 true, endingHolds[k]);
    }
    // One slide per diamond.
    const std::pair<const char*, uint32_t> diamonds[] = {
        {"diamond_red", 0xE03040},  {"diamond_yellow", 0xF0D020}, {"diamond_green", 0x30C050},
        {"diamond_blue", 0x3070E0}, {"diamond_magenta", 0xD040C0},
    };
    for (const auto& [name, colour] : diamonds) {
        const std::string image = std::string("DATA\\STORY\\") + name + ".jpg";
        AddJpeg(tree, image, DiamondPicture(RgbaOf(colour)));
        AddScene(tree, std::string("DATA\\STORY\\") + name + "_0.ini", image, std::string(name) + "_text");
    }
}

} // namespace sampledata::levels
