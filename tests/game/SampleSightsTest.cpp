// What a player reads and sees in the sample tree's levels, read back as
// the game shows it: every hint tells of what the level it comes with
// holds; the words at the end of a bonus level say how it ended; the words
// over a won level stand clear of what the level draws at its exit; the
// story scenes show one caption at a time; the open exit shows its passage
// and its crystal; the cat's bubbles never show over the rock; the pool's
// water darkens with depth without a band.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actors/Checkpoint.h"
#include "actors/Entrance.h"
#include "actors/Jumpad.h"
#include "actors/Stair.h"
#include "actors/Tutorial.h"
#include "actors/hero/Hero.h"
#include "core/widgets/WidgetManager.h"
#include "game/dialogs/BaseDialog.h"
#include "game/map/MapMenu.h"
#include "game/map/MapPoint.h"
#include "game/play/Game.h"
#include "game/play/GameEvents.h"
#include "game/play/LetterText.h"
#include "game/play/SceneList.h"
#include "game/play/StoryState.h"
#include "game/screens/ScreenSlots.h"
#include "game/screens/SlideMenu.h"
#include "game/ui/LytFile.h"
#include "game/ui/Text.h"
#include "media/Matrix.h"
#include "media/images/Image.h"
#include "media/images/MemoryImage.h"
#include "platform/files/Files.h"
#include "platform/surface/Surface.h"
#include "platform/window/VirtualKeys.h"
#include "tests/game/DrawnPicture.h"
#include "tests/game/SampleTreeAppFixture.h"
#include "world/Camera.h"
#include "world/RandomSeed.h"
#include "world/level/BonusInfo.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/level/LevelCoin.h"
#include "world/objects/Instance.h"
#include "world/objects/ObjectFlags.h"
#include "world/objects/Proto.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/ParticleType.h"
#include "world/particles/ParticleTypes.h"

