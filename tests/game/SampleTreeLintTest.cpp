// The sample data tree the build writes (its "gamedata" folder), read back
// with the game's own readers: every layout item builds with its pictures
// and texts, every group of the resource manifest loads, every level and
// its collision file loads as the game screen and the world map load them,
// every file a data file or the code names is there, every sound named is
// in the sound table, every file of "main.pak" is also a plain file of the
// same bytes, and every text key the code and the data use has a text. A
// copy of the tree is used, so nothing the game writes (a collision file it
// misses, the players' file) reaches the build's tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "actors/ActorGlobals.h"
#include "actors/ActorTypes.h"
#include "actors/hero/Hero.h"
#include "display/DDInterface.h"
#include "display/d3d/D3DInterface.h"
#include "display/d3d/TextureData.h"
#include "display/d3d/TiledAddressing.h"
#include "enemies/EnemyTypes.h"
#include "game/dialogs/OptionsDialogs.h"
#include "game/map/MapMenu.h"
#include "game/map/MapPoint.h"
#include "game/map/MapTypes.h"
#include "game/play/SceneList.h"
#include "game/play/TutorialPlate.h"
#include "game/play/Game.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/LytFactory.h"
#include "game/ui/ObjButton.h"
#include "game/ui/ObjectBar.h"
#include "game/ui/Text.h"
#include "media/images/Graphics.h"
#include "media/imagefiles/ImageLib.h"
#include "media/Matrix.h"
#include "media/images/MemoryImage.h"
#include "media/archive/PakInterface.h"
#include "platform/window/MessageBox.h"
#include "platform/window/VirtualKeys.h"
#include "tests/game/GameAppFixture.h"
#include "tests/game/PlateCover.h"
#include "tests/game/SampleTreeAppFixture.h"
#include "tests/media/RecordingImage.h"
#include "world/Animation.h"
#include "world/collision/CollisionFile.h"
#include "world/ImageCache.h"
#include "world/objects/Instance.h"
#include "world/objects/ObjectFlags.h"
#include "world/objects/Proto.h"
#include "world/IniReader.h"
#include "world/level/Level.h"
#include "world/ResourceIds.h"
#include "world/SoundTable.h"

#ifndef SAMPLE_TREE_DIR
#error "SAMPLE_TREE_DIR names the build's gamedata folder"
#endif

namespace {

using sampletreeapp::LevelScreen;

// Every text key the game's code asks the layout's text table for by name
// (the calls of GetLytText with a fixed key, the map's tooltip texts and
// the event messages of the game screen). Keys made from data (level
// names, hints, story lines) are gathered from the tree itself.
constexpr const char* kCodeTextKeys[] = {
    // the world map and its tooltips
    "stage", "level", "map_bonus_level", "map_bonus_cost1", "map_bonus_cost2", "map_click_for_play",
    "map_not_available", "map_not_enought",
    // the buy-level dialog, the controls dialog, the shop
    "txtBuyLevelMsg0", "txtBuyLevelMsg1", "txtCurrKey", "shop_complete",
    // the game screen's letter messages
    "game_item_gather0", "game_item_gather1", "game_over", "game_timeout", "game_win", "level_up", "lost_life",
    "secret1", "secret2", "try_again",
};

// Every layout item the screens and dialogs of the code open by name.
constexpr const char* kCodeLayoutItems[] = {
    "mnSplash", "mnLoading", "mnMainMenu", "mnMapMenu", "mnLoadLevel", "mnGame", "mnGameOver", "mnShop",
    "mnSlide", "mnFinal", "mnWin", "dlgBonusComplete", "dlgBuyLevel", "dlgClearScore", "dlgControls",
    "dlgCredits", "dlgDelete", "dlgDublicate", "dlgExit", "dlgGame", "dlgKeyChange", "dlgLevelUp", "dlgName",
    "dlgNotStar", "dlgOptions", "dlgPlayer", "dlgScore", "dlgShopTutorial",
};

// Objects the screens and dialogs look up by name in their items.
struct ItemObjects {
    const char* item;
    std::vector<const char*> objects;
};
const ItemObjects kCodeItemObjects[] = {
    {"mnLoading", {"loadingBar", "btnClickHere", "txtLoading"}},
    {"mnLoadLevel", {"sprBar", "btnClickHere", "txtLoading"}},
    {"mnMainMenu", {"welcome_txt"}},
    {"mnGame", {"btnMenu", "btnSkip", "sprMenu"}},
    {"mnMapMenu", {"shopGlow0", "shopGlow1", "sprTips", "txtLevel0", "txtLevel1", "txtTips", "txt_scores", "txt_stars"}},
    {"mnWin", {"firework", "sprAddPlane"}},
    {"dlgLevelUp", {"txtStarsVal"}},
    {"dlgPlayer", {"listPlayers"}},
    {"dlgName", {"editName"}},
    {"dlgScore", {"txtNum", "txtName", "txtScore"}},
    {"dlgBuyLevel", {"txtDlg"}},
};

// The shop's four categories of five items: their objects in "mnShop" and
// their small pictures, which the shop takes by key.
constexpr const char* kShopCategories[] = {"home", "land", "ship", "veran"};
constexpr int kShopItems = 5;

// Layout pictures the code takes by a fixed key.
constexpr const char* kCodeImageKeys[] = {"cursor", "stats-star", "shop_green", "shop_red", "shop_gray"};

// INI files the code reads under a fixed name on the tree's road: the hero,
// the bonus kinds, the sounds, the HUD, the tutorial plates and character,
// the story, the map's points and cat, and the level objects and enemy kinds
// the sample levels place.
constexpr const char* kCodeIniFiles[] = {
    "data\\objects\\hero\\cat.ini",
    "data\\objects\\bonus\\bonus.ini",
    "data\\sound\\sound.ini",
    "DATA\\game_menu.ini",
    "DATA\\SPLASH\\param.ini",
    "DATA\\TUTORIAL\\tutorial.ini",
    "DATA\\OBJECTS\\TUTORIAL\\tutorial.ini",
    "DATA\\STORY\\char.ini",
    "DATA\\STORY\\epilog0.ini",
    "DATA\\STORY\\epilog1.ini",
    "DATA\\STORY\\epilog2.ini",
    "DATA\\OBJECTS\\MAP_POINT\\map_point.ini",
    "DATA\\OBJECTS\\MAP_HERO\\map_hero.ini",
    "DATA\\OBJECTS\\CHECKPOINT\\checkpoint.ini",
    "data\\objects\\entrance\\entrance.ini",
    "DATA\\OBJECTS\\JUMPAD\\forest_ground.ini",
    "DATA\\OBJECTS\\JUMPAD\\island_ground.ini",
    "data\\objects\\dog\\dog.ini",
    "data\\objects\\fish\\fish.ini",
    "data\\objects\\fish\\jump_fish.ini",
    "data\\objects\\fly_bird\\fly_bird.ini",
    "data\\objects\\hedgehog\\hedgehog.ini",
    "data\\objects\\panda\\panda.ini",
};

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && Lower(std::string(text.substr(text.size() - end.size()))) == end;
}

bool IsImageName(std::string_view name)
{
    for (const char* ext : {".tga", ".png", ".jpg", ".jpeg", ".bmp", ".gif"}) {
        if (EndsWith(name, ext))
            return true;
    }
    return false;
}

bool IsOtherFileName(std::string_view name)
{
    for (const char* ext : {".ini", ".map", ".ogg", ".wav", ".txt", ".xml"}) {
        if (EndsWith(name, ext))
            return true;
    }
    return false;
}

// The "key=value" lines of an INI file in file order, value trimmed.
std::vector<std::pair<std::string, std::string>> IniLines(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>> lines;
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(path, bytes))
        return lines;
    std::string text(bytes.begin(), bytes.end());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '[' || eq == std::string::npos)
            continue;
        std::string value = line.substr(eq + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        lines.emplace_back(line.substr(0, eq), value);
    }
    return lines;
}

// The sections of an INI file in file order: each name with its "key=value"
// lines, keys in lower case, values trimmed.
struct IniSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
    std::string Value(const std::string& key) const
    {
        for (const auto& [k, v] : keys) {
            if (k == key)
                return v;
        }
        return std::string();
    }
};
std::vector<IniSection> IniSections(const std::string& path)
{
    std::vector<IniSection> sections;
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(path, bytes))
        return sections;
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    std::string line;
    while (std::getline(text, line)) {
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        if (!line.empty() && line[0] == '[' && line.back() == ']') {
            sections.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        const size_t eq = line.find('=');
        if (sections.empty() || eq == std::string::npos)
            continue;
        std::string value = line.substr(eq + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        sections.back().keys.emplace_back(Lower(line.substr(0, eq)), value);
    }
    return sections;
}

// The printable runs of a binary file that name a file (level files keep
// their strings as counted runs among the numbers).
std::vector<std::string> NamedFilesIn(const std::string& path)
{
    std::vector<std::string> names;
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(path, bytes))
        return names;
    std::string run;
    auto flush = [&] {
        if (run.size() >= 5 && (IsImageName(run) || IsOtherFileName(run)))
            names.push_back(run);
        run.clear();
    };
    for (uint8_t byte : bytes) {
        if (byte >= 0x20 && byte < 0x7f)
            run.push_back(static_cast<char>(byte));
        else
            flush();
    }
    flush();
    return names;
}

