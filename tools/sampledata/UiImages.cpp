#include "UiImages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace sampledata {

namespace {

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// A rounded rectangle filled with a vertical gradient: the shape's coverage
// is drawn once as a mask, then each covered pixel takes the gradient's
// colour at its row.
void GradientPanel(Canvas& canvas, int x, int y, int w, int h, Rgba top, Rgba bottom, float radius)
{
    Canvas mask(w, h);
    mask.Rect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), kWhite, radius);
    for (int py = 0; py < h; ++py) {
        const Rgba row = Mix(top, bottom, h > 1 ? static_cast<float>(py) / static_cast<float>(h - 1) : 0.0f);
        for (int px = 0; px < w; ++px) {
            const uint8_t coverage = mask.Get(px, py).a;
            if (coverage != 0)
                canvas.Blend(x + px, y + py, row, coverage / 255.0f);
        }
    }
}

// A soft round glow: alpha falls from the centre to the rim.
void Glow(Canvas& canvas, float cx, float cy, float radius, Rgba c, float power)
{
    const int x0 = static_cast<int>(std::floor(cx - radius));
    const int x1 = static_cast<int>(std::ceil(cx + radius));
    const int y0 = static_cast<int>(std::floor(cy - radius));
    const int y1 = static_cast<int>(std::ceil(cy + radius));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx;
            const float dy = static_cast<float>(y) + 0.5f - cy;
            const float d = std::sqrt(dx * dx + dy * dy) / radius;
            if (d < 1.0f)
                canvas.Blend(x, y, c, std::pow(1.0f - d, power));
        }
    }
}

// One face of a button: a rounded gradient body, a rim, a gloss over the
// upper half.
void ButtonFace(Canvas& canvas, int x, int y, int w, int h, Rgba top, Rgba bottom, Rgba rim, int press)
{
    const float radius = static_cast<float>(h) / 3.0f;
    GradientPanel(canvas, x + 1, y + 1 + press, w - 2, h - 2 - press, top, bottom, radius);
    canvas.RectOutline(static_cast<float>(x + 1), static_cast<float>(y + 1 + press), static_cast<float>(w - 2),
                       static_cast<float>(h - 2 - press), rim, 2.0f, radius);
    canvas.Rect(static_cast<float>(x + 5), static_cast<float>(y + 4 + press), static_cast<float>(w - 10),
                static_cast<float>(h) / 2.0f - 4.0f, Rgba{255, 255, 255, 50}, radius / 2.0f);
}

// Three cels side by side: normal, under the mouse, pressed.
Canvas ButtonSheet(int w, int h, Rgba base)
{
    Canvas sheet(3 * w, h);
    const Rgba light = Mix(base, kWhite, 0.35f);
    const Rgba dark = Mix(base, kBlack, 0.35f);
    const Rgba rim = Mix(base, kBlack, 0.6f);
    ButtonFace(sheet, 0, 0, w, h, light, base, rim, 0);
    ButtonFace(sheet, w, 0, w, h, Mix(light, kWhite, 0.3f), Mix(base, kWhite, 0.2f), kWhite, 0);
    ButtonFace(sheet, 2 * w, 0, w, h, dark, base, rim, 2);
    return sheet;
}

// The round menu button: a button sheet with the three bars of a menu on
// each face (pressed one pixel lower with the face).
Canvas MenuButtonSheet(int size, Rgba base)
{
    Canvas sheet = ButtonSheet(size, size, base);
    const float s = static_cast<float>(size);
    for (int face = 0; face < 3; ++face) {
        const float x = s * static_cast<float>(face) + s * 0.25f;
        const float down = face == 2 ? 1.0f : 0.0f;
        for (int bar = 0; bar < 3; ++bar) {
            const float y = s * (0.30f + 0.18f * static_cast<float>(bar)) + down;
            sheet.Rect(x, y + 1.0f, s * 0.5f, s * 0.1f, Mix(base, kBlack, 0.6f), s * 0.05f);
            sheet.Rect(x, y, s * 0.5f, s * 0.1f, kWhite, s * 0.05f);
        }
    }
    return sheet;
}

// A single-face button picture (the shop's price buttons).
Canvas PlainButton(int w, int h, Rgba base)
{
    Canvas face(w, h);
    ButtonFace(face, 0, 0, w, h, Mix(base, kWhite, 0.35f), base, Mix(base, kBlack, 0.6f), 0);
    return face;
}

Canvas Plate(int w, int h, Rgba top, Rgba bottom, Rgba rim, float radius)
{
    Canvas plate(w, h);
    GradientPanel(plate, 0, 0, w, h, top, bottom, radius);
    plate.RectOutline(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), rim, 3.0f, radius);
    return plate;
}

