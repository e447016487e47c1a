/*
 * Plays a dialogue from ini files as a small state machine stepped by a millisecond timer. The
 * usual path is intro, then changing and showing by turns for each line, then a last change with
 * nobody entering, and outro or done. The index current steers it: once it equals lines.size(), no
 * line is left and the running change is the closing one. UpdateStory moves the state and
 * DrawStory only reads it, deriving bar heights and poses from the same timer. Characters must be
 * loaded before StartStory, since speakers are looked up by name there and kept as pointers into
 * the characters list.
 */
#include "game/play/StoryState.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/ui/LytFile.h"
#include "media/Color.h"
#include "media/Rect.h"
#include "media/images/DrawMode.h"
#include "media/images/Graphics.h"
#include "media/images/Image.h"
#include "world/ImageCache.h"
#include "world/IniReader.h"
#include "world/ResourceIds.h"

cStoryState* gStoryState = nullptr;

namespace {

// Strings of the character and story files are read up to 511 characters.
constexpr int32_t kStoryStringSize = 512;
// Unsigned like the timer, because std::min in DrawStory needs both arguments to have one type.
constexpr uint32_t kBarTime = 1000;     // ms of the bars sliding in or out
constexpr int32_t kBarHeight = 150;
constexpr int32_t kScreenWidth = 800;
constexpr int32_t kScreenHeight = 600;
constexpr int32_t kWordTime = 400;      // ms a line is shown per word
constexpr float kPi = 3.14159265358979f;

std::string ReadString(const char* file, const char* section, const char* key)
{
    // The buffer is not initialised here, so this relies on IniReadString to terminate it for a
    // missing key too. The loaders take an empty result as the end of their lists.
    char value[kStoryStringSize];
    IniReadString(file, section, key, value, kStoryStringSize);
    return value;
}

int32_t ReadInt(const char* file, const char* section, const char* key)
{
    // The reader reports success and leaves the number in a global, so it is picked up here before
    // another read can replace it.
    return IniReadInt(file, section, key) ? gIniInt : 0;
}

float ReadFloat(const char* file, const char* section, const char* key)
{
    return IniReadFloat(file, section, key) ? gIniFloat : 0.0f;
}

// Missing keys give 0, not the defaults of StoryPose: a pose without an alpha key is fully
// transparent, not opaque.
void ReadPose(const char* section, const std::string& prefix, StoryPose& pose)
{
    pose.x = ReadFloat(kStoryCharacterIniPath, section, (prefix + "_x").c_str());
    pose.y = ReadFloat(kStoryCharacterIniPath, section, (prefix + "_y").c_str());
    pose.alpha = ReadInt(kStoryCharacterIniPath, section, (prefix + "_alpha").c_str());
}

// Locked: the story outlives every purge of the screens it plays over.
Zest::Image* LockedImage(const std::string& name)
{
    if (name.empty() || gImageCache == nullptr)
        return nullptr;
    return gImageCache->GetImage(name.c_str(), 1)->image;
}

} // namespace