class SampleTreeLintTest : public sampletreeapp::SampleTreeAppTest {
protected:
    // Every file of the copied tree whose name ends with ext, as paths
    // relative to the tree.
    std::vector<std::string> TreeFiles(std::string_view ext) const
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mTempDir)) {
            if (!entry.is_regular_file())
                continue;
            const std::string relative = std::filesystem::relative(entry.path(), mTempDir).string();
            if (EndsWith(relative, ext) && relative.rfind("userdata", 0) != 0)
                files.push_back(relative);
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // Calls visit(level, tiled) with every tiled box of each numbered level
    // at once, as (object, picture) pairs, the level's game screen up while
    // it runs.
    template <class Visit>
    void ForEachLevelsTiledPictures(Visit visit)
    {
        std::vector<sampletreeapp::NumberedLevel> levels;
        ASSERT_TRUE(sampletreeapp::NumberedLevels(levels));
        for (const sampletreeapp::NumberedLevel& numbered : levels) {
            std::unique_ptr<Zest::cGame> game = LevelScreen(mApp, numbered.path, numbered.world, numbered.number);
            ASSERT_NE(game, nullptr) << numbered.path;
            const cLevel& level = *game->mLevel;
            std::vector<std::pair<const cInstance*, Zest::MemoryImage*>> tiled;
            for (uint32_t i = 0; i < level.mObjects.count; ++i) {
                const cInstance* object = level.mObjects.items[i];
                if (object == nullptr || object->mProto == nullptr || (object->mProto->mFlags & kProtoTiled) == 0)
                    continue;
                auto* picture = dynamic_cast<Zest::MemoryImage*>(object->mProto->mImage);
                ASSERT_NE(picture, nullptr) << numbered.path << ": " << object->mProto->mImageName;
                ASSERT_NE(picture->GetBits(), nullptr) << object->mProto->mImageName;
                tiled.emplace_back(object, picture);
            }
            visit(numbered, tiled);
            game.reset();
            gCurrentGame = nullptr;
        }
    }

    // Calls visit(level, object, picture) for each tiled box of every
    // numbered level, the level's game screen up while it runs.
    template <class Visit>
    void ForEachTiledPicture(Visit visit)
    {
        ForEachLevelsTiledPictures([&](const sampletreeapp::NumberedLevel& numbered,
                                       const std::vector<std::pair<const cInstance*, Zest::MemoryImage*>>& tiled) {
            for (const auto& [object, picture] : tiled)
                visit(numbered, *object, *picture);
        });
    }

    // The layout's text table has a non-empty text for the key.
    static bool HasText(const std::string& key)
    {
        for (const LytText& text : LytTexts()) {
            if (text.key == key)
                return !text.text.empty();
        }
        return false;
    }

    static bool HasResource(const std::string& key)
    {
        for (const LytResource& resource : LytResources()) {
            if (resource.key == key)
                return true;
        }
        return false;
    }

    // Images the game's image cache was asked for and could not load. An
    // empty name is an animation section a kind may leave out (a warrior
    // without its third idle or its throw): nothing was named.
    static std::vector<std::string> MissingCachedImages()
    {
        std::vector<std::string> missing;
        if (gImageCache == nullptr)
            return missing;
        for (const auto* list : {&gImageCache->mImages, &gImageCache->mSecondImages}) {
            for (const cImageCacheEntry* entry : *list) {
                if (entry->image == nullptr && !entry->name.empty())
                    missing.push_back(entry->name);
            }
        }
        return missing;
    }
};

// Every item of the layout file builds through the factory; each object
// gets the picture its "_keyImg" names and the text its "_keyText" names;
// every item the code opens is there with the objects it looks up; every
// picture of the resource table loads.
TEST_F(SampleTreeLintTest, EveryLayoutItemBuildsWithItsPicturesAndTexts)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ExpectNoBoxes("start");
    ASSERT_FALSE(LytDirectory().empty()) << "data\\resources.lyt has no items";
    bool hasSettings = false;
    for (const LytDirEntry& entry : LytDirectory()) {
        SCOPED_TRACE("layout item " + entry.name);
        sObjectVector objects;
        ASSERT_TRUE(LoadLytItem(entry.name, objects)) << "layout item " << entry.name << " does not build";
        EXPECT_FALSE(objects.empty()) << "layout item " << entry.name << " has no objects";
        if (entry.name == "Trellis") {
            hasSettings = true;
            ASSERT_EQ(objects.size(), 1u);
            EXPECT_EQ(GetLytProperty("_strNameGame", objects[0]), "catgame");
            EXPECT_EQ(GetLytProperty("_intXResolution", objects[0]), "800");
            EXPECT_EQ(GetLytProperty("_intYResolution", objects[0]), "600");
        }
        for (sObject* object : objects) {
            const std::string& imageKey = LytImageKey(object);
            if (!imageKey.empty()) {
                EXPECT_TRUE(HasResource(imageKey))
                    << "layout item " << entry.name << ", object " << object->mName << ": image key " << imageKey
                    << " is not in the resource table";
                Zest::Image** slot = LytObjectImageSlot(object);
                EXPECT_TRUE(slot == nullptr || *slot != nullptr)
                    << "layout item " << entry.name << ", object " << object->mName << ": image " << imageKey
                    << " does not load";
            }
            // A bar fills its rectangle from its picture over its back
            // picture, drawn at the back's own size: the rectangle must fit
            // the back, or the fill runs past it.
            if (const auto* bar = dynamic_cast<const sObjectBar*>(object)) {
                if (bar->mBackImage != nullptr) {
                    EXPECT_TRUE(bar->mWidth <= bar->mBackImage->GetWidth() &&
                                bar->mHeight <= bar->mBackImage->GetHeight())
                        << "layout item " << entry.name << ", bar " << object->mName << " (" << bar->mWidth << " x "
                        << bar->mHeight << ") runs past its back picture (" << bar->mBackImage->GetWidth() << " x "
                        << bar->mBackImage->GetHeight() << ")";
                }
                if (bar->mImage != nullptr) {
                    EXPECT_TRUE(bar->mWidth <= bar->mImage->GetWidth() && bar->mHeight <= bar->mImage->GetHeight())
                        << "layout item " << entry.name << ", bar " << object->mName << " (" << bar->mWidth << " x "
                        << bar->mHeight << ") is larger than its fill picture (" << bar->mImage->GetWidth() << " x "
                        << bar->mImage->GetHeight() << ")";
                }
            }
            for (const auto& [key, value] : object->mProperties) {
                // Every picture key ("_keyImg", "_keyImgBackBar", "_keyImgMask" ...).
                if (key.rfind("_keyImg", 0) == 0) {
                    EXPECT_TRUE(HasResource(value)) << "layout item " << entry.name << ", object " << object->mName
                                                    << ": " << key << " " << value
                                                    << " is not in the resource table";
                }
                if (key == "_keyText") {
                    EXPECT_TRUE(HasText(value)) << "layout item " << entry.name << ", object " << object->mName
                                                << ": text key " << value << " has no text";
                }
            }
        }
        UnloadLytImages(objects);
        ExpectNoBoxes("layout item " + entry.name);
    }
    EXPECT_TRUE(hasSettings) << "data\\resources.lyt lacks the settings item Trellis";
    for (const ItemObjects& expected : kCodeItemObjects) {
        sObjectVector objects;
        EXPECT_TRUE(LoadLytItem(expected.item, objects)) << "layout item " << expected.item;
        for (const char* name : expected.objects) {
            EXPECT_NE(FindLytObject(name, objects), nullptr)
                << "layout item " << expected.item << " lacks the object " << name << ", which the game looks up";
        }
        UnloadLytImages(objects);
    }
    {
        sObjectVector shop;
        EXPECT_TRUE(LoadLytItem("mnShop", shop)) << "layout item mnShop";
        std::vector<std::string> objects = {"txt_scores"};
        std::vector<std::string> images(std::begin(kCodeImageKeys), std::end(kCodeImageKeys));
        for (const char* category : kShopCategories) {
            objects.push_back(std::string("spr_icon_") + category);
            objects.push_back(std::string("txt_") + category + "_icon");
            objects.push_back(std::string("spr_btn_") + category);
            for (int i = 1; i <= kShopItems; ++i) {
                char number[8];
                std::snprintf(number, sizeof number, "%02d", i);
                objects.push_back(std::string("spr_") + category + number);
                images.push_back(std::string("small_") + category + number);
            }
        }
        for (const std::string& name : objects) {
            EXPECT_NE(FindLytObject(name, shop), nullptr)
                << "layout item mnShop lacks the object " << name << ", which the shop looks up";
        }
        for (const std::string& key : images)
            EXPECT_TRUE(HasResource(key)) << "the resource table lacks the image " << key << ", which the code takes";
        UnloadLytImages(shop);
    }
    for (const char* name : kCodeLayoutItems) {
        const bool found = std::any_of(LytDirectory().begin(), LytDirectory().end(),
                                       [&](const LytDirEntry& entry) { return entry.name == name; });
        EXPECT_TRUE(found) << "data\\resources.lyt lacks the item " << name << ", which the game opens";
    }

    for (const LytResource& resource : LytResources()) {
        Zest::Image* image = GetLytImage(resource.key);
        EXPECT_NE(image, nullptr) << "layout image " << resource.key << " (" << resource.path << ") does not load";
        if (image != nullptr)
            ReleaseLytImage(resource.key);
    }
    ExpectNoBoxes("the layout's resource table");
}

