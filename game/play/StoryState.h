#pragma once
// Story characters and their speech balloons.
//
// Before some levels, and in the ending, characters talk: black cinema bars
// slide in from the top and bottom of the screen, the speaking character's
// picture slides and fades in with its line of text, each line stays for
// 400 ms per word, the next speaker replaces the previous one, and at the
// end the bars slide out. The level goes on behind it.
//
// There is one story state for the whole run, gStoryState. The loading
// thread creates it and reads the characters of "DATA\STORY\char.ini" into
// it; each level or ending then loads its lines ("DATA\STORY\story%d-%d.ini",
// "DATA\STORY\epilog%d.ini") and plays them on the main thread.
//
// The characters' pictures and the balloon are requested locked from the
// image cache: the story draws them between levels and screens, and a purge
// of the slide and map screens must not free them.
#include <cstdint>
#include <string>
#include <vector>

namespace Zest {
class Font;
class Graphics;
class Image;
} // namespace Zest

inline constexpr const char* kStoryCharacterIniPath = "DATA\\STORY\\char.ini";

enum StoryStateKind : int32_t {
    StoryIdle = 0,      // loaded, not started
    StoryIntro = 1,     // the bars come in
    StoryShowing = 2,   // a line is shown
    StoryChanging = 3,  // one speaker leaves, the next comes in
    StoryOutro = 4,     // the bars go
    StoryDone = 5,
};

// Where a speaker stands and how opaque it is.
struct StoryPose {
    float x = 0;
    float y = 0;
    int32_t alpha = 255;
};

struct StoryCharacter {
    StoryPose intro;  // where the speaker enters from
    StoryPose show;   // while speaking
    StoryPose outro;  // where the speaker leaves to
    float balloonX = 0;  // balloon offset from the picture
    float balloonY = 0;
    float textX = 0;  // text box offset within the balloon
    float textY = 0;
    float textWidth = 0;
    float textHeight = 0;
    Zest::Image* picture = nullptr;  // held by the image cache
    std::string name;
    // > 0: balloon on the left of the picture, text right-aligned;
    // otherwise on the right, left-aligned.
    int32_t align = 0;
};

struct StoryLine {
    std::string text;
    std::string speaker;
    int32_t time = 0;  // ms the line is shown: 400 per word
};

class cStoryState {
public:
    // Reads "DATA\STORY\char.ini": the characters in place of any read
    // before, the balloon, the font and the change time; the story becomes
    // idle.
    void LoadStoryCharacters();
    // Replaces the lines with those of a story file; the story becomes idle.
    void LoadStory(const char* file);
    // Starts the loaded lines: with the bars sliding in, or straight at the
    // first speaker's entrance; fadeOut slides the bars out after the last
    // line.
    void StartStory(bool showIntro, bool fadeOut);
    // One 10 ms step; true when the story is not running.
    bool UpdateStory();
    // The current line leaves (a press, or its time is over).
    void NextStoryLine();
    // The speaker on stage leaves with its line, then the story ends.
    void SkipStory();
    void DrawStory(Zest::Graphics* g);
    // The first character of exactly that name, or null.
    StoryCharacter* FindStoryCharacter(const std::string& name);
    // True when the story has ended or has no lines; the hero ignores its
    // controls while this is false.
    bool IsStoryOver() const;

    // Draws one speaker with its line between two poses, t from 0 to 1.
    void DrawStoryBalloon(Zest::Graphics* g, const StoryCharacter& character, const StoryLine& line,
                          const StoryPose& from, const StoryPose& to, float t);

    std::vector<StoryCharacter> characters;
    Zest::Image* balloon = nullptr;  // only its size is used: it places the texts
    Zest::Font* font = nullptr;
    std::vector<StoryLine> lines;
    uint32_t current = 0;  // the line shown or coming in
    StoryCharacter* currentSpeaker = nullptr;
    uint32_t previous = 0;  // the line leaving
    StoryCharacter* previousSpeaker = nullptr;
    int32_t state = StoryIdle;
    bool fadeOutAtEnd = true;
    uint32_t changeTime = 0;  // ms of a change of speaker
    uint32_t timer = 0;       // ms in the current state
};

extern cStoryState* gStoryState;

// The number of words of a text: runs of characters other than the space.
int32_t CountStoryWords(const std::string& text);
