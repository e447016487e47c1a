/*
 * Lays out a tutorial plate, keeps its hints and runs their fade from requests. A caller leaves a
 * name in pending; each update uses it up and moves the fade one step, and drawing turns that step
 * into alpha. LoadTutorialPlate has to come before drawing, as hints carry no layout of their own.
 * FillTutorialHint and DrawTutorialHint also work without the list and the fade, which is how the
 * level-loading screen uses them.
 */
#include "game/play/TutorialPlate.h"

#include "game/ui/LytFile.h"
#include "media/Color.h"
#include "media/Rect.h"
#include "media/images/Graphics.h"
#include "media/images/Image.h"
#include "world/ImageCache.h"
#include "world/IniReader.h"
#include "world/ResourceIds.h"

namespace {

// Names in the layout file are short; a longer value reads as missing.
constexpr int32_t kNameLength = 512;

int32_t ReadInt(const char* section, const char* key)
{
    // gIniInt is shared by all reads, so it is taken right after this one and only when the read
    // succeeded.
    return IniReadInt(kTutorialPlateIniPath, section, key) ? gIniInt : 0;
}

std::string ReadString(const char* section, const char* key)
{
    char value[kNameLength];
    IniReadString(kTutorialPlateIniPath, section, key, value, kNameLength);
    return value;
}

} // namespace

void LoadTutorialPlate(TutorialPlate& plate, const char* section)
{
    plate.plateX = ReadInt(section, "plate_x");
    plate.plateY = ReadInt(section, "plate_y");
    const std::string plateImage = ReadString(section, "plate_image");
    plate.plate = plateImage.empty() ? nullptr : GetLytImage(plateImage);
    // The plate's corner must be read first, because it is added in here: plate_x 100 and text_x
    // 20 store 120. The picture offsets stay relative until drawing.
    plate.textX = ReadInt(section, "text_x") + plate.plateX;
    plate.textY = ReadInt(section, "text_y") + plate.plateY;
    plate.textWidth = ReadInt(section, "text_size_x");
    plate.textHeight = ReadInt(section, "text_size_y");
    plate.pictureX = ReadInt(section, "image_x");
    plate.pictureY = ReadInt(section, "image_y");
    const std::string font = ReadString(section, "font");
    plate.font = ResourceFont(ResourceIdByName(font.c_str()));
}

void FillTutorialHint(const std::string& name, TutorialHint& hint)
{
    hint.name = name;
    hint.text = GetLytText(name);
    hint.picture = nullptr;
    if (!hint.text.empty() && gImageCache != nullptr) {
        const std::string path = kTutorialFolder + name + ".jpg";
        hint.picture = gImageCache->GetImage(path.c_str(), 1)->image;
    }
}

void AddTutorialHint(TutorialPlate& plate, const std::string& name)
{
    if (FindTutorialHint(plate, name) != nullptr)
        return;
    plate.hints.push_back(std::make_unique<TutorialHint>());
    FillTutorialHint(name, *plate.hints.back());
}

TutorialHint* FindTutorialHint(const TutorialPlate& plate, const std::string& name)
{
    for (const std::unique_ptr<TutorialHint>& hint : plate.hints) {
        if (hint->name == name)
            return hint.get();
    }
    return nullptr;
}

void UpdateTutorialPlate(TutorialPlate& plate)
{
    if (plate.pending) {
        // Asked for again: a switch to another hint shows it at once, at
        // the fade reached so far. An unknown name still fades the (empty)
        // plate in.
        if (plate.fade < kTutorialFadeSteps)
            plate.fade += 1;
        plate.current = FindTutorialHint(plate, *plate.pending);
        plate.pending.reset();
    } else if (plate.fade > 0) {
        // The last hint stays while it fades out.
        plate.fade -= 1;
    } else {
        // Reached one update after the fade runs out: from fade 1, the first update without a
        // request gives 0 and the next drops the hint.
        plate.current = nullptr;
    }
}

void DrawTutorialPlate(TutorialPlate& plate)
{
    Zest::Graphics* g = Zest::gLevelGraphics;
    if (plate.current == nullptr || g == nullptr)
        return;
    // Multiplying before dividing keeps the steps in integer arithmetic: fade 15 gives 15 * 255 /
    // 30 = 127, while dividing first would give 0.
    g->SetColor(Zest::Color(255, 255, 255, plate.fade * 255 / kTutorialFadeSteps));
    g->SetTintImages(true);
    DrawTutorialHint(plate, *plate.current, g);
    g->SetTintImages(false);
}

void DrawTutorialHint(const TutorialPlate& plate, const TutorialHint& hint, Zest::Graphics* g)
{
    if (plate.plate != nullptr)
        g->DrawImage(plate.plate, plate.plateX, plate.plateY);
    if (hint.picture != nullptr) {
        // Half the size is taken off to centre the picture: plateX 100, pictureX 50 and a width of
        // 40 put its left edge at 130.
        g->DrawImage(hint.picture, plate.plateX + plate.pictureX - hint.picture->GetWidth() / 2,
                     plate.plateY + plate.pictureY - hint.picture->GetHeight() / 2);
    }
    if (plate.font != nullptr) {
        g->SetFont(plate.font);
        // Centred vertically in the text box.
        const int32_t height = g->MeasureWrappedString(hint.text, plate.textWidth, -1);
        // Text taller than its box spills over evenly: height 100 in a box of 60 starts 20 above
        // it.
        g->DrawWrappedString(
            Zest::Rect(plate.textX, plate.textY + (plate.textHeight - height) / 2, plate.textWidth, height),
            hint.text, -1, -1);
    }
}

void ClearTutorialPlate(TutorialPlate& plate)
{
    // Pictures go back before the list is cleared, while the hints still hold their pointers.
    if (gImageCache != nullptr) {
        for (const std::unique_ptr<TutorialHint>& hint : plate.hints) {
            if (hint->picture != nullptr)
                gImageCache->RemoveImage(hint->picture);
        }
    }
    plate.hints.clear();
    // Nothing may point at the hints that went.
    plate.current = nullptr;
}