namespace samplesights {

std::string LowerText(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool HoldsType(const cLevel& level, uint16_t type)
{
    for (uint32_t i = 0; i < level.mObjects.count; ++i) {
        const cInstance* object = level.mObjects.items[i];
        if (object != nullptr && object->mProto != nullptr && object->mProto->mType == type)
            return true;
    }
    return false;
}

bool HoldsCoinOfKind(const cLevel& level, uint8_t kind)
{
    for (uint32_t i = 0; i < level.mObjects.count; ++i) {
        const auto* coin = dynamic_cast<const cLevelCoin*>(level.mObjects.items[i]);
        if (coin != nullptr && coin->CoinKind() == kind)
            return true;
    }
    return false;
}

// Something a hint can tell of: what the level must hold for the hint to be
// true there, and the words a text names it by.
struct Subject {
    const char* what;
    std::function<bool(const cLevel&)> holds;
    std::vector<const char*> words;
};

const std::vector<Subject>& Subjects()
{
    static const std::vector<Subject> subjects = {
        {"a jump pad", [](const cLevel& l) { return HoldsType(l, cJumpad::kTypeId); }, {"jump pad", "jumpad"}},
        {"a rope ladder", [](const cLevel& l) { return HoldsType(l, cStair::kTypeId); }, {"rope", "ladder", "stair"}},
        {"a checkpoint", [](const cLevel& l) { return HoldsType(l, cCheckpoint::kTypeId); }, {"checkpoint"}},
        {"the freezing snowflake", [](const cLevel& l) { return HoldsCoinOfKind(l, kBonusFreeze); },
         {"snowflake", "frozen", "freez"}},
        {"water", [](const cLevel& l) { return (l.mSettings.flags & kLevelWater) != 0; }, {"water", "swim"}},
        {"a time limit", [](const cLevel& l) { return l.mSettings.timeLimit != 0; }, {"time runs out"}},
    };
    return subjects;
}

const Subject* FindSubject(const char* what)
{
    for (const Subject& subject : Subjects()) {
        if (std::string(subject.what) == what)
            return &subject;
    }
    return nullptr;
}

bool Names(const std::string& text, const Subject& subject)
{
    const std::string lower = LowerText(text);
    for (const char* word : subject.words) {
        if (lower.find(word) != std::string::npos)
            return true;
    }
    return false;
}

// What each hint of the tree is about (null: a move, which any level has
// room for). A hint that is not here fails the lint: its author says here
// what it explains.
struct HintTopic {
    const char* hint;
    const char* subject;
};
constexpr HintTopic kHintTopics[] = {
    {"tu_jump", nullptr},
    {"tu_double_jump", nullptr},
    {"tu_jumpad", "a jump pad"},
    {"tu_rope", "a rope ladder"},
    {"tu_checkpoint", "a checkpoint"},
    {"tu_timed_bonus", "the freezing snowflake"},
    {"tu_swim", "water"},
    {"tu_bonus_level", "a time limit"},
};

class SampleSightsTest : public sampletreeapp::SampleTreeAppTest {
protected:
    // A hint shown with the level (the loading screen's tip before it, or a
    // character's in it): it names what it explains, and the level holds
    // everything its text names.
    void ExpectHintTrue(const std::string& hint, const cLevel& level, const std::string& where)
    {
        const std::string text = GetLytText(hint);
        const HintTopic* topic = nullptr;
        for (const HintTopic& t : kHintTopics) {
            if (hint == t.hint)
                topic = &t;
        }
        if (topic == nullptr) {
            ADD_FAILURE() << where << ": the hint " << hint << " is not in the table of what hints explain";
            return;
        }
        if (topic->subject != nullptr) {
            const Subject* subject = FindSubject(topic->subject);
            ASSERT_NE(subject, nullptr) << topic->subject;
            EXPECT_TRUE(Names(text, *subject))
                << where << ": the hint " << hint << " explains " << subject->what << ", but its text \"" << text
                << "\" does not name it";
        }
        for (const Subject& subject : Subjects()) {
            EXPECT_TRUE(!Names(text, subject) || subject.holds(level))
                << where << ": the hint " << hint << " says \"" << text << "\", but there is no " << subject.what
                << " in the level";
        }
    }
};

// The tip the loading screen shows before each level of the map, and the
// hint of every tutorial character in a level, tell only of what that level
// holds.
TEST_F(SampleSightsTest, EveryHintTellsOfWhatItsLevelHolds)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Sights"));
    Zest::SwitchScreen(Zest::SLOT_MAP, mApp.get(), Zest::SLOT_MAP);
    auto* map = dynamic_cast<Zest::CMapMenu*>(Screen(Zest::SLOT_MAP));
    ASSERT_NE(map, nullptr) << "the world map screen";
    std::vector<std::pair<std::string, std::string>> tips;  // level file, tip
    for (const cMapPoint* point : map->Points()) {
        char file[64];
        std::snprintf(file, sizeof file, Zest::kMapLevelFormat, point->mWorld + 1, point->mLevelIndex + 1);
        tips.emplace_back(file, point->mTutorialName);
    }
    ASSERT_GE(tips.size(), 7u) << "DATA\\MAPS\\map.map";
    int hints = 0;
    for (const auto& [file, tip] : tips) {
        SCOPED_TRACE(file);
        int world = 0;
        int level = 0;
        ASSERT_EQ(std::sscanf(LowerText(file).c_str(), "data\\maps\\map%d-%d.map", &world, &level), 2) << file;
        std::unique_ptr<Zest::cGame> game = sampletreeapp::LevelScreen(mApp, file, world, level);
        ASSERT_NE(game, nullptr);
        ASSERT_NE(game->mLevel, nullptr);
        if (!tip.empty()) {
            ExpectHintTrue(tip, *game->mLevel, "the loading tip before " + file);
            ++hints;
        }
        for (uint32_t i = 0; i < game->mLevel->mObjects.count; ++i) {
            if (const auto* teacher = dynamic_cast<const cTutorial*>(game->mLevel->mObjects.items[i])) {
                ExpectHintTrue(teacher->mHint, *game->mLevel, "a tutorial character of " + file);
                ++hints;
            }
        }
        game.reset();
        gCurrentGame = nullptr;
    }
    EXPECT_GT(hints, 7);
}

// The words the game screen shows at the end of a level (its message
// lines, letter by letter), each line as one text.
std::vector<std::string> MessageLines(const Zest::cGame& game)
{
    std::vector<std::string> lines;
    for (const LetterText& group : game.mLetterGroups) {
        std::string line;
        for (const LetterSprite& letter : group.letters)
            line += static_cast<char>(letter.character);
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

bool AllLettersShown(const Zest::cGame& game)
{
    for (const LetterText& group : game.mLetterGroups) {
        if (!group.AllShown())
            return false;
    }
    return true;
}

// The bonus level 1-4 as the map starts it once bought, ended each way a
// bonus level ends, then confirmed with a key as a player does: neither the
// message over the level nor the results that follow claim what that end
// denies (a time-out with coins left is no completed level; every coin
// found is no coin missed).
TEST_F(SampleSightsTest, TheEndOfABonusLevelSaysHowItEnded)
{
    struct End {
        const char* how;
        int32_t state;
        std::vector<const char*> denied;  // claims that end makes false, lower case
    };
    const End ends[] = {
        {"the time ran out with coins left", Zest::EndTimeOut, {"complete", "well done", "all coins"}},
        {"every coin was found", Zest::EndItemsGathered, {"not all", "time is up"}},
    };
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Sights"));
    for (const End& end : ends) {
        SCOPED_TRACE(end.how);
        gCurrentProfile->world = 0;
        gCurrentProfile->level = 3;
        Zest::gLevelMapName = "DATA\\MAPS\\map1-4.map";
        Zest::gIsBonusLevel = true;
        Zest::gIsFinalLevel = false;
        Zest::gIsWorldEnd = false;
        std::unique_ptr<Zest::cGame> game(dynamic_cast<Zest::cGame*>(Zest::CreateGameScreen(*mApp)));
        mApp->mScreens[Zest::SLOT_GAME] = nullptr;
        Zest::gIsBonusLevel = false;
        ASSERT_NE(game, nullptr);
        ASSERT_NE(game->mLevel, nullptr);
        ASSERT_NE(game->mLevel->mSettings.timeLimit, 0) << "1-4 has no time limit";
        auto* hero = dynamic_cast<cHero*>(game->mLevel->FindHero());
        ASSERT_NE(hero, nullptr);
        ASSERT_GT(game->mCoinsTotal, 1);
        if (end.state == Zest::EndTimeOut) {
            game->mGameTime = game->mLevel->mSettings.timeLimit * 1000u - 200u;
        } else {
            game->mCoinsCollected = game->mCoinsTotal;
            hero->StartWin();
        }
        for (int update = 0; update < 2000 && game->mEndState != end.state; ++update)
            game->Update();
        ASSERT_EQ(game->mEndState, end.state);
        for (int update = 0; update < 1000 && !AllLettersShown(*game); ++update)
            game->Update();
        std::vector<std::string> seen = MessageLines(*game);
        EXPECT_FALSE(seen.empty()) << "no message";
        game->KeyDown(plat::VK_SPACE_);
        game->KeyUp(plat::VK_SPACE_);
        for (int update = 0; update < 100 && mApp->FindDialog(Zest::DIALOG_LEVEL_UP) == nullptr; ++update)
            game->Update();
        auto* results = dynamic_cast<Zest::CBaseDialog*>(mApp->FindDialog(Zest::DIALOG_LEVEL_UP));
        ASSERT_NE(results, nullptr) << "no results";
        int texts = 0;
        for (sObject* object : results->mObjects) {
            if (const auto* text = dynamic_cast<const sText*>(object); text != nullptr && !text->mText.empty()) {
                seen.push_back(text->mText);
                ++texts;
            }
        }
        EXPECT_GT(texts, 0) << "the results show no text";
        for (const std::string& text : seen) {
            for (const char* claim : end.denied) {
                EXPECT_EQ(LowerText(text).find(claim), std::string::npos)
                    << "when " << end.how << ", the player reads \"" << text << "\"";
            }
        }
        mApp->CloseDialog(Zest::DIALOG_LEVEL_UP);
        game.reset();
        gCurrentGame = nullptr;
    }
}

// A box in the level's units: left, top, right, bottom.
struct WorldBox {
    float left, top, right, bottom;
    bool Meets(const WorldBox& other) const
    {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};

std::string Describe(const WorldBox& box)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g)-(%g, %g)", box.left, box.top, box.right, box.bottom);
    return text;
}

// The screen boxes of the ink of every letter of the message as it stands
// when all of it is shown (each letter's opaque pixels in its glyph).
std::vector<std::pair<char, WorldBox>> MessageInk(Zest::cGame& game, Zest::GameEvent event)
{
    Zest::ShowEventMessage(game, event);
    std::vector<std::pair<char, WorldBox>> ink;
    for (LetterText& group : game.mLetterGroups) {
        for (int step = 0; step < 1000 && !group.AllShown(); ++step)
            group.Update();
        for (const LetterSprite& letter : group.letters) {
            auto* picture = dynamic_cast<Zest::MemoryImage*>(letter.image);
            if (picture == nullptr || picture->GetBits() == nullptr || letter.state != LetterShown)
                continue;
            drawnpicture::Extent extent;
            for (int32_t y = 0; y < letter.glyph.mHeight; ++y) {
                for (int32_t x = 0; x < letter.glyph.mWidth; ++x) {
                    const size_t at = static_cast<size_t>(letter.glyph.mY + y) * static_cast<size_t>(picture->mWidth) +
                                      static_cast<size_t>(letter.glyph.mX + x);
                    if ((picture->GetBits()[at] >> 24) >= 128) {
                        const float left = letter.baseX + letter.x + static_cast<float>(x);
                        const float top = letter.baseY + letter.y + static_cast<float>(y);
                        extent.Take(left, top, left + 1.0f, top + 1.0f);
                    }
                }
            }
            if (!extent.Empty())
                ink.push_back({static_cast<char>(letter.character),
                               WorldBox{extent.left, extent.top, extent.right, extent.bottom}});
        }
    }
    return ink;
}

// The message of a won level ("Level complete", or "Well done!" after the
// last one, and "Press a key to go on") shows once the cat has stood in the
// exit a while: the camera, no longer looking ahead, rests anywhere within
// its dead zone around the cat, kept inside the level. Wherever that is, the message's letters stand clear of
// everything the level draws but the sky: the collectables (with their
// glow) and the pictures (ground, platforms). A platform or a coin behind
// the words makes them hard to read.
TEST_F(SampleSightsTest, TheMessageOfAWonLevelStandsClearOfWhatTheLevelDrawsAtItsExit)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Sights"));
    // The last point of the world map is the last level: "Well done!".
    Zest::SwitchScreen(Zest::SLOT_MAP, mApp.get(), Zest::SLOT_MAP);
    auto* map = dynamic_cast<Zest::CMapMenu*>(Screen(Zest::SLOT_MAP));
    ASSERT_NE(map, nullptr) << "the world map screen";
    ASSERT_FALSE(map->Points().empty()) << "DATA\\MAPS\\map.map";
    char last[64];
    std::snprintf(last, sizeof last, Zest::kMapLevelFormat, map->Points().back()->mWorld + 1,
                  map->Points().back()->mLevelIndex + 1);
    std::vector<sampletreeapp::NumberedLevel> levels;
    ASSERT_TRUE(sampletreeapp::NumberedLevels(levels));
    int exits = 0;
    for (const sampletreeapp::NumberedLevel& numbered : levels) {
        std::unique_ptr<Zest::cGame> game =
            sampletreeapp::LevelScreen(mApp, numbered.path, numbered.world, numbered.number);
        ASSERT_NE(game, nullptr) << numbered.path;
        cLevel& level = *game->mLevel;
        const cEntrance* exit = nullptr;
        for (uint32_t i = 0; i < level.mObjects.count; ++i) {
            if (auto* found = dynamic_cast<const cEntrance*>(level.mObjects.items[i]))
                exit = found;
        }
        const auto* hero = dynamic_cast<const cHero*>(level.FindHero());
        ASSERT_NE(hero, nullptr) << numbered.path;
        if (exit == nullptr) {
            // A bonus level ends where its time or its coins run out.
            game.reset();
            gCurrentGame = nullptr;
            continue;
        }
        ++exits;
        // The cat stands on the exit's floor anywhere across its door; the
        // camera follows the middle of its box.
        const float doorLeft = exit->mPosition[0] + exit->mBoxOffset[0];
        const float doorRight = doorLeft + exit->mSize[0];
        const float catMiddle = exit->mPosition[1] + hero->mCollisionOffset[1] + hero->mCollisionSize[1] / 2.0f;
        float lowest[2] = {doorLeft - cCamera::kDeadZone[0], catMiddle - cCamera::kDeadZone[1]};
        float highest[2] = {doorRight + cCamera::kDeadZone[0], catMiddle + cCamera::kDeadZone[1]};
        game->mCamera.ClampToLevel(lowest);
        game->mCamera.ClampToLevel(highest);
        const float half[2] = {static_cast<float>(level.mScreenSize[0]) / 2.0f,
                               static_cast<float>(level.mScreenSize[1]) / 2.0f};
        const float views[2][2] = {{lowest[0] - half[0], lowest[1] - half[1]},
                                   {highest[0] - half[0], highest[1] - half[1]}};

        // What the level draws there, in its units.
        std::vector<std::pair<std::string, WorldBox>> drawn;
        level.PublishCamera();
        const float cameraView[2] = {level.mView[0], level.mView[1]};
        for (uint32_t i = 0; i < level.mObjects.count; ++i) {
            cInstance* object = level.mObjects.items[i];
            if (object == nullptr || object->mProto == nullptr)
                continue;
            if (const auto* coin = dynamic_cast<const cLevelCoin*>(object)) {
                if (coin->IsCoinOff())
                    continue;
                const Zest::Rect box = drawnpicture::QuadsBox(level, *object, 0);
                const uint8_t kind = coin->CoinKind();
                drawn.push_back({std::string("the ") + (kind < kBonusKindCount ? kBonusSectionNames[kind] : "coin"),
                                 WorldBox{box.mX + cameraView[0], box.mY + cameraView[1],
                                          box.mX + box.mWidth + cameraView[0], box.mY + box.mHeight + cameraView[1]}});
            } else if (object->mProto->mType == kPlainObjectType && object->mProto->mImage != nullptr &&
                       object->mLayer != nullptr && object->mLayer->mParallax[0] == 1.0f &&
                       object->mLayer->mParallax[1] == 1.0f) {
                const float left = object->mPosition[0] + object->mBoxOffset[0];
                const float top = object->mPosition[1] + object->mBoxOffset[1];
                drawn.push_back({"the picture " + std::string(object->mProto->mImageName),
                                 WorldBox{left, top, left + object->mSize[0], top + object->mSize[1]}});
            }
        }

        {
            const Zest::GameEvent event =
                LowerText(numbered.path) == LowerText(last) ? Zest::EventGameWin : Zest::EventLevelUp;
            const std::vector<std::pair<char, WorldBox>> ink = MessageInk(*game, event);
            ASSERT_FALSE(ink.empty()) << numbered.path << ": the message draws nothing";
            for (const auto& [character, letter] : ink) {
                // Where the letter falls in the level over the views.
                const WorldBox swept{letter.left + views[0][0], letter.top + views[0][1],
                                     letter.right + views[1][0], letter.bottom + views[1][1]};
                for (const auto& [what, box] : drawn) {
                    EXPECT_FALSE(swept.Meets(box))
                        << numbered.path << ": the letter '" << character << "' at " << Describe(letter)
                        << " on the screen meets " << what << " at " << Describe(box) << " with the views from ("
                        << views[0][0] << ", " << views[0][1] << ") to (" << views[1][0] << ", " << views[1][1]
                        << ")";
                }
            }
        }
        game.reset();
        gCurrentGame = nullptr;
    }
    EXPECT_GE(exits, 6) << "the levels with an exit";
}

// What the scene list draws now: its captions (texts with some alpha), as
// one text, and how many pictures it draws with some alpha.
struct SceneSight {
    int captions = 0;
    int pictures = 0;
    std::string said;
};

SceneSight SeenInScenes(const SceneList& list)
{
    SceneSight sight;
    cRandomSeed noise{};
    for (const auto& scene : list.scenes) {
        if (!scene->active)
            continue;
        for (const auto& object : scene->objects) {
            const uint32_t time = scene->timer;
            if (time < object->startTime || time > object->finishTime)
                continue;
            SceneKey state;
            InterpolateSceneKey(object->endKey, object->startKey, state,
                                SceneSpanFraction(time, object->startTime, object->finishTime), noise);
            if (std::round(scene->camera.alpha * state.alpha / 255.0f) < 1.0f)
                continue;
            if (object->font != nullptr && !object->text.empty()) {
                ++sight.captions;
                sight.said += " \"" + object->text + "\"";
            }
            if (object->image != nullptr && state.scale != 0.0f)
                ++sight.pictures;
        }
    }
    return sight;
}

// The story scenes as their screens play them: the intro and the diamonds'
// stories from their first slide to their last; the ending with its
// epilogues, the player pressing no key, about once a second, or three
// times a second. No two captions show at once, and while a character
// speaks in the ending a slide stands behind the words.
TEST_F(SampleSightsTest, TheStoryScenesShowOneCaptionAtATime)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Sights"));
    std::vector<plat::DirEntry> firsts;
    ASSERT_TRUE(plat::FindFiles("DATA\\STORY\\*_0.ini", firsts)) << "DATA\\STORY";
    int slideScreens = 0;
    for (const plat::DirEntry& first : firsts) {
        const std::string base = "DATA\\STORY\\" + first.name.substr(0, first.name.size() - 6);
        if (LowerText(base) == "data\\story\\final")
            continue;  // the ending's, played below
        SCOPED_TRACE(base);
        SceneList list;
        LoadSceneList(list, base.c_str());
        ASSERT_FALSE(list.finished) << base << " has no scenes";
        int overlaps = 0;
        for (int update = 0; update < 100000 && !list.finished; ++update) {
            UpdateSceneList(list);
            const SceneSight sight = SeenInScenes(list);
            if (sight.captions > 1 && overlaps++ < 3)
                ADD_FAILURE() << base << " after " << update + 1 << " updates shows" << sight.said;
        }
        EXPECT_TRUE(list.finished) << base << " never ends";
        ClearSceneList(list);
        ++slideScreens;
    }
    EXPECT_GE(slideScreens, 2) << "the intro and the diamonds' stories";