// The manifest's groups load through the resource manager: as the loading
// thread loaded them at the start, and group by group in the manager of an
// application whose loading thread did not run, so a failure names its
// group and file; every font and sound of the game's table is in it.
TEST_F(SampleTreeLintTest, EveryManifestGroupLoads)
{
    {
        SCOPED_TRACE("the loading thread");
        ASSERT_NO_FATAL_FAILURE(BootTree());
        EXPECT_FALSE(mApp->mResourceManager->HadError())
            << "data/data.xml at the start: " << mApp->mResourceManager->GetErrorText();
        ExpectNoBoxes("the loading thread");
        mApp.reset();
        ResetAll();
        plat::ClearResolverCache();
    }

    ASSERT_NO_FATAL_FAILURE(BootTree(false));
    Zest::ResourceManager& resources = *mApp->mResourceManager;
    // The application read the manifest when it started.
    ASSERT_FALSE(resources.HadError()) << "data/data.xml: " << resources.GetErrorText();
    for (const char* group : {"Loading", "Game"})
        EXPECT_TRUE(resources.mResGroupMap.count(group)) << "data/data.xml lacks the group " << group;
    for (const auto& [group, list] : resources.mResGroupMap) {
        EXPECT_FALSE(list.empty()) << "data/data.xml group " << group << " is empty";
        EXPECT_TRUE(resources.LoadGroup(group)) << "data/data.xml group " << group << ": " << resources.GetErrorText();
    }
    for (ResourceId id = 0; id < RESOURCE_ID_COUNT; ++id) {
        const std::string name = ResourceName(id);
        const bool found = id < kFirstSoundResource ? resources.mFontMap.count(name) != 0
                                                    : resources.mSoundMap.count(name) != 0;
        EXPECT_TRUE(found) << "data/data.xml lacks the resource " << name;
    }
    ExpectNoBoxes("the manifest");
}

// Every level file loads as the level-loading screen loads it (the game
// screen, with the story before the level), the world map as the map
// screen loads it; every one has a collision file the world's reader takes;
// every image their objects ask for loads; the hints, level names and
// story lines they use have texts.
TEST_F(SampleTreeLintTest, EveryLevelAndCollisionFileLoads)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Lint"));
    std::vector<plat::DirEntry> maps;
    ASSERT_TRUE(plat::FindFiles("DATA\\MAPS\\*.map", maps)) << "DATA\\MAPS";
    ASSERT_GE(maps.size(), 7u) << "DATA\\MAPS holds too few levels";

    // Collision files first: the level reader would write a missing one.
    for (const plat::DirEntry& map : maps) {
        const std::string path = "DATA\\MAPS\\" + map.name;
        const std::string cln = CollisionFilePath(path);
        std::vector<uint8_t> bytes;
        if (!plat::ReadWholeFile(cln, bytes)) {
            ADD_FAILURE() << cln << " is missing";
            continue;
        }
        std::vector<cCollisionLine> lines;
        EXPECT_TRUE(ParseCollisionFile(bytes.data(), bytes.size(), lines)) << cln << " is refused";
        if (Lower(map.name) != "map.map") {
            EXPECT_FALSE(lines.empty()) << cln << " has no lines";
        }
    }

    std::set<std::string> hints;
    std::set<std::string> levelFiles;
    {
        SCOPED_TRACE("DATA\\MAPS\\map.map");
        Zest::SwitchScreen(Zest::SLOT_MAP, mApp.get(), Zest::SLOT_MAP);
        auto* map = dynamic_cast<Zest::CMapMenu*>(Screen(Zest::SLOT_MAP));
        ASSERT_NE(map, nullptr) << "the world map screen";
        ASSERT_NE(map->mLevel, nullptr);
        EXPECT_TRUE(map->mLevel->mLoadError.empty()) << "DATA\\MAPS\\map.map: " << map->mLevel->mLoadError;
        EXPECT_FALSE(map->Points().empty()) << "DATA\\MAPS\\map.map has no points";
        for (const cMapPoint* point : map->Points()) {
            char file[64];
            std::snprintf(file, sizeof file, Zest::kMapLevelFormat, point->mWorld + 1, point->mLevelIndex + 1);
            levelFiles.insert(file);
            EXPECT_TRUE(plat::FileExists(file)) << "DATA\\MAPS\\map.map names " << file << ", which is missing";
            char key[32];
            std::snprintf(key, sizeof key, "map%d-%d", point->mWorld + 1, point->mLevelIndex + 1);
            EXPECT_TRUE(HasText(key)) << "text key " << key << " (DATA\\MAPS\\map.map) has no text";
            if (point->mTutorialName[0] != '\0')
                hints.insert(point->mTutorialName);
        }
        for (const std::string& name : MissingCachedImages())
            ADD_FAILURE() << "DATA\\MAPS\\map.map: image " << name << " does not load";
        ExpectNoBoxes("DATA\\MAPS\\map.map");
    }

    for (const plat::DirEntry& map : maps) {
        int world = 0;
        int level = 0;
        if (std::sscanf(Lower(map.name).c_str(), "map%d-%d.map", &world, &level) != 2)
            continue;
        const std::string path = "DATA\\MAPS\\" + map.name;
        SCOPED_TRACE(path);
        EXPECT_TRUE(levelFiles.count(path)) << path << " has no point on DATA\\MAPS\\map.map";
        std::unique_ptr<Zest::cGame> game = LevelScreen(mApp, path, world, level);
        ASSERT_NE(game, nullptr) << path;
        ASSERT_NE(game->mLevel, nullptr) << path;
        EXPECT_TRUE(game->mLevel->mLoadError.empty()) << path << ": " << game->mLevel->mLoadError;
        EXPECT_NE(game->mLevel->FindHero(), nullptr) << path << " has no hero";
        // The tutorial characters' hints, as the screen gathered them.
        for (const auto& hint : game->mTutorial.hints)
            hints.insert(hint->name);
        for (const std::string& name : MissingCachedImages())
            ADD_FAILURE() << path << ": image " << name << " does not load";
        game.reset();
        gCurrentGame = nullptr;
        ExpectNoBoxes(path);
    }

    for (const std::string& hint : hints) {
        if (hint.empty())
            continue;
        EXPECT_TRUE(HasText(hint)) << "tutorial hint " << hint << " has no text";
        const std::string picture = "DATA\\TUTORIAL\\" + hint + ".jpg";
        EXPECT_NE(ImageLib::ReadImage(picture), nullptr) << "tutorial hint picture " << picture << " does not load";
    }
}

// The keys of the HUD file and the tutorial plates whose values are image
// keys of the layout's resource table rather than file names.
constexpr const char* kLayoutImageKeys[] = {"icon_image", "time_plate", "item_plate", "plate",
                                            "plate_image", "back_image", "bar_image",  "image"};
constexpr const char* kLayoutImageIniFiles[] = {"DATA\\game_menu.ini", "DATA\\TUTORIAL\\tutorial.ini"};

// Every file an INI file or a level file names is there (images as the
// game reads them, other files through the resolver), every INI file the
// code reads under a fixed name is there, the fonts INI files name are in
// the game's table, and the pictures the HUD and the tutorial plates take
// from the layout are in its resource table.
TEST_F(SampleTreeLintTest, EveryNamedFileExists)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    for (const char* ini : kCodeIniFiles)
        EXPECT_FALSE(IniListSections(ini).empty()) << ini << " is missing or has no sections";

    auto check = [](const std::string& where, const std::string& name) {
        if (IsImageName(name)) {
            EXPECT_NE(ImageLib::ReadImage(name), nullptr)
                << where << " names the image " << name << ", which does not load";
        } else if (IsOtherFileName(name)) {
            EXPECT_TRUE(plat::FileExists(name)) << where << " names the file " << name << ", which is missing";
        }
    };
    for (const std::string& ini : TreeFiles(".ini")) {
        for (const auto& [key, value] : IniLines(ini)) {
            check(ini, value);
            if ((key == "font" || key == "text_font") && !value.empty()) {
                EXPECT_NE(ResourceIdByName(value.c_str()), RESOURCE_ID_COUNT)
                    << ini << " names the font " << value << ", which the game does not know";
            }
        }
    }
    for (const std::string& map : TreeFiles(".map")) {
        for (const std::string& name : NamedFilesIn(map))
            check(map, name);
    }
    // The music tracks the game loaded at its start, each an Ogg stream.
    int tracks = 0;
    for (const std::string& call : MusicCalls()) {
        if (call.rfind("load ", 0) != 0)
            continue;
        const std::string path = call.substr(call.find(' ', 5) + 1);
        std::vector<uint8_t> bytes;
        ++tracks;
        EXPECT_TRUE(plat::ReadWholeFile(path, bytes) && bytes.size() > 4 &&
                    std::string(bytes.begin(), bytes.begin() + 4) == "OggS")
            << "music track " << path << " is missing or no Ogg stream";
    }
    EXPECT_EQ(tracks, 7) << "music tracks loaded at the start";
    for (const char* ini : kLayoutImageIniFiles) {
        for (const auto& [key, value] : IniLines(ini)) {
            const bool imageKey = std::any_of(std::begin(kLayoutImageKeys), std::end(kLayoutImageKeys),
                                              [&](const char* k) { return key == k; });
            if (imageKey && !value.empty()) {
                EXPECT_TRUE(HasResource(value)) << ini << " names the layout image " << value
                                                << ", which the resource table lacks";
            }
        }
    }
}