// Two cels: the empty box and the ticked one.
Canvas CheckBox(int size)
{
    Canvas sheet(2 * size, size);
    const float s = static_cast<float>(size);
    for (int cel = 0; cel < 2; ++cel) {
        const float x = static_cast<float>(cel * size);
        GradientPanel(sheet, cel * size + 2, 2, size - 4, size - 4, RgbaOf(0xFFFFFF), RgbaOf(0xC8D2E6), s / 6.0f);
        sheet.RectOutline(x + 2.0f, 2.0f, s - 4.0f, s - 4.0f, RgbaOf(0x2A3A5A), 2.0f, s / 6.0f);
        if (cel == 1) {
            sheet.Line(x + s * 0.25f, s * 0.52f, x + s * 0.43f, s * 0.72f, s * 0.12f, RgbaOf(0x1E9A32));
            sheet.Line(x + s * 0.43f, s * 0.72f, x + s * 0.78f, s * 0.28f, s * 0.12f, RgbaOf(0x1E9A32));
        }
    }
    return sheet;
}

// The arrow's tip is the image's centre: the display draws a cursor image
// centred on the pointer, so the centre is where a click lands.
Canvas Cursor()
{
    constexpr float kTip = 32.0f;
    Canvas cursor(64, 64);
    std::vector<float> outline = {0, 0, 0, 23, 6, 18, 10, 28, 15, 26, 11, 17, 19, 17};
    std::vector<float> inside = {2, 4, 2, 19, 6.5f, 15, 10.5f, 24.5f, 12.5f, 23.5f, 8.5f, 14.5f, 14.5f, 14.5f};
    for (float& v : outline)
        v += kTip;
    for (float& v : inside)
        v += kTip;
    cursor.Polygon(outline, kBlack);
    cursor.Polygon(inside, kWhite);
    return cursor;
}

// A screen background: a vertical gradient and a few soft shapes, opaque.
Canvas Background(Rgba top, Rgba bottom, Rgba shape, Rgba hill, int seed)
{
    Canvas bg(400, 300, top);
    bg.VerticalGradient(0, 0, 400, 300, top, bottom);
    for (int i = 0; i < 6; ++i) {
        const float cx = static_cast<float>((seed * 37 + i * 83) % 400);
        const float cy = static_cast<float>(60 + (seed * 53 + i * 47) % 200);
        const float r = static_cast<float>(30 + (seed * 11 + i * 29) % 60);
        bg.Ellipse(cx, cy, r, r * 0.8f, Faded(shape, 0.25f));
    }
    // Rolling hills along the bottom.
    bg.Ellipse(90.0f, 330.0f, 180.0f, 80.0f, Mix(hill, kBlack, 0.15f));
    bg.Ellipse(320.0f, 340.0f, 200.0f, 85.0f, hill);
    return bg;
}

Canvas Coin(int size)
{
    Canvas coin(size, size);
    const float c = size / 2.0f;
    coin.Ellipse(c, c, c - 1.0f, c - 1.0f, RgbaOf(0xB8860B));
    coin.Ellipse(c, c, c - 3.0f, c - 3.0f, RgbaOf(0xFFD23C));
    coin.Ellipse(c - c * 0.25f, c - c * 0.3f, c * 0.25f, c * 0.18f, Rgba{255, 255, 255, 150});
    return coin;
}

Canvas StarPicture(int size, Rgba c)
{
    Canvas star(size, size);
    const float m = size / 2.0f;
    star.Star(m, m + 1.0f, m - 1.0f, m * 0.45f, Mix(c, kBlack, 0.4f));
    star.Star(m, m + 1.0f, m - 3.0f, m * 0.38f, c);
    return star;
}

Canvas Heart(int size)
{
    Canvas heart(size, size);
    const float s = static_cast<float>(size);
    heart.Ellipse(s * 0.3f, s * 0.35f, s * 0.24f, s * 0.24f, RgbaOf(0xD21E3C));
    heart.Ellipse(s * 0.7f, s * 0.35f, s * 0.24f, s * 0.24f, RgbaOf(0xD21E3C));
    heart.Triangle(s * 0.08f, s * 0.45f, s * 0.92f, s * 0.45f, s * 0.5f, s * 0.92f, RgbaOf(0xD21E3C));
    heart.Ellipse(s * 0.28f, s * 0.3f, s * 0.08f, s * 0.06f, Rgba{255, 255, 255, 160});
    return heart;
}