    ASSERT_NE(gStoryState, nullptr);
    for (const int pressEvery : {0, 100, 33}) {
        SCOPED_TRACE("a key every " + std::to_string(pressEvery) + " updates");
        auto menu = std::make_unique<Zest::CFinalMenu>();
        int overlaps = 0;
        int bare = 0;
        int spoken = 0;
        for (int update = 0; update < 20000 && !menu->mDone; ++update) {
            if (pressEvery != 0 && update % pressEvery == pressEvery - 1) {
                menu->KeyDown(plat::VK_SPACE_);
                menu->KeyUp(plat::VK_SPACE_);
            }
            menu->Update();
            const SceneSight sight = SeenInScenes(*menu->mScenes);
            if (sight.captions > 1 && overlaps++ < 3)
                ADD_FAILURE() << "the ending after " << update + 1 << " updates shows" << sight.said;
            if (gStoryState->state == StoryShowing || gStoryState->state == StoryChanging) {
                ++spoken;
                if (sight.pictures == 0 && bare++ < 3) {
                    ADD_FAILURE() << "the ending after " << update + 1
                                  << " updates: a character speaks with no slide behind";
                }
            }
        }
        EXPECT_TRUE(menu->mDone) << "the ending never ends";
        EXPECT_GT(spoken, 0) << "nobody speaks in the ending";
        menu.reset();
    }
}