// Counts the step from a space into a word, so leading, trailing and doubled spaces add nothing: "
// two  words " gives 2. Tabs and line breaks do not separate words.
int32_t CountStoryWords(const std::string& text)
{
    int32_t words = 0;
    bool inWord = false;
    for (char c : text) {
        if (c == ' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

void cStoryState::LoadStoryCharacters()
{
    // Speakers point into the list that is about to be replaced.
    currentSpeaker = nullptr;
    previousSpeaker = nullptr;
    characters.clear();
    // Sections run char0, char1 and so on, and the first one without a name ends the list; a gap
    // in the numbering hides whatever follows it.
    for (int32_t i = 0;; ++i) {
        const std::string section = "char" + std::to_string(i);
        const char* s = section.c_str();
        const std::string name = ReadString(kStoryCharacterIniPath, s, "name");
        if (name.empty())
            break;
        StoryCharacter character;
        character.name = name;
        character.picture = LockedImage(ReadString(kStoryCharacterIniPath, s, "image"));
        character.balloonX = ReadFloat(kStoryCharacterIniPath, s, "ballon_x");
        character.balloonY = ReadFloat(kStoryCharacterIniPath, s, "ballon_y");
        character.textX = ReadFloat(kStoryCharacterIniPath, s, "text_x");
        character.textY = ReadFloat(kStoryCharacterIniPath, s, "text_y");
        character.textWidth = ReadFloat(kStoryCharacterIniPath, s, "text_sx");
        character.textHeight = ReadFloat(kStoryCharacterIniPath, s, "text_sy");
        character.align = ReadInt(kStoryCharacterIniPath, s, "align");
        ReadPose(s, "intro", character.intro);
        ReadPose(s, "show", character.show);
        ReadPose(s, "outro", character.outro);
        // May move the elements in memory, so the list must not grow while currentSpeaker or
        // previousSpeaker points into it.
        characters.push_back(character);
    }
    balloon = LockedImage(ReadString(kStoryCharacterIniPath, "main", "baloon"));
    const std::string fontName = ReadString(kStoryCharacterIniPath, "main", "font");
    font = ResourceFont(ResourceIdByName(fontName.c_str()));
    changeTime = static_cast<uint32_t>(ReadInt(kStoryCharacterIniPath, "change", "time"));
    state = StoryIdle;
    timer = 0;
    fadeOutAtEnd = true;
}

void cStoryState::LoadStory(const char* file)
{
    state = StoryIdle;
    lines.clear();
    timer = 0;
    for (int32_t i = 0;; ++i) {
        const std::string section = std::to_string(i);
        const std::string speaker = ReadString(file, section.c_str(), "char");
        if (speaker.empty())
            break;
        StoryLine line;
        line.speaker = speaker;
        line.text = GetLytText(ReadString(file, section.c_str(), "text"));
        // Counted on the looked-up display text, not on its key in the file: three words give 1200
        // ms. A text without words gets 0 and leaves at the first update after its entrance.
        line.time = kWordTime * CountStoryWords(line.text);
        lines.push_back(line);
    }
}

// The pointer holds until the characters list changes. For a line whose speaker is unknown the
// result is null; the line still takes its time, but nothing is drawn for it.
StoryCharacter* cStoryState::FindStoryCharacter(const std::string& name)
{
    for (StoryCharacter& character : characters) {
        if (character.name == name)
            return &character;
    }
    return nullptr;
}

// With current at 0 and no previous speaker, the first change has only an entrance. Without the
// intro the bars stand at full height from the first frame.
void cStoryState::StartStory(bool showIntro, bool fadeOut)
{
    previousSpeaker = nullptr;
    previous = 0;
    current = 0;
    currentSpeaker = lines.empty() ? nullptr : FindStoryCharacter(lines[0].speaker);
    timer = 0;
    fadeOutAtEnd = fadeOut;
    state = showIntro ? StoryIntro : StoryChanging;
}

// A story that has lines but is not started yet counts as not over.
bool cStoryState::IsStoryOver() const
{
    return state == StoryDone || lines.empty();
}

// The step that reaches StoryDone still returns false; the next call returns true.
bool cStoryState::UpdateStory()
{
    if (IsStoryOver())
        return true;
    timer += 10;
    switch (state) {
    case StoryIntro:
        if (timer >= kBarTime) {
            state = StoryChanging;
            timer = 0;
        }
        break;
    case StoryShowing:
        // The comparison is strict: a 1200 ms line leaves on the step that brings the timer to
        // 1210. The max keeps a negative time from turning into a huge unsigned one.
        if (current < lines.size() && timer > static_cast<uint32_t>(std::max(lines[current].time, 0)))
            NextStoryLine();
        break;
    case StoryChanging:
        if (timer >= changeTime) {
            timer = 0;
            if (current < lines.size())
                state = StoryShowing;
            else
                state = fadeOutAtEnd ? StoryOutro : StoryDone;
        }
        break;
    case StoryOutro:
        if (timer >= kBarTime)
            state = StoryDone;
        break;
    default:
        break;
    }
    return false;
}

void cStoryState::NextStoryLine()
{
    // During the closing change and the outro current is already at the end, so a further press
    // cannot restart them.
    if (current >= lines.size())
        return;
    timer = 0;
    previousSpeaker = currentSpeaker;
    previous = current;
    // May reach lines.size(); the change that follows then has a leaving speaker but no entering
    // one.
    current += 1;
    currentSpeaker = current < lines.size() ? FindStoryCharacter(lines[current].speaker) : nullptr;
    state = StoryChanging;
}

void cStoryState::SkipStory()
{
    if (current >= lines.size())
        return;
    previousSpeaker = currentSpeaker;
    previous = current;
    timer = 0;
    current = static_cast<uint32_t>(lines.size());
    currentSpeaker = nullptr;
    state = StoryChanging;
}

void cStoryState::DrawStory(Zest::Graphics* g)
{
    if (IsStoryOver())
        return;
    int32_t bar = 0;
    switch (state) {
    case StoryIntro:
        // Multiplied before dividing to keep the integer fraction: at 500 ms the bar is 500 * 150
        // / 1000 = 75 pixels high. The min caps it at the full 150.
        bar = static_cast<int32_t>(std::min(timer, kBarTime) * kBarHeight / kBarTime);
        break;
    case StoryOutro:
        bar = static_cast<int32_t>((kBarTime - std::min(timer, kBarTime)) * kBarHeight / kBarTime);
        break;
    case StoryShowing:
    case StoryChanging:
        bar = kBarHeight;
        break;
    default:
        return;  // idle: loaded but not started
    }

    g->SetDrawMode(Zest::DRAWMODE_NORMAL);
    g->SetTintImages(true);
    g->SetColor(Zest::Color(0, 0, 0, 255));
    g->FillRect(0, 0, kScreenWidth, bar);
    g->FillRect(0, kScreenHeight - bar, kScreenWidth, bar);

    const uint32_t count = static_cast<uint32_t>(lines.size());
    if (state == StoryChanging) {
        // A change time of 0 ends the change at its first update; until
        // then the speakers stand where the change ends.
        const float t = changeTime == 0 ? 1.0f : static_cast<float>(timer) / static_cast<float>(changeTime);
        // Only in the first change is current 0, and then nobody is on stage to leave. In the
        // closing change current equals count, which rules out an entrance.
        const bool leaving = current >= count || current != 0;
        const bool entering = current < count;
        if (leaving && previousSpeaker != nullptr && previous < count)
            DrawStoryBalloon(g, *previousSpeaker, lines[previous], previousSpeaker->show, previousSpeaker->outro, t);
        // Drawn second, so the entering speaker covers the leaving one where they overlap.
        if (entering && currentSpeaker != nullptr)
            DrawStoryBalloon(g, *currentSpeaker, lines[current], currentSpeaker->intro, currentSpeaker->show, t);
    } else if (state == StoryShowing && currentSpeaker != nullptr && current < count) {
        // The same pose at both ends keeps the speaker still whatever t is.
        DrawStoryBalloon(g, *currentSpeaker, lines[current], currentSpeaker->show, currentSpeaker->show, 1.0f);
    }
    g->SetTintImages(false);
}

void cStoryState::DrawStoryBalloon(Zest::Graphics* g, const StoryCharacter& character, const StoryLine& line,
                                   const StoryPose& from, const StoryPose& to, float t)
{
    // Eases from 0 to 1: slow at both ends.
    const float e = (std::sin(t * kPi - kPi / 2.0f) + 1.0f) / 2.0f;
    // For a move from x 0 to 100, t = 0.25 gives e of about 0.15 and x of about 15, and t = 0.5
    // gives 50.
    const float x = from.x + (to.x - from.x) * e;
    const float y = from.y + (to.y - from.y) * e;
    const int32_t alpha = static_cast<int32_t>(static_cast<float>(from.alpha) +
                                               static_cast<float>(to.alpha - from.alpha) * e);

    g->SetDrawMode(Zest::DRAWMODE_NORMAL);
    g->SetTintImages(true);
    // The text below is drawn with this colour as well, so it fades together with the picture.
    g->SetColor(Zest::Color(255, 255, 255, alpha));

    const int32_t pictureWidth = character.picture != nullptr ? character.picture->GetWidth() : 0;
    const float halfWidth = static_cast<float>(pictureWidth) / 2.0f;
    // Offset by half the width on both axes: the pictures are placed by
    // their width alone.
    if (character.picture != nullptr)
        g->DrawImageF(character.picture, x - halfWidth, y - halfWidth);

    if (font == nullptr)
        return;
    g->SetFont(font);
    const float balloonWidth = balloon != nullptr ? static_cast<float>(balloon->GetWidth()) : 0.0f;
    const float balloonHeight = balloon != nullptr ? static_cast<float>(balloon->GetHeight()) : 0.0f;
    int32_t left = 0;
    int32_t justification = -1;
    // balloonX pushes the balloon away from the picture on either side, while textX always counts
    // rightward from the balloon's left edge. With x 600, a picture 200 wide, a balloon 300 wide,
    // balloonX 10 and textX 20, the text starts at 600 - 100 - 10 - 300 + 20 = 210 here, and at
    // 600 + 100 + 10 + 20 = 730 in the other branch.
    if (character.align > 0) {
        left = static_cast<int32_t>(x - halfWidth - character.balloonX - balloonWidth + character.textX);
        justification = 1;
    } else {
        left = static_cast<int32_t>(x + halfWidth + character.balloonX + character.textX);
    }
    // The balloon is centred vertically on the pose's y before balloonY shifts it; textY then
    // counts down from its top edge.
    const int32_t top = static_cast<int32_t>(y - balloonHeight / 2.0f + character.balloonY + character.textY);
    g->DrawWrappedString(Zest::Rect(left, top, static_cast<int32_t>(character.textWidth),
                                    static_cast<int32_t>(character.textHeight)),
                         line.text, -1, justification);
}
