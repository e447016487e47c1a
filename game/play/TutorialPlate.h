#pragma once
// Tutorial plates: a panel with a picture and a wrapped text that explains
// something to the player.
//
// In a level, tutorial characters ask for their hint every update while the
// hero stands near them; the plate fades in while it is asked for and out
// when it no longer is. The level-loading screen shows one plate with the
// tip of the chosen level. The layouts come from "DATA\TUTORIAL\tutorial.ini"
// (the game screen reads the section "main", the loading screen "tips"); a
// hint's text is the layout file's text of its name and its picture is
// "DATA\TUTORIAL\<name>.jpg".
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zest {
class Font;
class Graphics;
class Image;
} // namespace Zest

inline constexpr const char* kTutorialPlateIniPath = "DATA\\TUTORIAL\\tutorial.ini";
inline constexpr const char* kTutorialFolder = "DATA\\TUTORIAL\\";
// Updates of a full fade in or out (10 ms each).
inline constexpr int32_t kTutorialFadeSteps = 30;

struct TutorialHint {
    std::string name;
    std::string text;
    // Held by the image cache; null when the text is empty (or the file did
    // not load).
    Zest::Image* picture = nullptr;
};

struct TutorialPlate {
    int32_t plateX = 0;  // top-left of the plate picture
    int32_t plateY = 0;
    Zest::Image* plate = nullptr;  // a layout-file image
    int32_t textX = 0;  // top-left of the text box, in screen coordinates
    int32_t textY = 0;
    int32_t textWidth = 0;
    int32_t textHeight = 0;
    int32_t pictureX = 0;  // centre of the hint picture, from the plate's corner
    int32_t pictureY = 0;
    Zest::Font* font = nullptr;
    // Each hint has its own allocation, so the current hint stays put while
    // hints are added.
    std::vector<std::unique_ptr<TutorialHint>> hints;
    int32_t fade = 0;  // 0 (gone) to kTutorialFadeSteps (opaque)
    // The hint asked for since the last update.
    std::optional<std::string> pending;
    TutorialHint* current = nullptr;
};

// Reads one layout section of "DATA\TUTORIAL\tutorial.ini"; a missing
// number reads 0, a missing or unknown image or font name gives none.
void LoadTutorialPlate(TutorialPlate& plate, const char* section);
// Adds a hint of that name unless the plate has one already.
void AddTutorialHint(TutorialPlate& plate, const std::string& name);
// Name, text and picture of a hint; the picture is requested locked.
void FillTutorialHint(const std::string& name, TutorialHint& hint);
// One 10 ms step of the fade.
void UpdateTutorialPlate(TutorialPlate& plate);
// The current hint with the fade's alpha, into the level frame's context.
void DrawTutorialPlate(TutorialPlate& plate);
// The plate with one hint, in the context's current colour.
void DrawTutorialHint(const TutorialPlate& plate, const TutorialHint& hint, Zest::Graphics* g);
// Removes every hint and gives their pictures back to the image cache.
void ClearTutorialPlate(TutorialPlate& plate);
// The first hint of exactly that name (case-sensitive), or null.
TutorialHint* FindTutorialHint(const TutorialPlate& plate, const std::string& name);