// A frame drawn as the window shows it (the display's own device), the game
// screen on top: its pixels as 0xRRGGBB, row by row.
std::vector<uint32_t> DrawnFrame(Zest::ZestAppBase& app, Zest::cGame& game, int32_t& width, int32_t& height)
{
    Zest::WidgetManager* manager = app.mWidgetManager;
    if (!manager->HasWidget(&game)) {
        game.Resize(0, 0, 800, 600);
        manager->AddWidget(&game);
    }
    manager->BringToFront(&game);
    manager->MarkAllDirty();
    app.DrawFrame();
    std::vector<uint32_t> pixels;
    auto* surfaces = dynamic_cast<plat::HeadlessSurfaceLibrary*>(&plat::GetSurfaceLibrary());
    if (surfaces == nullptr)
        return pixels;
    const plat::PresentedFrame frame = surfaces->GetLastFrame();
    width = frame.width;
    height = frame.height;
    auto channel = [](uint32_t value, uint32_t mask) -> uint32_t {
        if (mask == 0)
            return 0;
        int shift = 0;
        while (((mask >> shift) & 1u) == 0)
            ++shift;
        return ((value & mask) >> shift) * 255u / (mask >> shift);
    };
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t value = frame.PixelAt(x, y);
            pixels.push_back(channel(value, frame.format.redMask) << 16 | channel(value, frame.format.greenMask) << 8 |
                             channel(value, frame.format.blueMask));
        }
    }
    return pixels;
}