// A value in capitals ("DOG_STUN", "SMALL_MONSTER_STEP") names a sound of
// the sound table, except where the key names a font.
bool IsSoundName(const std::string& key, const std::string& value)
{
    if (value.empty() || key == "font" || key == "text_font")
        return false;
    return std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }) && value[0] >= 'A' && value[0] <= 'Z';
}

// Every sound of the sound table plays a sound the manifest loaded (or is a
// set of such sounds), and every sound an INI file names is in the table.
TEST_F(SampleTreeLintTest, EverySoundNamedIsInTheSoundTable)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_NE(gSoundTable, nullptr) << "data\\sound\\sound.ini";
    ASSERT_FALSE(gSoundTable->mEntries.empty()) << "data\\sound\\sound.ini has no sounds";
    for (const auto& entry : gSoundTable->mEntries) {
        if (entry->mVariants.empty()) {
            EXPECT_NE(entry->mSound, kNoSound)
                << "data\\sound\\sound.ini: sound " << entry->mName << " is no loaded sound";
        }
        for (const cSoundEntry* variant : entry->mVariants)
            EXPECT_NE(variant, nullptr) << "data\\sound\\sound.ini: sound " << entry->mName << " links to nothing";
    }
    for (const std::string& ini : TreeFiles(".ini")) {
        for (const auto& [key, value] : IniLines(ini)) {
            if (IsSoundName(key, value)) {
                EXPECT_NE(gSoundTable->Find(value.c_str()), nullptr)
                    << ini << " names the sound " << value << " (" << key << "), which the sound table lacks";
            }
        }
    }
}

// "main.pak" mounts, and every file in it is also a plain file of the same
// bytes, so the plain tree alone plays the same game.
TEST_F(SampleTreeLintTest, EveryPackedFileIsAlsoAPlainFile)
{
    ASSERT_NO_FATAL_FAILURE(CopyTree());
    PakInterface pak;
    ASSERT_TRUE(pak.AddArchive("main.pak")) << "main.pak does not mount";
    ASSERT_FALSE(pak.GetIndex().empty()) << "main.pak is empty";
    for (const auto& [key, entry] : pak.GetIndex()) {
        if (Lower(entry.mName) == "main.pak")
            continue;  // the index lists the archive itself too
        std::vector<uint8_t> plain;
        if (!plat::ReadWholeFile(entry.mName, plain)) {
            ADD_FAILURE() << "main.pak holds " << entry.mName << ", which is no plain file";
            continue;
        }
        std::vector<uint8_t> packed(static_cast<size_t>(entry.mSize));
        PakFileHandle* file = pak.Open(entry.mName, "rb");
        ASSERT_NE(file, nullptr) << "main.pak: " << entry.mName;
        const size_t read = packed.empty() ? 0 : pak.Read(packed.data(), 1, packed.size(), file);
        pak.Close(file);
        EXPECT_EQ(read, packed.size()) << "main.pak: " << entry.mName;
        EXPECT_TRUE(packed == plain) << "main.pak's " << entry.mName << " differs from the plain file";
    }
}

// Every text key the code asks for by name, and every story, scene and
// epilogue line of the tree, has a text in the layout's text table; every
// speaker of the story is one of its characters.
TEST_F(SampleTreeLintTest, EveryTextKeyHasAText)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    for (const char* key : kCodeTextKeys)
        EXPECT_TRUE(HasText(key)) << "text key " << key << " (asked for by the code) has no text";
    // The story's speakers are the characters of "DATA\\STORY\\char.ini".
    std::set<std::string> characters;
    for (const auto& [key, value] : IniLines("DATA\\STORY\\char.ini")) {
        if (key == "name")
            characters.insert(value);
    }
    EXPECT_FALSE(characters.empty()) << "DATA\\STORY\\char.ini has no characters";
    for (const std::string& ini : TreeFiles(".ini")) {
        if (Lower(ini).find("story") == std::string::npos)
            continue;
        for (const auto& [key, value] : IniLines(ini)) {
            if (key == "text" && !value.empty()) {
                EXPECT_TRUE(HasText(value)) << ini << ": text key " << value << " has no text";
            }
            if (key == "char" && !value.empty()) {
                EXPECT_TRUE(characters.count(value)) << ini << ": speaker " << value
                                                     << " is no character of DATA\\STORY\\char.ini";
            }
        }
    }
}

// --- what a player sees ---------------------------------------------------

// The screen's corners of every picture the story scenes draw, taken from
// the transformed draws the scene player makes (each picture is drawn about
// its centre through its matrix).
class ScenePictureRecorder : public testsupport::RecordingImage {
public:
    ScenePictureRecorder() : RecordingImage(800, 600) {}

    struct Quad {
        float x[4];  // top-left, top-right, bottom-left, bottom-right
        float y[4];
    };
    std::vector<Quad> mQuads;

    void BltTransformed(Zest::Image*, float x, float y, const Zest::Matrix3& m, const Zest::Rect&,
                        const Zest::Color&, Zest::DrawMode, const Zest::Rect& s, bool) override
    {
        const float hw = static_cast<float>(s.mWidth) / 2;
        const float hh = static_cast<float>(s.mHeight) / 2;
        const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
        Quad quad;
        for (int i = 0; i < 4; ++i) {
            const float in[3] = {corners[i][0], corners[i][1], 1.0f};
            float out[3];
            m.TransformVector3(out, in);
            quad.x[i] = out[0] + x - 0.5f;
            quad.y[i] = out[1] + y - 0.5f;
        }
        mQuads.push_back(quad);
    }
};

// Whether the picture covers the point (half a pixel of slack).
bool QuadCovers(const ScenePictureRecorder::Quad& q, float px, float py)
{
    const float ax = q.x[1] - q.x[0], ay = q.y[1] - q.y[0];  // along the top edge
    const float bx = q.x[2] - q.x[0], by = q.y[2] - q.y[0];  // down the left edge
    const float det = ax * by - ay * bx;
    if (det == 0)
        return false;
    const float dx = px - q.x[0], dy = py - q.y[0];
    const float a = (dx * by - dy * bx) / det;
    const float b = (ax * dy - ay * dx) / det;
    const float slackA = 0.5f / std::sqrt(ax * ax + ay * ay);
    const float slackB = 0.5f / std::sqrt(bx * bx + by * by);
    return a >= -slackA && a <= 1 + slackA && b >= -slackB && b <= 1 + slackB;
}

std::string QuadText(const ScenePictureRecorder::Quad& q)
{
    std::ostringstream text;
    for (int i = 0; i < 4; ++i)
        text << (i ? " " : "") << "(" << q.x[i] << ", " << q.y[i] << ")";
    return text.str();
}

// Every story scene (the intro, the ending, the diamond stories) played as
// the slide screens play them: every picture drawn, in every 50 ms of its
// span, fills the screen between the cinema bars, however the scene pans
// or zooms it; a picture that falls short leaves a black strip.
TEST_F(SampleTreeLintTest, EveryStoryPictureFillsTheScreenBetweenTheBars)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    std::vector<plat::DirEntry> firsts;
    ASSERT_TRUE(plat::FindFiles("DATA\\STORY\\*_0.ini", firsts)) << "DATA\\STORY";
    ASSERT_FALSE(firsts.empty()) << "DATA\\STORY has no scenes";
    const float band[4][2] = {{0, 150}, {800, 150}, {0, 450}, {800, 450}};
    for (const plat::DirEntry& first : firsts) {
        const std::string base = "DATA\\STORY\\" + first.name.substr(0, first.name.size() - 6);
        SCOPED_TRACE(base);
        SceneList list;
        LoadSceneList(list, base.c_str());
        ASSERT_FALSE(list.finished) << base << " has no scenes";
        uint32_t end = 0;
        for (const auto& scene : list.scenes)
            end += scene->duration;
        ScenePictureRecorder screen;
        Zest::Graphics g(&screen);
        int drawn = 0;
        int faults = 0;
        for (uint32_t t = 0; t <= end && faults < 5; t += 10) {
            if (t % 50 == 0) {
                screen.mQuads.clear();
                screen.mCalls.clear();
                DrawSceneList(list, &g);
                for (const auto& quad : screen.mQuads) {
                    ++drawn;
                    for (const auto& corner : band) {
                        if (!QuadCovers(quad, corner[0], corner[1])) {
                            ADD_FAILURE() << base << " at " << t << " ms: a picture drawn at " << QuadText(quad)
                                          << " leaves the screen's point (" << corner[0] << ", " << corner[1]
                                          << ") between the bars uncovered";
                            ++faults;
                            break;
                        }
                    }
                }
            }
            UpdateSceneList(list);
        }
        EXPECT_GT(drawn, 0) << base << " draws no picture";
        ClearSceneList(list);
    }
}

