#pragma once
// The story scene player.
//
// The story slides and the ending are short animated scenes: pictures (with
// optional animation frames stacked vertically) and texts that move, turn,
// zoom and fade along keyframes, seen through a camera that pans and zooms
// about the screen centre, one scene after the other, between black cinema
// bars. A scene list plays the scene files "<base>_0.ini", "<base>_1.ini", ...
// in order; each scene may start the next one a little before its own end,
// so for a while both are drawn.
//
// Scene files: a section "main" (key "next_scene_time": how many ms before
// its end the next scene starts) and one section per object; sections whose
// names begin with "camera" are camera segments. Every object and camera has
// a span ("start_time", "finish_time") and a start and end key, the keys
// "(0)x", "(0)y", "(0)angle" (degrees), "(0)scale", "(0)alpha", "(0)frame",
// "(0)noise_x", "(0)nois_y" (sic: the data files spell it so), "(0)type" and
// the same with (1). A missing number reads 0, so a key without a scale is
// invisible.
//
// The scene space is 800 x 600. Everything runs on the main thread; a list is
// stepped every 10 ms by its owner.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct cRandomSeed;

namespace Zest {
class Font;
class Graphics;
class Image;
} // namespace Zest

// How a key moves toward the next one (the start key's type decides).
enum SceneKeyType : int32_t {
    SceneKeyImpulse = 0,  // hold the start values for the whole span
    SceneKeyLinear = 1,
    SceneKeySin = 2,      // fast start, slow end
    SceneKeyCos = 3,      // slow start, fast end
    SceneKeyTan = 4,      // slow at both ends (named so by the data files)
};

struct SceneKey {
    float x = 0;      // frame's top-left corner in the 800 x 600 scene space
    float y = 0;
    float angle = 0;  // radians
    float scale = 1;
    float alpha = 255;  // 0 .. 255
    int32_t frame = 0;
    float noiseX = 0;  // amplitude of a random shake
    float noiseY = 0;
    int32_t type = SceneKeyLinear;
};

// A picture, a text, or both; cameras use only the span and the keys.
struct SceneObject {
    uint32_t startTime = 0;   // ms within the scene
    uint32_t finishTime = 0;
    SceneKey startKey;
    SceneKey endKey;
    float centreX = 0;  // pivot of the rotation, from the frame's centre
    float centreY = 0;
    Zest::Image* image = nullptr;  // held by the image cache (unlocked); may be null
    int32_t frames = 1;            // frames stacked vertically in the image, at least 1
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    bool flip = false;             // mirrored left-right
    Zest::Font* font = nullptr;    // null: no text is drawn
    float textX = 0;  // the text box is placed at (position - these / 2)
    float textY = 0;
    float textWidth = 0;
    float textHeight = 0;
    std::string text;       // the display text (already looked up)
    int32_t textAlign = 0;  // -1 left, 0 centre, 1 right
};

struct StoryScene {
    SceneKey camera;  // the camera state now
    uint32_t duration = 0;  // the largest finish time of its objects and cameras
    std::vector<std::unique_ptr<SceneObject>> objects;
    std::vector<std::unique_ptr<SceneObject>> cameras;
    uint32_t timer = 0;   // ms since it became active
    bool active = false;  // runs and is drawn
    bool done = false;    // has handed over to the next scene
    uint32_t nextSceneTime = 0;  // ms before its end at which the next scene starts
};

struct SceneList {
    std::vector<std::unique_ptr<StoryScene>> scenes;
    uint32_t current = 0;  // the scene that decides when the next one starts
    uint32_t timer = 0;    // ms since loading
    bool finished = true;  // no scene is left to start
    bool paused = false;   // set by the owner: the list does not advance
};

// Loads "<base>_0.ini", "<base>_1.ini", ... until one is missing; the first
// scene becomes active. Without any file the list is finished at once.
void LoadSceneList(SceneList& list, const char* base);
// Deletes every scene.
void ClearSceneList(SceneList& list);
// One 10 ms step (nothing while paused).
void UpdateSceneList(SceneList& list);
// The current scene hands over to the next one at once.
void SkipScene(SceneList& list);
// Pictures of every active scene, the cinema bars, then the texts.
void DrawSceneList(const SceneList& list, Zest::Graphics* g);

// One scene from one file (sections in file order), reset.
void LoadStoryScene(StoryScene& scene, const char* file);
// Inactive, timer 0, camera at its time-0 state, duration recomputed.
void ResetStoryScene(StoryScene& scene);
void UpdateStoryScene(StoryScene& scene);

// The state at t (0 .. 1) between two keys, by the start key's type; the
// shake draws two values from noise: gRandomSeed for the camera, which the
// update moves, gDrawNoise for the pictures, which only drawing places.
void InterpolateSceneKey(const SceneKey& end, const SceneKey& start, SceneKey& out, float t, cRandomSeed& noise);
// Where t lies in [start, finish] as 0 .. 1; 1 for an empty span.
float SceneSpanFraction(uint32_t time, uint32_t start, uint32_t finish);