// Drawing puts the screen in the widget manager (DrawnFrame); it leaves
// before the screen goes, whatever ends the test.
struct DrawnScreenLeaves {
    Zest::WidgetManager* manager;
    Zest::cGame* screen;
    ~DrawnScreenLeaves()
    {
        if (manager->HasWidget(screen))
            manager->RemoveWidget(screen);
    }
};

int ChannelSum(uint32_t rgb)
{
    return static_cast<int>((rgb >> 16) & 255u) + static_cast<int>((rgb >> 8) & 255u) + static_cast<int>(rgb & 255u);
}

// The exit of 1-1, opened by the cat, drawn on the screen as the player
// sees it. Between two sweeps of its light it shows the picture of its gate
// as it is (the light adds nothing there); its crystal shows through the
// gate; a sweep brightens it.
TEST_F(SampleSightsTest, TheOpenExitShowsItsPassageAndItsCrystal)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Sights"));
    std::unique_ptr<Zest::cGame> game = sampletreeapp::LevelScreen(mApp, "DATA\\MAPS\\map1-1.map", 1, 1);
    ASSERT_NE(game, nullptr);
    const DrawnScreenLeaves detach{mApp->mWidgetManager, game.get()};
    cLevel& level = *game->mLevel;
    cEntrance* exit = nullptr;
    for (uint32_t i = 0; i < level.mObjects.count; ++i) {
        if (auto* found = dynamic_cast<cEntrance*>(level.mObjects.items[i]))
            exit = found;
    }
    ASSERT_NE(exit, nullptr) << "1-1 has no exit";
    auto* hero = dynamic_cast<cHero*>(level.FindHero());
    ASSERT_NE(hero, nullptr);
    hero->mPosition[0] = exit->mPosition[0];
    for (int update = 0; update < 2000 && !exit->IsExitOpen(); ++update)
        game->Update();
    ASSERT_TRUE(exit->IsExitOpen()) << "the exit never opens";
    ASSERT_NE(exit->mGateImage, nullptr);
    ASSERT_NE(exit->mCrystalImage, nullptr);

    // The gate's and the crystal's rectangles on the screen.
    const float cornerX = exit->mPosition[0] + exit->mBoxOffset[0] - level.mView[0];
    const float cornerY = exit->mPosition[1] + exit->mBoxOffset[1] - level.mView[1];
    const Zest::Rect gate(static_cast<int32_t>(cornerX) + exit->mGateOffset[0],
                          static_cast<int32_t>(cornerY) + exit->mGateOffset[1], exit->mGateImage->mWidth,
                          exit->mGateImage->mHeight);
    const Zest::Rect crystal(static_cast<int32_t>(cornerX) + exit->mCrystalOffset[0],
                             static_cast<int32_t>(cornerY) + exit->mCrystalOffset[1], exit->mCrystalImage->mWidth,
                             exit->mCrystalImage->mHeight);
    int32_t width = 0;
    int32_t height = 0;
    auto drawn = [&] { return DrawnFrame(*mApp, *game, width, height); };
    // Pixels of the rectangle (within the screen) where two frames differ
    // at all, or where the second is brighter by at least 30 over the three
    // channels.
    enum class Change { Any, Brighter };
    auto differing = [&](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const Zest::Rect& r,
                         Change change) {
        int count = 0;
        for (int32_t y = std::max(0, r.mY); y < std::min(height, r.mY + r.mHeight); ++y) {
            for (int32_t x = std::max(0, r.mX); x < std::min(width, r.mX + r.mWidth); ++x) {
                const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
                const int lighter = ChannelSum(b[at]) - ChannelSum(a[at]);
                if (change == Change::Any ? a[at] != b[at] : lighter >= 30)
                    ++count;
            }
        }
        return count;
    };

    exit->mBlinkOn = false;
    exit->mBlinkClock = 0.0f;  // the plain gate
    const std::vector<uint32_t> plain = drawn();
    ASSERT_FALSE(plain.empty()) << "no frame";
    exit->mBlinkClock = 2010.0f;  // the clock's value between two sweeps
    EXPECT_EQ(differing(plain, drawn(), gate, Change::Any), 0)
        << "between two sweeps the open exit shows other pixels than its gate's picture";
    exit->mBlinkClock = 1000.0f;  // half way through a sweep
    EXPECT_GT(differing(plain, drawn(), gate, Change::Brighter), 100) << "a sweep shows no light on the open exit";
    // The crystal painted red where it is opaque: red shows on the screen
    // where the crystal does (its glow adds little).
    exit->mBlinkClock = 0.0f;
    auto* crystalPixels = dynamic_cast<Zest::MemoryImage*>(exit->mCrystalImage);
    ASSERT_NE(crystalPixels, nullptr);
    uint32_t* bits = crystalPixels->GetBits();
    const std::vector<uint32_t> crystalBefore(bits, bits + crystalPixels->mWidth * crystalPixels->mHeight);
    int opaque = 0;
    for (int32_t i = 0; i < crystalPixels->mWidth * crystalPixels->mHeight; ++i) {
        if ((bits[i] >> 24) == 255) {
            bits[i] = 0xFFFF0000u;
            ++opaque;
        }
    }
    crystalPixels->OnBitsChanged();
    ASSERT_GT(opaque, 0) << "the crystal's picture has no opaque pixel";
    // Without the sparkles, which come and go over it.
    std::unique_ptr<cParticleSystem> sparkles = std::move(exit->mParticles);
    const std::vector<uint32_t> red = drawn();
    exit->mParticles = std::move(sparkles);
    std::copy(crystalBefore.begin(), crystalBefore.end(), bits);
    crystalPixels->OnBitsChanged();
    int shown = 0;
    for (int32_t y = std::max(0, crystal.mY); y < std::min(height, crystal.mY + crystal.mHeight); ++y) {
        for (int32_t x = std::max(0, crystal.mX); x < std::min(width, crystal.mX + crystal.mWidth); ++x) {
            const uint32_t rgb = red[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            shown += ((rgb >> 16) & 255u) >= 200 && ((rgb >> 8) & 255u) <= 80 && (rgb & 255u) <= 80 ? 1 : 0;
        }
    }
    EXPECT_GT(shown, opaque / 2) << "the open exit hides its crystal: " << shown << " of its " << opaque
                                 << " pixels show";

    gCurrentGame = nullptr;
}