// The pixels of a picture's row that are not wholly see-through.
int InkInRow(const uint32_t* bits, int32_t width, int32_t row)
{
    int ink = 0;
    for (int32_t x = 0; x < width; ++x)
        ink += (bits[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)] >> 24) != 0;
    return ink;
}

// The animations the INI files of the tree name draw cel by cel out of one
// picture, the cels stacked in its rows. A cel is drawn filtered: at its top
// edge the row above it in the picture (the previous cel's last row) shows
// through, at its bottom edge the row below it. Every cel keeps its first
// and last rows clear, or a piece of the figure next to it floats above or
// below the figure (a dark dash over the climbing cat's head, where the
// tail of the cel above it was cut).
TEST_F(SampleTreeLintTest, EveryAnimationCelKeepsItsEdgeRowsClear)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    int strips = 0;
    for (const std::string& ini : TreeFiles(".ini")) {
        for (const IniSection& section : IniSections(ini)) {
            const std::string name = section.Value("name");
            const int frames = std::atoi(section.Value("frames").c_str());
            if (!IsImageName(name) || frames < 2)
                continue;
            cAnimation animation;
            LoadAnimation(ini.c_str(), &animation, section.name.c_str());
            auto* picture = dynamic_cast<Zest::MemoryImage*>(animation.image);
            ASSERT_NE(picture, nullptr) << ini << " [" << section.name << "] " << name;
            ASSERT_NE(picture->GetBits(), nullptr) << name;
            ++strips;
            const int32_t width = picture->GetWidth();
            const int32_t cel = picture->GetHeight() / animation.frames;
            ASSERT_GT(cel, 1) << name;
            const uint32_t* bits = picture->GetBits();
            std::ostringstream inked;
            for (int32_t k = 0; k < animation.frames; ++k) {
                for (const int32_t row : {k * cel, k * cel + cel - 1}) {
                    const int ink = InkInRow(bits, width, row);
                    if (ink != 0)
                        inked << " cel " << k << (row == k * cel ? " first" : " last") << " row: " << ink << ";";
                }
            }
            EXPECT_TRUE(inked.str().empty()) << ini << " [" << section.name << "] " << name << ", ink in" << inked.str();
        }
    }
    EXPECT_GT(strips, 10) << "the animation strips of the tree";
}

// A platform is one row of its tile, drawn filtered and repeated: at its
// top edge the tile's last row shows through, at its bottom edge its first.
// Both stay clear, or the posts under the planks float as dark dashes over
// every platform.
TEST_F(SampleTreeLintTest, EveryPlatformTileKeepsItsTopAndBottomRowsClear)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    for (const char* name : {"DATA\\DESIGN1\\platform.tga", "DATA\\DESIGN2\\platform.tga"}) {
        std::unique_ptr<ImageLib::Image> tile = ImageLib::ReadImage(name);
        ASSERT_NE(tile, nullptr) << name;
        const int32_t width = tile->mWidth;
        const int32_t height = tile->mHeight;
        ASSERT_GT(height, 1) << name;
        for (const int32_t row : {0, height - 1})
            EXPECT_EQ(InkInRow(tile->GetBits(), width, row), 0) << name << (row == 0 ? ", first" : ", last") << " row";
    }
}

// How far apart two pixels of a picture look where it is drawn, over a dark
// ground and over a light one alike: the largest change of a channel,
// blended by its alpha over black and over white, 0 ... 255. A wholly
// see-through pixel's colour counts for nothing; how see-through it is
// counts for as much of the ground as it lets show.
float ShownDifference(uint32_t p, uint32_t q)
{
    const float pa = static_cast<float>(p >> 24) / 255.0f;
    const float qa = static_cast<float>(q >> 24) / 255.0f;
    float most = 0.0f;
    for (const int shift : {16, 8, 0}) {
        const float overBlack =
            static_cast<float>((p >> shift) & 0xFFu) * pa - static_cast<float>((q >> shift) & 0xFFu) * qa;
        const float overWhite = overBlack + 255.0f * (qa - pa);
        most = std::max({most, std::fabs(overBlack), std::fabs(overWhite)});
    }
    return most;
}

// One cel of a tiled picture: the tile a level repeats over a box.
struct RepeatedCel {
    const uint32_t* bits = nullptr;
    int32_t stride = 0;  // the picture's width
    int32_t top = 0;     // the cel's first row in the picture
    int32_t width = 0;
    int32_t height = 0;

    uint32_t At(int32_t x, int32_t y) const
    {
        return bits[static_cast<size_t>(top + y) * static_cast<size_t>(stride) + static_cast<size_t>(x)];
    }

    // The mean shown difference between two rows (across: false) or two
    // columns (across: true) of the cel, along the lines of the other
    // direction given.
    float Step(bool across, int32_t a, int32_t b, const std::vector<int32_t>& along) const
    {
        float sum = 0.0f;
        for (const int32_t k : along)
            sum += across ? ShownDifference(At(a, k), At(b, k)) : ShownDifference(At(k, a), At(k, b));
        return along.empty() ? 0.0f : sum / static_cast<float>(along.size());
    }
};

// The lines of a cel count lines long that a box shows from first on, span
// lines long: all of them once it spans the cel, else those it covers,
// wrapped round.
std::vector<int32_t> ShownLines(int32_t first, int32_t span, int32_t count)
{
    std::vector<int32_t> lines;
    for (int32_t k = 0; k < std::min(span, count); ++k)
        lines.push_back((first + k) % count);
    return lines;
}

// Where a repeated picture meets its own repetition, its last row lies on
// its first (repeated down) or its last column beside its first (repeated
// across). A picture that shades there, as a gradient does, shows a hard
// line once every tile: a band. The step across the seam is measured as
// every step between neighbouring lines of the picture is, the mean along
// the lines of how far their pixels look apart (ShownDifference), over the
// part of the lines the box shows, and held to the picture's typical step,
// the median of its own steps between neighbouring lines: a gradient's
// step per line, which the few lines a drawing crosses (ripples, stones,
// blades of grass) do not move. A seam is a step more than four times the
// typical one and more than two levels (of 255) above it. A picture that
// shades smoothly never steps so far between two of its lines; a gradient
// rounded to whole levels steps by one or two now and then, and a flat
// picture (typical step 0) may differ by a level at its edges, which no eye
// takes for a line. The seams this was made for stepped far beyond it: the
// water's 65 where its gradient stepped 1.3, the grass's 144 (its earth's
// last row on its first) where it stepped 1.
constexpr float kSeamTimesTypical = 4.0f;
constexpr float kSeamAboveTypical = 2.0f;

// The cel's typical step between neighbouring lines (rows, across: false;
// columns, across: true), along the lines given: the median of its steps.
float TypicalStep(const RepeatedCel& cel, bool across, const std::vector<int32_t>& along)
{
    const int32_t count = across ? cel.width : cel.height;
    std::vector<float> steps;
    for (int32_t k = 0; k + 1 < count; ++k)
        steps.push_back(cel.Step(across, k, k + 1, along));
    const auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    return *middle;
}

// A step across a meeting of lines whose pictures typically step by typical
// between their own neighbouring lines shows as a seam.
bool IsSeam(float step, float typical)
{
    return step > kSeamTimesTypical * typical + kSeamAboveTypical;
}

// A tiled box of a level as the drawing cuts it: the cel it repeats, its
// layer, and its place and size in whole units. Its first column and row in
// the cel count from the level's origin, where the repetition starts.
struct TiledBox {
    std::string image;
    const cLayer* layer = nullptr;
    RepeatedCel cel;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;

    int32_t FirstColumn() const { return (left % cel.width + cel.width) % cel.width; }
    int32_t FirstRow() const { return (top % cel.height + cel.height) % cel.height; }
    // The lines along which a meeting of the cel's columns (across: true)
    // or of its rows is seen: the rows, or the columns, that the box shows.
    std::vector<int32_t> ShownAlong(bool across) const
    {
        return across ? ShownLines(FirstRow(), height, cel.height) : ShownLines(FirstColumn(), width, cel.width);
    }
    // The pixel the box shows at a point of the level.
    uint32_t ShownAt(int32_t x, int32_t y) const
    {
        return cel.At((x % cel.width + cel.width) % cel.width, (y % cel.height + cel.height) % cel.height);
    }
    std::string Text() const
    {
        return image + " over " + std::to_string(left) + ", " + std::to_string(top) + ", " + std::to_string(width) +
               " x " + std::to_string(height);
    }
};

TiledBox TiledBoxOf(const cInstance& object, Zest::MemoryImage& picture)
{
    const int32_t rows = object.mProto->mFrameCount > 0 ? object.mProto->mFrameCount : picture.mNumRows;
    TiledBox box;
    box.image = object.mProto->mImageName;
    box.layer = object.mLayer;
    box.cel.bits = picture.GetBits();
    box.cel.stride = picture.GetWidth();
    box.cel.width = picture.GetCelWidth();
    box.cel.height = picture.GetHeight() / std::max(1, rows);
    box.cel.top = object.mProto->mFrame * box.cel.height;
    box.left = static_cast<int32_t>(std::nearbyint(object.mPosition[0] + object.mBoxOffset[0]));
    box.top = static_cast<int32_t>(std::nearbyint(object.mPosition[1] + object.mBoxOffset[1]));
    box.width = static_cast<int32_t>(std::nearbyint(object.mSize[0]));
    box.height = static_cast<int32_t>(std::nearbyint(object.mSize[1]));
    return box;
}