// The cat's head, for the lives counter.
Canvas CatHead(int size)
{
    Canvas head(size, size);
    const float s = static_cast<float>(size);
    const Rgba fur = RgbaOf(0xF0A040);
    head.Triangle(s * 0.12f, s * 0.45f, s * 0.2f, s * 0.05f, s * 0.45f, s * 0.3f, fur);
    head.Triangle(s * 0.88f, s * 0.45f, s * 0.8f, s * 0.05f, s * 0.55f, s * 0.3f, fur);
    head.Ellipse(s * 0.5f, s * 0.58f, s * 0.4f, s * 0.34f, fur);
    head.Ellipse(s * 0.36f, s * 0.52f, s * 0.07f, s * 0.09f, kBlack);
    head.Ellipse(s * 0.64f, s * 0.52f, s * 0.07f, s * 0.09f, kBlack);
    head.Triangle(s * 0.45f, s * 0.66f, s * 0.55f, s * 0.66f, s * 0.5f, s * 0.72f, RgbaOf(0xE06080));
    return head;
}

Canvas Flag(int size)
{
    Canvas flag(size, size);
    const float s = static_cast<float>(size);
    flag.Line(s * 0.2f, s * 0.1f, s * 0.2f, s * 0.95f, s * 0.08f, RgbaOf(0x5A3C1E));
    flag.Triangle(s * 0.24f, s * 0.1f, s * 0.9f, s * 0.3f, s * 0.24f, s * 0.5f, RgbaOf(0x2EA84A));
    return flag;
}

// The shop's pictures: one scene per category, richer with each of its
// five stages (stage 0 to 4), at any scale.
void ShopScene(Canvas& c, int category, int stage, float s)
{
    auto R = [&](float x, float y, float w, float h, uint32_t rgb, float radius = 0.0f) {
        c.Rect(x * s, y * s, w * s, h * s, RgbaOf(rgb), radius * s);
    };
    auto E = [&](float x, float y, float rx, float ry, uint32_t rgb) {
        c.Ellipse(x * s, y * s, rx * s, ry * s, RgbaOf(rgb));
    };
    auto T = [&](float x0, float y0, float x1, float y1, float x2, float y2, uint32_t rgb) {
        c.Triangle(x0 * s, y0 * s, x1 * s, y1 * s, x2 * s, y2 * s, RgbaOf(rgb));
    };
    switch (category) {
    case 0:  // home: a house that grows a roof, a door, windows, a chimney, a flower box
        R(40, 60, 100, 70, 0xE8C89A);
        if (stage >= 0)
            T(30, 62, 150, 62, 90, 15, 0xB0403A);
        if (stage >= 1)
            R(78, 90, 24, 40, 0x7A4A28, 3);
        if (stage >= 2) {
            R(50, 75, 20, 18, 0x9ED2F0);
            R(110, 75, 20, 18, 0x9ED2F0);
        }
        if (stage >= 3)
            R(118, 20, 14, 30, 0x8C5A46);
        if (stage >= 4) {
            R(48, 95, 24, 6, 0x5A8C32);
            E(54, 93, 4, 4, 0xF04080);
            E(66, 93, 4, 4, 0xF0D040);
        }
        break;
    case 1:  // land: a garden with more trees and a pond
        R(0, 100, 180, 40, 0x6EBE46);
        for (int i = 0; i <= stage; ++i) {
            const float x = 20.0f + 34.0f * static_cast<float>(i);
            R(x - 3, 70, 6, 32, 0x7A4A28);
            E(x, 62, 15, 18, 0x2E8C3A);
        }
        if (stage >= 3)
            E(130, 122, 28, 8, 0x4AA0E0);
        break;
    case 2:  // ship: a hull, a mast and more sails
        R(0, 110, 180, 30, 0x3C78C8);
        T(30, 100, 150, 100, 130, 122, 0x8C5A32);
        R(30, 92, 120, 10, 0x8C5A32);
        if (stage >= 1)
            R(88, 20, 5, 74, 0x5A3C1E);
        if (stage >= 2)
            T(94, 24, 94, 84, 140, 84, 0xF8F8F0);
        if (stage >= 3)
            T(86, 30, 86, 84, 44, 84, 0xF0E8D8);
        if (stage >= 4)
            T(93, 8, 93, 22, 112, 15, 0xE03030);
        break;
    default:  // veranda: boards, a rail, a table, a lamp, a cat bed
        R(10, 110, 160, 16, 0xB08050);
        if (stage >= 1) {
            R(10, 70, 160, 6, 0x8C5A32);
            for (int i = 0; i < 6; ++i)
                R(14.0f + 30.0f * static_cast<float>(i), 70, 5, 40, 0x8C5A32);
        }
        if (stage >= 2) {
            R(60, 90, 50, 6, 0x6A4020);
            R(64, 96, 5, 14, 0x6A4020);
            R(101, 96, 5, 14, 0x6A4020);
        }
        if (stage >= 3) {
            R(140, 30, 3, 40, 0x404040);
            E(141, 28, 8, 8, 0xFFE060);
        }
        if (stage >= 4)
            E(40, 104, 18, 7, 0xD04060);
        break;
    }
}