// The boxes of the pictures that move with the level (parallax 1) in the
// layers drawn before the particles (those up to "player") or after them.
struct LevelPictures {
    struct Box {
        float left, top, right, bottom;
        bool Has(float x, float y) const { return x >= left && x < right && y >= top && y < bottom; }
    };
    std::vector<Box> under;
    // Those drawn after the particles, with their pictures: a tiled one
    // repeats from the level's origin, any other is stretched over its box.
    struct Over {
        Box box;
        Zest::MemoryImage* picture;
        bool tiled;
    };
    std::vector<Over> over;

    explicit LevelPictures(const cLevel& level)
    {
        // The layers' lists hold only what is near the view: the objects
        // are taken from the level's whole list, by their layer.
        std::vector<const cLayer*> before;
        std::vector<const cLayer*> after;
        bool past = false;
        for (uint32_t k = 0; k < level.mLayers.count; ++k) {
            const cLayer* layer = level.mLayers.items[k];
            if (layer == nullptr)
                continue;
            if (layer->mParallax[0] == 1.0f && layer->mParallax[1] == 1.0f)
                (past ? after : before).push_back(layer);
            past = past || std::string(layer->mName) == "player";
        }
        for (uint32_t i = 0; i < level.mObjects.count; ++i) {
            const cInstance* object = level.mObjects.items[i];
            if (object == nullptr || object->mProto == nullptr || object->mProto->mType != kPlainObjectType ||
                object->mProto->mImage == nullptr)
                continue;
            const float left = object->mPosition[0] + object->mBoxOffset[0];
            const float top = object->mPosition[1] + object->mBoxOffset[1];
            const Box box{left, top, left + object->mSize[0], top + object->mSize[1]};
            auto* pixels = dynamic_cast<Zest::MemoryImage*>(object->mProto->mImage);
            if (std::find(before.begin(), before.end(), object->mLayer) != before.end())
                under.push_back(box);
            else if (std::find(after.begin(), after.end(), object->mLayer) != after.end() && pixels != nullptr &&
                     pixels->GetBits() != nullptr && pixels->mWidth > 0 && pixels->mHeight > 0)
                over.push_back({box, pixels, (object->mProto->mFlags & kProtoTiled) != 0});
        }
    }