// The rows the display's filter takes in beyond a tiled box's top and
// bottom edges, in the picture, as the display addresses the part of the
// box at each edge (TiledAddressing.h). The drawing cuts the box at the
// first cel boundary it crosses (cInstance::Draw): the part above starts
// at the box's first row in the cel, the one below at the cel's top and
// runs on past another boundary where the box is taller.
struct RowsBeyond {
    int32_t top = 0;
    int32_t bottom = 0;
};

RowsBeyond RowsBeyondOf(const TiledBox& box, const Zest::TextureData& texture, int32_t pictureHeight)
{
    const int32_t tile = box.cel.height;
    const int32_t first = box.FirstRow();
    const bool cut = first + box.height > tile;
    // The texture rows of the part of the box at an edge, from start to
    // end, and the one beyond the edge row, a step before or after it.
    const auto beyond = [&](int32_t start, int32_t end, int32_t edge, int32_t step) {
        const float extent = static_cast<float>(pictureHeight);
        const bool leaves = Zest::OutsidePicture(static_cast<float>(start), extent) ||
                            Zest::OutsidePicture(static_cast<float>(end), extent);
        return Zest::TexelBeyond(edge, step, pictureHeight,
                                 Zest::TiledAddressing(leaves, Zest::FillsOnePiece(texture)));
    };
    const int32_t topStart = box.cel.top + first;
    const int32_t topEnd = box.cel.top + (cut ? tile : first + box.height);
    const int32_t bottomStart = box.cel.top + (cut ? 0 : first);
    const int32_t bottomEnd = box.cel.top + (cut ? first + box.height - tile : first + box.height);
    RowsBeyond rows;
    rows.top = beyond(topStart, topEnd, topStart, -1);
    rows.bottom = beyond(bottomStart, bottomEnd, bottomEnd - 1, 1);
    return rows;
}

// Whether another box of the layer meets the box's top edge (above it) or
// its bottom edge (below it) at the column x of the level.
bool MetAt(const TiledBox& box, const std::vector<TiledBox>& boxes, bool bottom, int32_t x)
{
    for (const TiledBox& other : boxes) {
        if (&other == &box || other.layer != box.layer || x < other.left || x >= other.left + other.width)
            continue;
        if (bottom ? other.top == box.top + box.height : other.top + other.height == box.top)
            return true;
    }
    return false;
}

// The pixel of the picture's row under the column x of the level.
uint32_t PictureAt(const TiledBox& box, int32_t x, int32_t row)
{
    const int32_t column = (x % box.cel.width + box.cel.width) % box.cel.width;
    return box.cel.bits[static_cast<size_t>(row) * static_cast<size_t>(box.cel.stride) + static_cast<size_t>(column)];
}

// One edge, top or bottom, of a tiled box of a level: the row the filter
// takes in beyond it (RowsBeyondOf) and the box's own row at the edge.
struct TiledEdge {
    const TiledBox& box;
    bool bottom;
    int32_t beyond;
    int32_t edge;
};

// Calls visit(boxes, edge) with both edges of every tiled box of a level
// that shows anything, boxes being every tiled box of the level; the
// display gives each picture's texture.
template <class Visit>
void ForEachTiledEdge(Zest::D3DInterface& display,
                      const std::vector<std::pair<const cInstance*, Zest::MemoryImage*>>& tiled, Visit visit)
{
    std::vector<TiledBox> boxes;
    for (const auto& [object, picture] : tiled) {
        // The texture first: made, it may let go of the picture's pixels,
        // which the box reads (GetBits brings them back).
        ASSERT_TRUE(display.GetTextureData(picture) && picture->mD3DData != nullptr) << object->mProto->mImageName;
        boxes.push_back(TiledBoxOf(*object, *picture));
        ASSERT_NE(boxes.back().cel.bits, nullptr) << object->mProto->mImageName;
    }
    for (size_t k = 0; k < boxes.size(); ++k) {
        const TiledBox& box = boxes[k];
        if (box.cel.height <= 0 || box.width <= 0 || box.height <= 0)
            continue;
        const RowsBeyond beyond = RowsBeyondOf(box, *tiled[k].second->mD3DData, tiled[k].second->GetHeight());
        visit(boxes, TiledEdge{box, false, beyond.top, box.cel.top + box.FirstRow()});
        visit(boxes, TiledEdge{box, true, beyond.bottom,
                               box.cel.top + (box.FirstRow() + box.height - 1) % box.cel.height});
    }
}

// A tiled picture of a level repeats from the level's origin, drawn
// filtered: at the box's top edge the row beyond the first it shows there
// blends in, at its bottom edge the row beyond its last (RowsBeyondOf). A
// box no taller than its tile shows those rows nowhere next to them (under
// a ground's grass lies its earth, under a platform's planks its posts):
// where nothing of its layer meets the edge, they stay clear, or the one
// shows as a line along the other, unless the display clamps the picture
// there, the row beyond being the edge row itself. Where a picture meets
// the edge the next test holds it.
TEST_F(SampleTreeLintTest, EveryTiledPictureOfALevelShowsNoOtherRowAtItsEdges)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Lint"));
    Zest::D3DInterface* display = mApp->mDDInterface->GetD3DInterface();
    ASSERT_NE(display, nullptr) << "the levels' pictures are drawn in 3-D mode only";
    int edges = 0;
    ForEachLevelsTiledPictures([&](const sampletreeapp::NumberedLevel& numbered,
                                   const std::vector<std::pair<const cInstance*, Zest::MemoryImage*>>& tiled) {
        ForEachTiledEdge(*display, tiled, [&](const std::vector<TiledBox>& boxes, const TiledEdge& at) {
            const TiledBox& box = at.box;
            if (box.height > box.cel.height || at.beyond == at.edge)
                return;
            ++edges;
            int ink = 0;
            for (int32_t x = box.left; x < box.left + box.width; ++x)
                ink += !MetAt(box, boxes, at.bottom, x) && (PictureAt(box, x, at.beyond) >> 24) != 0;
            EXPECT_EQ(ink, 0) << numbered.path << ": " << box.Text() << " shows its row " << at.beyond << " at its "
                              << (at.bottom ? "bottom" : "top") << " edge, where nothing meets it, over " << ink
                              << " pixels";
        });
    });
    EXPECT_GT(edges, 0) << "no tiled picture of a level takes in a row beyond an edge";
}

// Where a picture of a level meets another of its layer, above or below it
// (a ground's top over its fill, the fill of a block standing on the ground
// over the ground's own), the filter, whenever the camera stands between
// pixels, blends into the box's edge row the row beyond it (RowsBeyondOf).
// That row lets nothing more through than the edge row does, or what lies
// behind both shows between them: the top tile's last row, left clear,
// showed the sky as a light line through the earth of every level while
// the camera moved.
TEST_F(SampleTreeLintTest, EveryTiledPictureOfALevelLetsNothingThroughWhereAnotherMeetsIt)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Lint"));
    Zest::D3DInterface* display = mApp->mDDInterface->GetD3DInterface();
    ASSERT_NE(display, nullptr) << "the levels' pictures are drawn in 3-D mode only";
    int meetings = 0;
    ForEachLevelsTiledPictures([&](const sampletreeapp::NumberedLevel& numbered,
                                   const std::vector<std::pair<const cInstance*, Zest::MemoryImage*>>& tiled) {
        ForEachTiledEdge(*display, tiled, [&](const std::vector<TiledBox>& boxes, const TiledEdge& at) {
            const TiledBox& box = at.box;
            int met = 0;
            int through = 0;
            for (int32_t x = box.left; x < box.left + box.width; ++x) {
                if (!MetAt(box, boxes, at.bottom, x))
                    continue;
                ++met;
                through += (PictureAt(box, x, at.beyond) >> 24) < (PictureAt(box, x, at.edge) >> 24);
            }
            meetings += met > 0;
            EXPECT_EQ(through, 0) << numbered.path << ": " << box.Text() << " meets another picture at its "
                                  << (at.bottom ? "bottom" : "top") << " edge over " << met << " pixels, and its row "
                                  << at.beyond << " beyond the edge lets more through than its row " << at.edge
                                  << " over " << through;
        });
    });
    EXPECT_GT(meetings, 0) << "no tiled picture of a level meets another above or below it";
}

