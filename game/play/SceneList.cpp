/*
 * Loads a numbered series of ini files as scenes and plays them one after another, with overlaps.
 * Each object or camera has a time span and two keys, and its state at a moment is interpolated
 * between them. UpdateSceneList advances the timers and cameras of the active scenes and decides
 * when the next one starts; DrawSceneList works out the objects' states afresh from those timers
 * and views them through the scene's camera. LoadSceneList must come first, as it fills the list
 * and activates the first scene.
 */
#include "game/play/SceneList.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "game/ui/LytFile.h"
#include "media/Color.h"
#include "media/Matrix.h"
#include "media/Rect.h"
#include "media/images/DrawMode.h"
#include "media/images/Graphics.h"
#include "media/images/Image.h"
#include "platform/files/Files.h"
#include "world/ImageCache.h"
#include "world/IniReader.h"
#include "world/RandomSeed.h"
#include "world/ResourceIds.h"

namespace {

constexpr int32_t kNameSize = 512;  // names are read up to 511 characters
constexpr uint32_t kStep = 10;      // ms per update
constexpr float kPi = 3.14159265358979f;
constexpr float kNoiseScale = 32768.0f;
// The scene space; the camera pans and zooms about its centre.
constexpr int32_t kSceneWidth = 800;
constexpr float kCentreX = 400.0f;
constexpr float kCentreY = 300.0f;
constexpr int32_t kBarHeight = 150;
constexpr int32_t kLowerBarTop = 450;

std::string ReadString(const char* file, const char* section, const char* key)
{
    char value[kNameSize];
    IniReadString(file, section, key, value, kNameSize);
    return value;
}

// The reader leaves its result in a global, which is used only after a successful read; a missing
// key counts as 0.
int32_t ReadInt(const char* file, const char* section, const char* key)
{
    return IniReadInt(file, section, key) ? gIniInt : 0;
}

float ReadFloat(const char* file, const char* section, const char* key)
{
    return IniReadFloat(file, section, key) ? gIniFloat : 0.0f;
}

// Truncated toward zero; a value beyond the integers (or not a number) from
// a data file must not reach an undefined conversion.
int32_t Truncate(float value)
{
    // Only a value that is not a number differs from itself.
    if (!(value == value))
        return 0;
    // This is the largest float below 2^31; the next one up no longer fits the integer type.
    if (value >= 2147483520.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t ReadTruncated(const char* file, const char* section, const char* key)
{
    return Truncate(ReadFloat(file, section, key));
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // Searching from position 0 backwards tests the start alone instead of scanning the whole
    // text.
    return text.rfind(prefix, 0) == 0;
}

void ReadKey(const char* file, const char* section, int n, SceneKey& key)
{
    char name[32];
    // Every call overwrites the same buffer, so a name must be used before the next one is made.
    // For n = 1 and "x" it is "(1)x".
    auto keyName = [&](const char* field) {
        std::snprintf(name, sizeof(name), "(%d)%s", n, field);
        return name;
    };
    key.x = ReadFloat(file, section, keyName("x"));
    key.y = ReadFloat(file, section, keyName("y"));
    // The file gives degrees and the rest of the code uses radians: 90 becomes about 1.571.
    key.angle = ReadFloat(file, section, keyName("angle")) * kPi / 180.0f;
    key.scale = ReadFloat(file, section, keyName("scale"));
    key.alpha = ReadFloat(file, section, keyName("alpha"));
    key.frame = ReadTruncated(file, section, keyName("frame"));
    key.noiseX = ReadFloat(file, section, keyName("noise_x"));
    key.noiseY = ReadFloat(file, section, keyName("nois_y"));
    const std::string type = ReadString(file, section, keyName("type"));
    // A missing or unknown type falls through to linear. Interpolation looks only at the start
    // key's type.
    if (type == "impulse")
        key.type = SceneKeyImpulse;
    else if (type == "sin")
        key.type = SceneKeySin;
    else if (type == "cos")
        key.type = SceneKeyCos;
    else if (type == "tan")
        key.type = SceneKeyTan;
    else
        key.type = SceneKeyLinear;
}

std::unique_ptr<SceneObject> LoadSceneObject(const char* file, const char* section)
{
    auto object = std::make_unique<SceneObject>();
    object->startTime = static_cast<uint32_t>(ReadInt(file, section, "start_time"));
    object->finishTime = static_cast<uint32_t>(ReadInt(file, section, "finish_time"));
    ReadKey(file, section, 0, object->startKey);
    ReadKey(file, section, 1, object->endKey);
    object->centreX = ReadFloat(file, section, "c_x");
    object->centreY = ReadFloat(file, section, "c_y");

    const std::string image = ReadString(file, section, "image");
    if (!image.empty() && gImageCache != nullptr)
        object->image = gImageCache->GetImage(image.c_str(), 0)->image;
    object->frames = ReadInt(file, section, "max_frame");
    // The count divides the image height below and the frame number when drawing, so it must be at
    // least 1.
    if (object->frames < 1)
        object->frames = 1;
    if (object->image != nullptr) {
        object->frameWidth = object->image->GetWidth();
        // Frames are stacked from top to bottom: an image 300 high with 3 frames has frames 100
        // high.
        object->frameHeight = object->image->GetHeight() / object->frames;
    }
    object->flip = ReadInt(file, section, "flip_x") != 0;

    const std::string text = ReadString(file, section, "text");
    if (!text.empty()) {
        const std::string font = ReadString(file, section, "font");
        object->font = ResourceFont(ResourceIdByName(font.c_str()));
        object->text = GetLytText(text);
    }
    object->textX = ReadFloat(file, section, "text_x");
    object->textY = ReadFloat(file, section, "text_y");
    object->textWidth = ReadFloat(file, section, "text_sx");
    object->textHeight = ReadFloat(file, section, "text_sy");
    object->textAlign = ReadTruncated(file, section, "text_align");
    return object;
}

bool Contains(const SceneObject& object, uint32_t time)
{
    // Both ends belong to the span, so two spans that meet share one moment.
    return time >= object.startTime && time <= object.finishTime;
}

// The current scene hands over: the next one starts, or the list is over.
void HandOver(SceneList& list)
{
    // The old scene stays active, so it is still updated and drawn while the next one begins. The
    // caller must have checked that current is within the list.
    list.scenes[list.current]->done = true;
    ++list.current;
    if (list.current < list.scenes.size())
        list.scenes[list.current]->active = true;
    else
        list.finished = true;
}

// The state of an object at the scene's time; false outside its span.
bool ObjectState(uint32_t time, const SceneObject& object, SceneKey& state)
{
    if (!Contains(object, time))
        return false;
    state = SceneKey();
    // Drawing takes its noise from gDrawNoise and the updates theirs from gRandomSeed, so the
    // number of frames painted does not shift the numbers the updates get.
    InterpolateSceneKey(object.endKey, object.startKey, state,
                        SceneSpanFraction(time, object.startTime, object.finishTime), gDrawNoise);
    return true;
}

void SetObjectColour(Zest::Graphics* g, const StoryScene& scene, const SceneKey& state)
{
    // The two alphas multiply as fractions of 255: 128 with 128 gives 64. Keys from a file may lie
    // outside 0 to 255, hence the clamp below.
    const float alpha = std::round(scene.camera.alpha * state.alpha / 255.0f);
    g->SetDrawMode(Zest::DRAWMODE_NORMAL);
    g->SetTintImages(true);
    g->SetColor(Zest::Color(255, 255, 255, std::clamp(Truncate(alpha), 0, 255)));
}

void DrawSceneImage(uint32_t time, const SceneObject& object, Zest::Graphics* g, const StoryScene& scene)
{
    SceneKey state;
    if (!ObjectState(time, object, state))
        return;
    SetObjectColour(g, scene, state);
    if (object.image != nullptr) {
        const float k = state.scale * scene.camera.scale;
        Zest::Matrix3 m;
        // Moving the pivot to the origin, turning and moving it back rotates the picture about
        // (centreX, centreY). The scale comes last, and a negative horizontal factor mirrors the
        // image.
        m.Translate(-object.centreX, -object.centreY);
        m.Rotate(state.angle);
        m.Translate(object.centreX, object.centreY);
        m.Scale(object.flip ? -k : k, k);
        // The remainder lets a sequence repeat: with 4 frames, frame 9 shows frame 1.
        int32_t frame = state.frame % object.frames;
        // A negative frame from the keys would pick a rectangle above the
        // image.
        if (frame < 0)
            frame = 0;
        const Zest::Rect source(0, object.frameHeight * frame, object.frameWidth, object.frameHeight);
        // Half the frame size is added before the zoom, so the distance from the screen centre to
        // the frame's middle is what scales. With x = 500, width 100, camera x 0 and zoom 2 this
        // is (100 + 50) * 2 + 400 = 700.
        const float px =
            (state.x - kCentreX - scene.camera.x + static_cast<float>(object.frameWidth / 2)) * scene.camera.scale +
            kCentreX;
        const float py =
            (state.y - kCentreY - scene.camera.y + static_cast<float>(object.frameHeight / 2)) * scene.camera.scale +
            kCentreY;
        g->DrawImageMatrix(object.image, m, source, px, py);
    }
    g->SetTintImages(false);
}

// Texts follow only the camera's alpha: panning and zooming leave them be.
void DrawSceneText(uint32_t time, const SceneObject& object, Zest::Graphics* g, const StoryScene& scene)
{
    SceneKey state;
    if (!ObjectState(time, object, state))
        return;
    // Tinting stays on after a text; DrawSceneList turns it off once the last one is done.
    SetObjectColour(g, scene, state);
    if (object.font == nullptr)
        return;
    g->SetFont(object.font);
    // The box starts half of textX and textY before the state's position, while its size comes
    // from textWidth and textHeight. With x = 400 and textX = 200 its left edge is at 300.
    const Zest::Rect box(Truncate(state.x - object.textX / 2.0f), Truncate(state.y - object.textY / 2.0f),
                         Truncate(object.textWidth), Truncate(object.textHeight));
    g->DrawWrappedString(box, object.text, -1, object.textAlign);
}

} // namespace

float SceneSpanFraction(uint32_t time, uint32_t start, uint32_t finish)
{
    // An empty span is at its end at once rather than dividing by zero.
    if (finish == start)
        return 1.0f;
    // The time must lie within the span, because the unsigned difference would wrap below the
    // start; ObjectState and UpdateStoryScene check that first. In a span from 1000 to 3000, time
    // 1500 gives 0.25.
    return static_cast<float>(time - start) / static_cast<float>(finish - start);
}

// The end key comes before the start key in the arguments. Both paths take exactly two random
// numbers, so the sequence advances equally for every key type.
void InterpolateSceneKey(const SceneKey& end, const SceneKey& start, SceneKey& out, float t, cRandomSeed& noise)
{
    // An impulse holds the start pose and shakes it; the end key and t play no part.
    if (start.type == SceneKeyImpulse) {
        out = start;
        const int32_t r1 = noise.NextSigned();
        const int32_t r2 = noise.NextSigned();
        // A drawn number of 16384 with a noise of 10 moves the object by 5.
        out.x += static_cast<float>(r1) * start.noiseX / kNoiseScale;
        out.y += static_cast<float>(r2) * start.noiseY / kNoiseScale;
        return;
    }
    float e = t;
    // Each curve takes 0 to 0 and 1 to 1. At t = 0.5 the sine gives about 0.71, a quick start, and
    // the cosine about 0.29, a slow one. SceneKeyTan is slow at both ends: 0.25 gives about 0.15
    // and 0.5 gives 0.5.
    switch (start.type) {
    case SceneKeySin:
        e = std::sin(t * kPi / 2.0f);
        break;
    case SceneKeyCos:
        e = 1.0f - std::cos(t * kPi / 2.0f);
        break;
    case SceneKeyTan:
        e = (std::sin(t * kPi - kPi / 2.0f) + 1.0f) / 2.0f;
        break;
    default:
        break;
    }
    auto lerp = [e](float a, float b) { return a + e * (b - a); };
    const int32_t r1 = noise.NextSigned();
    const int32_t r2 = noise.NextSigned();
    out.noiseX = lerp(start.noiseX, end.noiseX);
    out.noiseY = lerp(start.noiseY, end.noiseY);
    out.x = lerp(start.x, end.x) + static_cast<float>(r1) * out.noiseX / kNoiseScale;
    out.y = lerp(start.y, end.y) + static_cast<float>(r2) * out.noiseY / kNoiseScale;
    out.angle = lerp(start.angle, end.angle);
    out.scale = lerp(start.scale, end.scale);
    out.alpha = lerp(start.alpha, end.alpha);
    // Doubles hold the difference of two 32-bit frame numbers exactly, where an integer
    // subtraction could overflow. From frame 0 to 7 at e = 0.5 the way is 3.5, rounded to 4.
    const double frames = static_cast<double>(e) * (static_cast<double>(end.frame) - start.frame);
    out.frame = static_cast<int32_t>(static_cast<double>(start.frame) + std::round(frames));
}

void LoadStoryScene(StoryScene& scene, const char* file)
{
    for (const std::string& section : IniListSections(file)) {
        // Such a section holds settings of the scene itself and is no object.
        if (StartsWith(section, "main"))
            continue;
        if (StartsWith(section, "camera"))
            scene.cameras.push_back(LoadSceneObject(file, section.c_str()));
        else
            scene.objects.push_back(LoadSceneObject(file, section.c_str()));
    }
    scene.done = false;
    scene.nextSceneTime = static_cast<uint32_t>(ReadInt(file, "main", "next_scene_time"));
    // Has to follow the loading, since it derives the duration and the first camera state from the
    // lists filled above.
    ResetStoryScene(scene);
}

void ResetStoryScene(StoryScene& scene)
{
    // A reset scene stands still until the list activates it; the done mark is not touched here.
    scene.active = false;
    scene.duration = 0;
    scene.timer = 0;
    for (const auto& camera : scene.cameras) {
        // A span that contains time 0 also starts there, so the fraction is 0 and the start key is
        // what shows.
        if (Contains(*camera, 0))
            InterpolateSceneKey(camera->endKey, camera->startKey, scene.camera, 0.0f, gRandomSeed);
    }
    // The duration is the latest finish time among cameras and objects alike.
    for (const auto& camera : scene.cameras)
        scene.duration = std::max(scene.duration, camera->finishTime);
    for (const auto& object : scene.objects)
        scene.duration = std::max(scene.duration, object->finishTime);
}

void UpdateStoryScene(StoryScene& scene)
{
    if (!scene.active)
        return;
    scene.timer += kStep;
    // Past its end a scene keeps its last camera; its objects are outside
    // their spans.
    if (scene.timer > scene.duration)
        return;
    for (const auto& camera : scene.cameras) {
        // The first camera in file order whose span holds the time wins. In a gap between spans no
        // camera matches and the last state stays.
        if (Contains(*camera, scene.timer)) {
            InterpolateSceneKey(camera->endKey, camera->startKey, scene.camera,
                                SceneSpanFraction(scene.timer, camera->startTime, camera->finishTime), gRandomSeed);
            return;
        }
    }
}

void LoadSceneList(SceneList& list, const char* base)
{
    ClearSceneList(list);
    for (int32_t i = 0;; ++i) {
        char name[kNameSize + 16];
        // Files count up from 0, as in base_0.ini and base_1.ini, and the first number that cannot
        // be opened ends the list. The file is opened here only to test for it.
        std::snprintf(name, sizeof(name), "%s_%d.ini", base, i);
        FILE* file = plat::OpenFile(name, "rb");
        if (file == nullptr)
            break;
        std::fclose(file);
        auto scene = std::make_unique<StoryScene>();
        LoadStoryScene(*scene, name);
        list.scenes.push_back(std::move(scene));
    }
    list.current = 0;
    list.timer = 0;
    // A list without scenes is over at once, and nothing is activated.
    list.finished = list.scenes.empty();
    if (!list.finished)
        list.scenes[0]->active = true;
    list.paused = false;
}

void ClearSceneList(SceneList& list)
{
    list.scenes.clear();
}

void UpdateSceneList(SceneList& list)
{
    if (list.paused)
        return;
    list.timer += kStep;
    // All scenes are stepped, not just the current one, so a scene that has handed over plays out
    // its remaining time; inactive ones return at once.
    for (const auto& scene : list.scenes)
        UpdateStoryScene(*scene);
    if (list.current >= list.scenes.size())
        return;
    // With a duration of 5000 and a next-scene time of 1000 the hand-over comes when the timer
    // reaches 4000, and both scenes run together for the last 1000 ms.
    const StoryScene& scene = *list.scenes[list.current];
    // Summed rather than subtracted: a next-scene time beyond the duration
    // hands over at once instead of wrapping round to never.
    if (!scene.done && static_cast<uint64_t>(scene.timer) + scene.nextSceneTime >= scene.duration)
        HandOver(list);
}

void SkipScene(SceneList& list)
{
    // The skipped scene stays active as after a normal hand-over. Past the last scene this does
    // nothing.
    if (list.current < list.scenes.size())
        HandOver(list);
}

void DrawSceneList(const SceneList& list, Zest::Graphics* g)
{
    // Two passes are needed: the bars must cover the images of all scenes, and the texts must lie
    // on top of the bars. Later scenes and objects paint over earlier ones.
    for (const auto& scene : list.scenes) {
        if (!scene->active)
            continue;
        for (const auto& object : scene->objects)
            DrawSceneImage(scene->timer, *object, g, *scene);
    }
    g->SetDrawMode(Zest::DRAWMODE_NORMAL);
    g->SetTintImages(true);
    g->SetColor(Zest::Color(0, 0, 0, 255));
    // The bars fill 0 to 150 and 450 to 600, which leaves a band 300 high for the pictures.
    g->FillRect(0, 0, kSceneWidth, kBarHeight);
    g->FillRect(0, kLowerBarTop, kSceneWidth, kBarHeight);
    for (const auto& scene : list.scenes) {
        if (!scene->active)
            continue;
        for (const auto& object : scene->objects)
            DrawSceneText(scene->timer, *object, g, *scene);
    }
    g->SetTintImages(false);
}