Canvas ShopPicture(int category, int stage, int w, int h, float s)
{
    Canvas picture(w, h);
    ShopScene(picture, category, stage, s);
    return picture;
}

} // namespace

std::vector<UiImage> BuildUiImages()
{
    std::vector<UiImage> images;
    auto add = [&](const std::string& key, Canvas picture, int columns = 1, bool preload = false, bool alpha = true) {
        UiImage image;
        image.key = key;
        image.path = "data\\ui\\" + key + ".tga";
        image.columns = columns;
        image.preload = preload;
        image.alpha = alpha;
        image.picture = std::move(picture);
        images.push_back(std::move(image));
    };

    // The pointer and the faces every screen uses are loaded at the start.
    add("cursor", Cursor(), 1, true);
    add("btn_main", ButtonSheet(240, 52, RgbaOf(0x3C78C8)), 3, true);
    add("btn_small", ButtonSheet(140, 40, RgbaOf(0x3C78C8)), 3, true);
    add("btn_yes", ButtonSheet(140, 40, RgbaOf(0x36A04A)), 3, true);
    add("btn_no", ButtonSheet(140, 40, RgbaOf(0xC04A3A)), 3, true);
    add("btn_key", ButtonSheet(200, 30, RgbaOf(0x5A6E96)), 3, true);
    add("btn_round", MenuButtonSheet(48, RgbaOf(0xE0902A)), 3, true);
    add("chk_box", CheckBox(32), 2, true);
    add("plate_dialog", Plate(400, 300, RgbaOf(0x2C4470), RgbaOf(0x142440), RgbaOf(0xB4C8F0), 18.0f), 1, true);
    add("plate_small", Plate(200, 60, RgbaOf(0x2C4470, 220), RgbaOf(0x142440, 220), RgbaOf(0xB4C8F0), 12.0f));
    add("field_back", Plate(240, 40, RgbaOf(0xF4F6FA), RgbaOf(0xD8DEEA), RgbaOf(0x2A3A5A), 6.0f), 1, true);
    add("list_back", Plate(260, 230, RgbaOf(0xF4F6FA), RgbaOf(0xD8DEEA), RgbaOf(0x2A3A5A), 8.0f));

    // Bars: the loading bar's back and fill, the sliders' groove, fill and knob.
    add("bar_back", Plate(600, 24, RgbaOf(0x1A2030), RgbaOf(0x303850), RgbaOf(0x8090B0), 10.0f), 1, true);
    {
        Canvas fill(600, 24);
        GradientPanel(fill, 2, 2, 596, 20, RgbaOf(0x8CE07A), RgbaOf(0x2E9A3A), 9.0f);
        add("bar_fill", std::move(fill), 1, true);
    }
    add("slider_back", Plate(200, 16, RgbaOf(0x1A2030), RgbaOf(0x303850), RgbaOf(0x8090B0), 7.0f), 1, true);
    {
        Canvas fill(200, 16);
        GradientPanel(fill, 2, 2, 196, 12, RgbaOf(0xF0C060), RgbaOf(0xD08020), 5.0f);
        add("slider_fill", std::move(fill), 1, true);
        Canvas knob(24, 24);
        knob.Ellipse(12.0f, 12.0f, 11.0f, 11.0f, RgbaOf(0x2A3A5A));
        knob.Ellipse(12.0f, 12.0f, 9.0f, 9.0f, RgbaOf(0xF4F6FA));
        knob.Ellipse(10.0f, 9.0f, 4.0f, 3.0f, kWhite);
        add("slider_knob", std::move(knob), 1, true);
    }

    // Screen backgrounds, stretched over the whole window.
    struct Scene {
        const char* key;
        uint32_t top, bottom, shape, hill;
        bool preload;
    };
    const Scene scenes[] = {
        {"bg_main", 0x5AA0E6, 0xBCE6FF, 0xFFFFFF, 0x5AB446, false},
        {"bg_loading", 0x1E1E46, 0x4A3C78, 0xA08CFF, 0x2A2450, true},
        {"bg_loadlevel", 0x14465A, 0x3C8CA0, 0xC8F0FF, 0x3C8C5A, false},
        {"bg_gameover", 0x3C0A14, 0x782832, 0xFF8C8C, 0x461420, false},
        {"bg_shop", 0xF0B45A, 0xFFE6B4, 0xFFFFFF, 0x8CC85A, false},
        {"bg_win", 0x050A28, 0x1E285A, 0x5A64B4, 0x141E3C, false},
    };
    int seed = 0;
    for (const Scene& scene : scenes) {
        add(scene.key,
            Background(RgbaOf(scene.top), RgbaOf(scene.bottom), RgbaOf(scene.shape), RgbaOf(scene.hill), ++seed), 1,
            scene.preload, false);
    }
    {
        Canvas plane(16, 16, kWhite);
        add("white_plane", std::move(plane));
    }

    // The HUD's icons and plates (named by "DATA\game_menu.ini"), the
    // tutorial plates (named by "DATA\TUTORIAL\tutorial.ini").
    add("hud_life", CatHead(32));
    add("hud_score", Coin(32));
    add("hud_level", Flag(32));
    add("hud_hit", Heart(24));
    add("hud_star_plate", Plate(120, 40, RgbaOf(0x2C4470, 200), RgbaOf(0x142440, 200), RgbaOf(0xF0D040), 12.0f));
    add("hud_time_plate", Plate(140, 40, RgbaOf(0x2C4470, 200), RgbaOf(0x142440, 200), RgbaOf(0xB4C8F0), 12.0f));
    add("hud_item_plate", Plate(140, 40, RgbaOf(0x2C4470, 200), RgbaOf(0x142440, 200), RgbaOf(0xB4C8F0), 12.0f));
    add("hud_bonus_plate", Plate(120, 44, RgbaOf(0x2C4470, 200), RgbaOf(0x142440, 200), RgbaOf(0xF0D040), 12.0f));
    // The air panel's frame and its fill are drawn at one place: the fill
    // has the frame's size and its bar lies just inside the 3-pixel rim.
    add("hud_air_back", Plate(160, 16, RgbaOf(0x102030, 200), RgbaOf(0x203448, 200), RgbaOf(0xB4C8F0), 7.0f));
    {
        Canvas fill(160, 16);
        GradientPanel(fill, 3, 3, 154, 10, RgbaOf(0xA0E6FF), RgbaOf(0x3C96DC), 4.0f);
        add("hud_air_bar", std::move(fill));
    }
    add("tutorial_plate", Plate(500, 140, RgbaOf(0xFFF8E6, 235), RgbaOf(0xF0DCB4, 235), RgbaOf(0x8C5A32), 16.0f));
    add("hint_plate", Plate(344, 124, RgbaOf(0xFFF8E6, 235), RgbaOf(0xF0DCB4, 235), RgbaOf(0x8C5A32), 14.0f));
    add("tips_plate", Plate(500, 140, RgbaOf(0xFFF8E6, 235), RgbaOf(0xF0DCB4, 235), RgbaOf(0x8C5A32), 16.0f));

    // The statistics' star and the map's glows.
    add("stats-star", StarPicture(24, RgbaOf(0xFFD23C)));
    {
        Canvas glow(96, 96);
        Glow(glow, 48.0f, 48.0f, 47.0f, RgbaOf(0xFFE68C), 1.5f);
        add("glow_big", std::move(glow));
    }
    add("icon_star", StarPicture(32, RgbaOf(0xFFD23C)));
    add("icon_coin", Coin(32));

    // The shop: price button faces, pictures and icons of the four
    // categories' five stages.
    add("shop_frame", Plate(370, 210, RgbaOf(0xFFF8E6, 200), RgbaOf(0xF0DCB4, 200), RgbaOf(0x8C5A32), 16.0f));
    add("shop_green", PlainButton(120, 40, RgbaOf(0x36A04A)));
    add("shop_red", PlainButton(120, 40, RgbaOf(0xC04A3A)));
    add("shop_gray", PlainButton(120, 40, RgbaOf(0x8C8C8C)));
    const char* const categories[] = {"home", "land", "ship", "veran"};
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < 5; ++i) {
            char number[8];
            std::snprintf(number, sizeof number, "%02d", i + 1);
            add(std::string("shop_") + categories[c] + number, ShopPicture(c, i, 180, 140, 1.0f));
            add(std::string("small_") + categories[c] + number, ShopPicture(c, i, 64, 50, 64.0f / 180.0f));
        }
    }

    return images;
}

} // namespace sampledata