// Every picture a level repeats, a tiled box (the ground's tops and fills,
// the platforms, the water, the pools' faces: the sky and the other
// pictures are stretched, and layers do not wrap), shows no seam where it
// meets its own repetition inside its box, where the box runs past the
// tile. The display repeats the picture only the way the box runs past it
// (wrapping round, and its filter takes in the row or column beyond each
// edge of the part it repeats) and clamps it the other way, so a box that
// stays inside its tile one way meets no repetition at its edges there (a
// ground's top, whose last row, under its earth, would otherwise have
// shown as a line along the grass).
TEST_F(SampleTreeLintTest, EveryRepeatedPictureOfALevelMeetsItsRepetitionWithoutASeam)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Lint"));
    std::set<std::string> reported;
    int meetings = 0;
    ForEachTiledPicture([&](const sampletreeapp::NumberedLevel& numbered, const cInstance& object,
                            Zest::MemoryImage& picture) {
        const TiledBox box = TiledBoxOf(object, picture);
        const RepeatedCel& cel = box.cel;
        if (cel.width < 2 || cel.height < 2)
            return;
        const bool runsAcross = box.FirstColumn() + box.width > cel.width;
        const bool runsDown = box.FirstRow() + box.height > cel.height;
        if (box.width <= 0 || box.height <= 0 || !(runsAcross || runsDown))
            return;
        for (const bool across : {false, true}) {
            const int32_t first = across ? box.FirstColumn() : box.FirstRow();
            const int32_t span = across ? box.width : box.height;
            const int32_t count = across ? cel.width : cel.height;
            if (first + span <= count)
                continue;
            ++meetings;
            const std::vector<int32_t> along = box.ShownAlong(across);
            const float seam = cel.Step(across, count - 1, 0, along);
            const float typical = TypicalStep(cel, across, along);
            const std::string what = numbered.path + ": " + box.image + (across ? ", across" : ", down");
            if (!IsSeam(seam, typical) || !reported.insert(what).second)
                continue;
            ADD_FAILURE() << what << ": repeated over " << box.left << ", " << box.top << ", " << box.width << " x "
                          << box.height << ", its last "
                          << (across ? "column meets its first" : "row meets its first") << " with a step of "
                          << seam << " where its own steps are typically " << typical;
        }
    });
    EXPECT_GT(meetings, 0) << "no picture of a level meets its repetition";
}

// Where a level goes on from one picture to another in one layer over the
// same stretch, the two are one surface drawn in two tiles: a ground's top
// tile over its fill, and the same again in the strips of a pool's walls
// drawn over the bubbles. The picture above (or on the left) meets the one
// below (on the right) without a seam, held to the rule a picture's meeting
// with its own repetition is held to: the step from the last row the upper
// box shows to the first row the lower one shows (from the last column to
// the first), measured along the stretch, against the larger typical step
// of the two pictures (a seam less sharp than a step of either picture's
// own is no line). It was made for the top tiles' earth, which darkened to
// its last row over a fill that started light again, a line through the
// ground of every level: a step of 28 (32 in the sand over the rock) where
// the two pictures stepped by 1.1 (2). Boxes of different layers are different things laid over each other (the
// water over a pool's floor), whose edge is meant to show.
TEST_F(SampleTreeLintTest, EveryPictureOfALevelMeetsThePictureGoingOnFromItWithoutASeam)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Lint"));
    std::set<std::string> reported;
    int meetings = 0;
    std::string levelPath;
    std::vector<TiledBox> boxes;  // the level's so far, while it is up
    ForEachTiledPicture([&](const sampletreeapp::NumberedLevel& numbered, const cInstance& object,
                            Zest::MemoryImage& picture) {
        if (numbered.path != levelPath) {
            levelPath = numbered.path;
            boxes.clear();
        }
        const TiledBox box = TiledBoxOf(object, picture);
        if (box.cel.width < 2 || box.cel.height < 2 || box.width <= 0 || box.height <= 0)
            return;
        for (const TiledBox& other : boxes) {
            for (const bool across : {false, true}) {
                for (const bool otherFirst : {false, true}) {
                    const TiledBox& a = otherFirst ? other : box;  // above, or on the left
                    const TiledBox& b = otherFirst ? box : other;
                    const bool meets =
                        a.layer == b.layer &&
                        (across ? a.left + a.width == b.left && a.top == b.top && a.height == b.height
                                : a.top + a.height == b.top && a.left == b.left && a.width == b.width);
                    if (!meets)
                        continue;
                    ++meetings;
                    const int32_t from = across ? a.top : a.left;
                    const int32_t span = across ? a.height : a.width;
                    float sum = 0.0f;
                    for (int32_t k = from; k < from + span; ++k) {
                        sum += across ? ShownDifference(a.ShownAt(b.left - 1, k), b.ShownAt(b.left, k))
                                      : ShownDifference(a.ShownAt(k, b.top - 1), b.ShownAt(k, b.top));
                    }
                    const float step = sum / static_cast<float>(span);
                    const float typical = std::max(TypicalStep(a.cel, across, a.ShownAlong(across)),
                                                   TypicalStep(b.cel, across, b.ShownAlong(across)));
                    const std::string what = numbered.path + ": " + a.image + (across ? " beside " : " over ") +
                                             b.image;
                    if (!IsSeam(step, typical) || !reported.insert(what).second)
                        continue;
                    ADD_FAILURE() << what << ": " << a.Text() << (across ? " meets on its right " : " meets under it ")
                                  << b.Text() << " with a step of " << step << " where their own steps are typically "
                                  << typical << " at most";
                }
            }
        }
        boxes.push_back(box);
    });
    EXPECT_GT(meetings, 0) << "no picture of a level goes on into another";
}

// Every level, from its start, played as a new player plays it: standing
// where it starts for a while (the first look at the level), then running
// right (into a ditch, against a wall, wherever the running ends), with and
// without jumping, and jumping right and back again (a leap out of a pool
// towards its start). Whenever a hint's plate is on the screen, it leaves
// free the cat, on the ground and in the air, everything to collect on the
// screen, and, while the cat is on the ground, every tutorial character: a
// plate over the cat or the character hides what it explains, one over a
// coin what the player came for, and the player stays near a hint a while.
TEST_F(SampleTreeLintTest, TheTutorialPlateLeavesTheCatAndWhatItCollectsFree)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Lint"));
    std::vector<plat::DirEntry> maps;
    ASSERT_TRUE(plat::FindFiles("DATA\\MAPS\\*.map", maps)) << "DATA\\MAPS";
    int shown = 0;
    int levels = 0;
    constexpr int kStandingUpdates = 120;
    constexpr int kTurnAfter = 400;
    for (const plat::DirEntry& map : maps) {
        int world = 0;
        int level = 0;
        if (std::sscanf(Lower(map.name).c_str(), "map%d-%d.map", &world, &level) != 2)
            continue;
        ++levels;
        const std::string path = "DATA\\MAPS\\" + map.name;
        // Running right; running right and jumping; and jumping right, then
        // back left to where it started (out of a ditch or a pool the way
        // it came, past the hints again).
        for (const int play : {0, 1, 2}) {
            const int jumpEvery = play == 0 ? 0 : 70;
            SCOPED_TRACE(path + (play == 0 ? ", running" : play == 1 ? ", jumping" : ", jumping there and back"));
            std::unique_ptr<Zest::cGame> game = LevelScreen(mApp, path, world, level);
            ASSERT_NE(game, nullptr) << path;
            ASSERT_NE(game->mLevel->FindHero(), nullptr) << path;
            const bool hasHints = !game->mTutorial.hints.empty();
            if (hasHints) {
                ASSERT_NE(game->mTutorial.plate, nullptr) << "DATA\\TUTORIAL\\tutorial.ini";
            }
            int faults = 0;
            for (int update = 1; update <= kStandingUpdates + 800 && faults < 3; ++update) {
                const int moving = update - kStandingUpdates;
                if (moving == 1)
                    game->KeyDown(plat::VK_RIGHT_);
                if (play == 2 && moving == kTurnAfter) {
                    game->KeyUp(plat::VK_RIGHT_);
                    game->KeyDown(plat::VK_LEFT_);
                }
                if (moving > 0 && jumpEvery != 0 && moving % jumpEvery == 0)
                    game->KeyDown(' ');
                if (moving > 0 && jumpEvery != 0 && moving % jumpEvery == 20)
                    game->KeyUp(' ');
                game->Update();
                if (game->mTutorial.current == nullptr || game->mTutorial.fade == 0)
                    continue;
                ASSERT_TRUE(hasHints) << path << ": a plate without a hint after " << update << " updates";
                ++shown;
                for (const platecover::Covered& covered : platecover::PlateCovers(*game)) {
                    ADD_FAILURE() << path << " after " << update << " updates"
                                  << (moving <= 0 ? " (standing at the start)" : "") << ": the plate of "
                                  << game->mTutorial.current->name << " at "
                                  << testsupport::RecordingImage::R(platecover::ShownPlate(*game)) << " covers "
                                  << covered.what << " at " << testsupport::RecordingImage::R(covered.box);
                    ++faults;
                }
            }
            game.reset();
            gCurrentGame = nullptr;
        }
        ExpectNoBoxes(path);
    }
    EXPECT_GE(levels, 7) << "the sample tree's levels";
    EXPECT_GT(shown, 0) << "no tutorial plate came on the screen";
}

// The rows of a text's ink, drawn in a font as the HUD draws it (from the
// left, its baseline at y): first and last row, or -1, -1 without ink.
std::pair<int, int> InkRows(std::unique_ptr<gameapptest::TestGameApp>& app, Zest::Font* font, const std::string& text, int x, int y)
{
    Zest::MemoryImage image(app.get());
    image.Create(800, 600);
    Zest::Graphics g(&image);
    g.SetFont(font);
    g.SetColor(Zest::Color(255, 255, 255));
    g.DrawColoredString(text, x, y, -1, -1, true, 0, -1, -1);
    const uint32_t* bits = image.GetBits();
    int first = -1;
    int last = -1;
    for (int row = 0; row < 600; ++row) {
        for (int column = 0; column < 800; ++column) {
            if ((bits[row * 800 + column] >> 24) != 0) {
                if (first < 0)
                    first = row;
                last = row;
                break;
            }
        }
    }
    return {first, last};
}