    // Whether a picture drawn over the particles has a pixel at the point
    // that one does not see through.
    bool Hidden(float x, float y) const
    {
        for (const Over& o : over) {
            if (!o.box.Has(x, y))
                continue;
            const int32_t width = o.picture->mWidth;
            const int32_t height = o.picture->mHeight;
            int32_t u = 0;
            int32_t v = 0;
            if (o.tiled) {
                u = static_cast<int32_t>(std::floor(x)) % width;
                v = static_cast<int32_t>(std::floor(y)) % height;
                u += u < 0 ? width : 0;
                v += v < 0 ? height : 0;
            } else {
                u = std::min(width - 1, static_cast<int32_t>((x - o.box.left) / (o.box.right - o.box.left) *
                                                             static_cast<float>(width)));
                v = std::min(height - 1, static_cast<int32_t>((y - o.box.top) / (o.box.bottom - o.box.top) *
                                                              static_cast<float>(height)));
            }
            if ((o.picture->GetBits()[static_cast<size_t>(v) * static_cast<size_t>(width) + static_cast<size_t>(u)] >>
                 24) == 255)
                return true;
        }
        return false;
    }

    static bool In(const std::vector<Box>& boxes, float x, float y)
    {
        for (const Box& box : boxes) {
            if (box.Has(x, y))
                return true;
        }
        return false;
    }

    // Rock one sees at the point: more than margin units inside the ground
    // every way, and no picture drawn over the particles hiding it there.
    bool RockShows(float x, float y, float margin) const
    {
        return In(under, x, y) && In(under, x - margin, y) && In(under, x + margin, y) && In(under, x, y - margin) &&
               In(under, x, y + margin) && !Hidden(x, y);
    }
};

// Where the particle system draws pictures on the screen: each picture's
// box, by its image.
class PictureBoxes : public Zest::Image {
public:
    struct Drawn {
        Zest::Image* image;
        float left, top, right, bottom;
    };
    std::vector<Drawn> mDrawn;

    PictureBoxes()
    {
        mWidth = 800;
        mHeight = 600;
    }
    void Blt(Zest::Image* src, int32_t x, int32_t y, const Zest::Rect& s, const Zest::Color&, Zest::DrawMode) override
    {
        Note(src, float(x), float(y), float(x + s.mWidth), float(y + s.mHeight));
    }
    void BltF(Zest::Image* src, float x, float y, const Zest::Rect& s, const Zest::Rect&, const Zest::Color&,
              Zest::DrawMode) override
    {
        Note(src, x, y, x + float(s.mWidth), y + float(s.mHeight));
    }
    void StretchBlt(Zest::Image* src, const Zest::Rect& d, const Zest::Rect&, const Zest::Rect&, const Zest::Color&,
                    Zest::DrawMode, bool) override
    {
        Note(src, float(d.mX), float(d.mY), float(d.mX + d.mWidth), float(d.mY + d.mHeight));
    }
    void BltTransformed(Zest::Image* src, float x, float y, const Zest::Matrix3& m, const Zest::Rect&,
                        const Zest::Color&, Zest::DrawMode, const Zest::Rect& s, bool) override
    {
        // Drawn about its centre through the matrix.
        const float hw = float(s.mWidth) / 2;
        const float hh = float(s.mHeight) / 2;
        float box[4] = {1e9f, 1e9f, -1e9f, -1e9f};
        const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
        for (const auto& corner : corners) {
            const float in[3] = {corner[0], corner[1], 1.0f};
            float out[3];
            m.TransformVector3(out, in);
            box[0] = std::min(box[0], out[0] + x);
            box[1] = std::min(box[1], out[1] + y);
            box[2] = std::max(box[2], out[0] + x);
            box[3] = std::max(box[3], out[1] + y);
        }
        Note(src, box[0], box[1], box[2], box[3]);
    }

private:
    void Note(Zest::Image* src, float left, float top, float right, float bottom)
    {
        mDrawn.push_back({src, left, top, right, bottom});
    }
};