// The HUD's lives ("x 3") and score ("0000000") stand beside their icons:
// each text's ink lies within its icon's rows, and so inside the screen.
TEST_F(SampleTreeLintTest, TheHudTextsStandBesideTheirIcons)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Lint"));
    std::unique_ptr<Zest::cGame> game = LevelScreen(mApp, "DATA\\MAPS\\map1-1.map", 1, 1);
    ASSERT_NE(game, nullptr);
    struct Line {
        const char* name;
        const Zest::HudIconText& hud;
        const char* text;
    };
    for (const Line& line : {Line{"life", game->mHud.life, "x 3"}, Line{"scores", game->mHud.scores, "0000000"}}) {
        SCOPED_TRACE(line.name);
        ASSERT_NE(line.hud.icon, nullptr) << "DATA\\game_menu.ini [" << line.name << "] icon_image";
        ASSERT_NE(line.hud.font, nullptr) << "DATA\\game_menu.ini [" << line.name << "] text_font";
        const auto [top, bottom] = InkRows(mApp, line.hud.font, line.text, line.hud.textX, line.hud.textY);
        ASSERT_GE(top, 0) << line.text << " draws nothing";
        const int iconTop = line.hud.iconY;
        const int iconBottom = line.hud.iconY + line.hud.icon->GetHeight() - 1;
        EXPECT_TRUE(top >= iconTop && bottom <= iconBottom)
            << "DATA\\game_menu.ini [" << line.name << "]: the text \"" << line.text << "\" has its ink in rows "
            << top << " to " << bottom << ", its icon stands in rows " << iconTop << " to " << iconBottom;
    }
    game.reset();
    gCurrentGame = nullptr;
}

// The plate a level shows its hints on holds each hint whole: the plate
// lies inside the picture, the hint's picture and the text box inside the
// plate, and every hint's text, wrapped to the box's width, fits its
// height.
TEST_F(SampleTreeLintTest, EveryHintFitsTheTutorialPlateOfALevel)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    TutorialPlate plate;
    LoadTutorialPlate(plate, "main");
    ASSERT_NE(plate.plate, nullptr) << "DATA\\TUTORIAL\\tutorial.ini [main] plate_image";
    ASSERT_NE(plate.font, nullptr) << "DATA\\TUTORIAL\\tutorial.ini [main] font";
    auto inside = [](const Zest::Rect& inner, const Zest::Rect& outer) {
        return inner.mX >= outer.mX && inner.mY >= outer.mY && inner.mX + inner.mWidth <= outer.mX + outer.mWidth &&
               inner.mY + inner.mHeight <= outer.mY + outer.mHeight;
    };
    const Zest::Rect box(plate.plateX, plate.plateY, plate.plate->GetWidth(), plate.plate->GetHeight());
    EXPECT_TRUE(inside(box, Zest::Rect(0, 0, 800, 600))) << "the plate at " << testsupport::RecordingImage::R(box);
    const Zest::Rect textBox(plate.textX, plate.textY, plate.textWidth, plate.textHeight);
    EXPECT_TRUE(inside(textBox, box)) << "the text box at " << testsupport::RecordingImage::R(textBox)
                                      << " on the plate at " << testsupport::RecordingImage::R(box);
    std::vector<plat::DirEntry> pictures;
    ASSERT_TRUE(plat::FindFiles("DATA\\TUTORIAL\\*.jpg", pictures)) << "DATA\\TUTORIAL";
    Zest::MemoryImage image(mApp.get());
    image.Create(8, 8);
    Zest::Graphics g(&image);
    g.SetFont(plate.font);
    int hints = 0;
    for (const plat::DirEntry& file : pictures) {
        const std::string name = Lower(file.name.substr(0, file.name.size() - 4));
        AddTutorialHint(plate, name);
        const TutorialHint* hint = FindTutorialHint(plate, name);
        ASSERT_NE(hint, nullptr) << name;
        ASSERT_FALSE(hint->text.empty()) << name << " has no text";
        ASSERT_NE(hint->picture, nullptr) << name << " has no picture";
        ++hints;
        const Zest::Rect picture(plate.plateX + plate.pictureX - hint->picture->GetWidth() / 2,
                                 plate.plateY + plate.pictureY - hint->picture->GetHeight() / 2,
                                 hint->picture->GetWidth(), hint->picture->GetHeight());
        EXPECT_TRUE(inside(picture, box)) << name << ": the picture at " << testsupport::RecordingImage::R(picture)
                                          << " on the plate at " << testsupport::RecordingImage::R(box);
        const int32_t height = g.MeasureWrappedString(hint->text, plate.textWidth, -1);
        EXPECT_LE(height, plate.textHeight) << name << ": \"" << hint->text << "\" wrapped to " << plate.textWidth
                                            << " is " << height << " high";
    }
    EXPECT_GT(hints, 0) << "no hint pictures in DATA\\TUTORIAL";
    ClearTutorialPlate(plate);
}

// The first and last row in which a drawing leaves other pixels than the
// base drawing does, each on a transparent picture of the window's size;
// -1, -1 where they differ nowhere.
std::pair<int, int> ChangedRows(std::unique_ptr<gameapptest::TestGameApp>& app,
                                const std::function<void(Zest::Graphics&)>& base,
                                const std::function<void(Zest::Graphics&)>& draw)
{
    constexpr int kWidth = 800;
    constexpr int kHeight = 600;
    Zest::MemoryImage image(app.get());
    image.Create(kWidth, kHeight);
    {
        Zest::Graphics g(&image);
        base(g);
    }
    const std::vector<uint32_t> before(image.GetBits(), image.GetBits() + kWidth * kHeight);
    std::fill(image.GetBits(), image.GetBits() + kWidth * kHeight, 0u);
    image.OnBitsChanged();
    {
        Zest::Graphics g(&image);
        draw(g);
    }
    const uint32_t* bits = image.GetBits();
    int first = -1;
    int last = -1;
    for (int row = 0; row < kHeight; ++row) {
        for (int column = 0; column < kWidth; ++column) {
            if (bits[row * kWidth + column] != before[static_cast<size_t>(row * kWidth + column)]) {
                if (first < 0)
                    first = row;
                last = row;
                break;
            }
        }
    }
    return {first, last};
}

// The controls dialog as a player opens it: the name of each action stands
// on the line of the key's name in the button beside it. The name drawn by
// its label and the same words drawn by the button take the same rows,
// within a pixel.
TEST_F(SampleTreeLintTest, TheControlsDialogsLabelsStandOnTheLineOfTheirKeyButtons)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Lint"));
    // Opened as the options dialog opens it, and faded in.
    auto* dialog = new Zest::CDialogControls();
    dialog->Show();
    for (int update = 0; update < 100 && dialog->mFade.direction != 0; ++update)
        dialog->Update();
    ASSERT_EQ(dialog->mFade.direction, 0) << "the dialog never ends its fade";
    auto nothing = [](Zest::Graphics&) {};
    for (sObjButton* button : dialog->mKeyButtons) {
        ASSERT_NE(button, nullptr) << "data\\resources.lyt: a key button of dlgControls";
        // Its label: the nearest text on its left that shares its rows.
        sText* label = nullptr;
        for (sObject* object : dialog->mObjects) {
            auto* text = dynamic_cast<sText*>(object);
            if (text == nullptr || text->mX + text->mWidth > button->mX || text->mY >= button->mY + button->mHeight ||
                button->mY >= text->mY + text->mHeight) {
                continue;
            }
            if (label == nullptr || text->mX > label->mX)
                label = text;
        }
        ASSERT_NE(label, nullptr) << "dlgControls: no label beside " << button->mName;
        ASSERT_FALSE(label->mText.empty()) << label->mName;
        SCOPED_TRACE(label->mName + " \"" + label->mText + "\" beside " + button->mName);
        const auto [labelTop, labelBottom] = ChangedRows(mApp, nothing, [&](Zest::Graphics& g) { label->Draw(&g); });
        ASSERT_GE(labelTop, 0) << "the label draws nothing";
        const std::string keyName = button->mLabel;
        auto drawButton = [&](const std::string& words) {
            return [&, words](Zest::Graphics& g) {
                button->mLabel = words;
                button->Draw(&g);
            };
        };
        const auto [buttonTop, buttonBottom] = ChangedRows(mApp, drawButton(""), drawButton(label->mText));
        button->mLabel = keyName;
        ASSERT_GE(buttonTop, 0) << "the button draws no text";
        EXPECT_LE(std::abs(labelTop - buttonTop), 1)
            << "the label's words in rows " << labelTop << " to " << labelBottom << ", the button's in rows "
            << buttonTop << " to " << buttonBottom;
        EXPECT_LE(std::abs(labelBottom - buttonBottom), 1)
            << "the label's words in rows " << labelTop << " to " << labelBottom << ", the button's in rows "
            << buttonTop << " to " << buttonBottom;
    }
    mApp->CloseDialog(Zest::DIALOG_CONTROLS);
    mApp->ProcessDeferredDeletes();
    ExpectNoBoxes("dlgControls");
}

} // namespace