// The cat swims from the middle of the pool of 2-1 against its left wall,
// then against its right one, near the surface, half way down and near the
// floor, pressing on for a while and then floating there, and breathes out
// bubbles all the while; they rise and drift. No bubble it breathes out is
// drawn over rock that shows: the level's whole depth below its water line
// is water to a bubble, so the rock at a pool's walls must hide the bubbles
// that drift into it.
TEST_F(SampleSightsTest, NoBubbleShowsOverTheRock)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Sights"));
    std::unique_ptr<Zest::cGame> game = sampletreeapp::LevelScreen(mApp, "DATA\\MAPS\\map2-1.map", 2, 1);
    ASSERT_NE(game, nullptr);
    cLevel& level = *game->mLevel;
    ASSERT_NE(level.mParticles, nullptr);
    auto* hero = dynamic_cast<cHero*>(level.FindHero());
    ASSERT_NE(hero, nullptr);
    const LevelPictures pictures(level);
    // The cat's bubbles' pictures (the built-in bubble types it takes).
    std::vector<Zest::Image*> bubbles;
    for (const int entry : {0, 1, 25, 26}) {
        if (gParticleTypes[entry] != nullptr && gParticleTypes[entry]->mImage != nullptr)
            bubbles.push_back(gParticleTypes[entry]->mImage);
    }
    ASSERT_FALSE(bubbles.empty()) << "the bubble types have no pictures";
    using sampletreeapp::kPoolWall;
    constexpr float kSlack = 2.0f;
    constexpr int kPressing = 300;
    constexpr int kFloating = 200;
    for (const float depth : {24.0f, 100.0f, 170.0f}) {
        for (const int side : {-1, 1}) {
            const std::string where = sampletreeapp::PutInPool(*hero, side, depth);
            const int key = side < 0 ? plat::VK_LEFT_ : plat::VK_RIGHT_;
            game->KeyDown(key);
            int nearWall = 0;
            int faults = 0;
            for (int update = 1; update <= kPressing + kFloating; ++update) {
                if (update == kPressing + 1)
                    game->KeyUp(key);
                game->Update();
                PictureBoxes screen;
                Zest::Graphics g(&screen);
                level.mParticles->Draw(g);
                for (const PictureBoxes::Drawn& drawn : screen.mDrawn) {
                    if (std::find(bubbles.begin(), bubbles.end(), drawn.image) == bubbles.end())
                        continue;
                    // The bubble: the circle in its box, in world units.
                    const float cx = (drawn.left + drawn.right) / 2 + level.mView[0];
                    const float cy = (drawn.top + drawn.bottom) / 2 + level.mView[1];
                    const float r = (drawn.right - drawn.left) / 2 * 0.8f;
                    if (std::fabs(cx - static_cast<float>(side) * kPoolWall) < 40.0f)
                        ++nearWall;
                    for (int k = 0; k <= 8; ++k) {
                        const float a = 0.785398f * static_cast<float>(k);
                        const float x = k == 8 ? cx : cx + r * std::cos(a);
                        const float y = k == 8 ? cy : cy + r * std::sin(a);
                        if (pictures.RockShows(x, y, kSlack) && faults++ < 3) {
                            ADD_FAILURE() << where << ", after " << update << " updates: a bubble at ("
                                          << cx << ", " << cy << ") shows over the rock at (" << x << ", " << y
                                          << ")";
                        }
                    }
                }
            }
            game->KeyUp(key);
            EXPECT_GT(nearWall, 0) << where << ": no bubble came near the wall";
        }
    }
    game.reset();
    gCurrentGame = nullptr;
}

// The pool of 2-1 drawn on the screen as the player sees it, the cat in its
// middle: its water darkens from the surface down to the floor, and
// shades without a band. The water's shade in a row is the lower quartile
// of the row's pixels across the pool: its own shade under the ripples,
// which only lighten it, and under the cat, the fish and the coins, which
// take little of any row. No step from one row to the next is more than
// four times the typical step and more than two levels a channel above it
// (as the lint over the repeated pictures holds each picture), where the
// tile's gradient once started light again under its darkest row every 64
// pixels.
TEST_F(SampleSightsTest, ThePoolShadesWithDepthWithoutBands)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Sights"));
    std::unique_ptr<Zest::cGame> game = sampletreeapp::LevelScreen(mApp, "DATA\\MAPS\\map2-1.map", 2, 1);
    ASSERT_NE(game, nullptr);
    const DrawnScreenLeaves detach{mApp->mWidgetManager, game.get()};
    cLevel& level = *game->mLevel;
    auto* hero = dynamic_cast<cHero*>(level.FindHero());
    ASSERT_NE(hero, nullptr);
    constexpr float kFloor = 192.0f;
    hero->mPosition[0] = 0.0f;
    hero->mPosition[1] = kFloor - 20.0f;
    for (int update = 0; update < 200; ++update)
        game->Update();
    int32_t width = 0;
    int32_t height = 0;
    const std::vector<uint32_t> frame = DrawnFrame(*mApp, *game, width, height);
    ASSERT_FALSE(frame.empty()) << "no frame";
    // The water between the walls and from the surface to the floor, on the
    // screen, a few pixels in from its edges.
    using sampletreeapp::kPoolWall;
    const auto toScreenX = [&](float x) { return static_cast<int32_t>(std::lround(x - level.mView[0])); };
    const auto toScreenY = [&](float y) { return static_cast<int32_t>(std::lround(y - level.mView[1])); };
    const int32_t left = std::max(0, toScreenX(-kPoolWall) + 4);
    const int32_t right = std::min(width, toScreenX(kPoolWall) - 4);
    const int32_t top = std::max(0, toScreenY(0.0f) + 2);
    const int32_t bottom = std::min(height, toScreenY(kFloor) - 2);
    ASSERT_GT(right - left, 400) << "the pool is not in view across";
    ASSERT_GT(bottom - top, 150) << "the pool is not in view down to its floor";
    std::vector<int> rows;
    for (int32_t y = top; y < bottom; ++y) {
        std::vector<int> sums;
        for (int32_t x = left; x < right; ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            sums.push_back(ChannelSum(frame[at]));
        }
        const auto quartile = sums.begin() + static_cast<std::ptrdiff_t>(sums.size() / 4);
        std::nth_element(sums.begin(), quartile, sums.end());
        rows.push_back(*quartile);
    }
    std::vector<int> steps;
    for (size_t k = 0; k + 1 < rows.size(); ++k)
        steps.push_back(std::abs(rows[k + 1] - rows[k]));
    std::vector<int> sorted = steps;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const int typical = sorted[sorted.size() / 2];
    constexpr int kTimesTypical = 4;
    constexpr int kAboveTypical = 3 * 2;  // two levels in each of the three channels
    for (size_t k = 0; k < steps.size(); ++k) {
        EXPECT_LE(steps[k], kTimesTypical * typical + kAboveTypical)
            << "a band across the pool between screen rows " << top + static_cast<int32_t>(k) << " and "
            << top + static_cast<int32_t>(k) + 1 << ": the water steps by " << steps[k]
            << " (over its three channels) where it typically steps by " << typical;
    }
    EXPECT_LT(rows.back(), rows.front()) << "the water is no darker at the pool's floor than under its surface";
    gCurrentGame = nullptr;
}

} // namespace samplesights
