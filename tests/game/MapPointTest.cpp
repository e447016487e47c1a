// The world map's points: a map level written in code (a folder sorted by
// key holding points over two worlds, one of them a priced bonus point),
// the properties read, the shared preset, the animations and the drawing
// by state through a recording target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/map/MapPoint.h"
#include "game/map/MapTypes.h"
#include "game/screens/Profiles.h"
#include "media/fonts/Font.h"
#include "tests/actors/TestLevel.h"
#include "tests/world/QuadRecorder.h"
#include "tools/ImageFixtures.h"
#include "tools/IniWriter.h"
#include "tools/LevelWriter.h"
#include "world/CameraGlobals.h"
#include "world/objects/Folder.h"
#include "world/IniReader.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFactory.h"
#include "world/objects/ObjectFlags.h"
#include "world/ResourceIds.h"

namespace {

using worldtest::LevelFrame;
using worldtest::QuadCall;

// Every character 6 pixels wide; each drawn string is written down with
// its point.
class CounterFont : public Zest::Font {
public:
    CounterFont()
    {
        mAscent = 8;
        mHeight = 10;
    }
    int32_t CharWidth(char) override { return 6; }
    int32_t StringWidth(const std::string& text) override { return 6 * static_cast<int32_t>(text.size()); }
    void DrawString(Zest::Graphics*, int32_t x, int32_t y, const std::string& text, const Zest::Color& color,
                    const Zest::Rect&) override
    {
        mDrawn.push_back(text + "@" + std::to_string(x) + "," + std::to_string(y) +
                         (color.mRed == 255 && color.mGreen == 255 && color.mBlue == 255 && color.mAlpha == 255
                              ? ""
                              : " not white"));
    }
    Zest::Font* Duplicate() override { return new CounterFont(*this); }

    std::vector<std::string> mDrawn;
};

// One animation of the test's map_point.ini: an image of cels stacked in
// rows, its hot spot and its box.
struct AnimationData {
    const char* section;
    uint16_t celWidth;
    uint16_t celHeight;
    int32_t frames;
    int32_t sprite[2];
    int32_t box[4];
    int32_t reverse = 0;
};

// Badges 40 x 30 ("enable"), 44 x 34 and so on so each is told apart by
// its size; stars 10 and 14 pixels with advances 12 and 16; the flag 20 x 15
// in four frames over a 4 x 40 pole.
const AnimationData kAnimations[] = {
    {"enable", 40, 30, 2, {-20, -30}, {0, 0, 0, 0}},
    {"star_enable", 44, 34, 3, {-22, -34}, {0, 0, 0, 0}},
    {"disable", 36, 26, 2, {-18, -26}, {0, 0, 0, 0}, 1},
    {"star_disable", 48, 38, 1, {-24, -38}, {0, 0, 0, 0}},
    {"empty_star", 10, 10, 1, {-5, -5}, {0, 0, 12, 11}},  // odd: the half is whole
    {"full_star", 14, 14, 1, {-7, -7}, {0, 0, 16, 14}},
    {"flag_stock", 4, 40, 1, {-2, -60}, {0, 0, 0, 0}},
    {"flag", 20, 15, 4, {2, -60}, {0, 0, 0, 0}},
};

// A point of the map file.
struct PointData {
    uint8_t world;
    uint8_t level;
    uint8_t price = 0;
    uint8_t bonus = 0;
    std::string tutorial;
    float x = 0;
    float y = 0;
};

// Smallest rectangle of a recorded quad: left, top, right, bottom.
std::vector<float> QuadRect(const QuadCall& quad)
{
    float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
    for (const Zest::ColoredTriVertex& v : quad.vertices) {
        l = std::min(l, v.mX);
        t = std::min(t, v.mY);
        r = std::max(r, v.mX);
        b = std::max(b, v.mY);
    }
    return {l, t, r, b};
}

class MapPointTest : public actortest::LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        RegisterMapTypes();
        FONT_TUTORIAL = &mFont;
        WriteAnimations();
    }
    void TearDown() override
    {
        FONT_TUTORIAL = nullptr;
        LevelTest::TearDown();
    }

    static void WriteAnimations(uint16_t enableFrames = 2)
    {
        fixtures::IniWriter ini;
        for (const AnimationData& data : kAnimations) {
            const std::string image = std::string("data\\objects\\map_point\\") + data.section + ".tga";
            const int32_t frames = std::string(data.section) == "enable" ? enableFrames : data.frames;
            fixtures::TgaLayout tga;
            tga.width = data.celWidth;
            tga.height = static_cast<uint16_t>(data.celHeight * frames);
            tga.pixels.assign(static_cast<size_t>(tga.width) * tga.height * 3, 200);
            ASSERT_TRUE(fixtures::WriteGameFile(image, fixtures::MakeTga(tga)));
            ini.Section(data.section)
                .Key("name", image)
                .Key("frames", frames)
                .Key("time", frames * 10)
                .Key("sprx", data.sprite[0])
                .Key("spry", data.sprite[1])
                .Key("bbx", data.box[0])
                .Key("bby", data.box[1])
                .Key("bbxs", data.box[2])
                .Key("bbys", data.box[3])
                .Key("reverse", data.reverse);
        }
        ASSERT_TRUE(ini.Write(kMapPointIniPath));
        IniFreeCache();
    }

    // The map file: a folder that sorts by key (object 1) holding the
    // points in the given order, all in the layer "player".
    static leveltools::LevelFile MapFile(const std::vector<PointData>& points)
    {
        leveltools::LevelFile file;
        file.width = 3000;
        file.height = 1000;
        leveltools::TemplateChunk folder;
        folder.type = kFolderType;
        file.templates.push_back(folder);
        leveltools::TemplateChunk point;
        point.type = cMapPoint::kTypeId;
        point.properties.Byte(3, 1);  // updated
        file.templates.push_back(point);
        leveltools::LayerChunk layer;
        layer.name = "player";
        leveltools::ObjectChunk folderObject;
        folderObject.templateIndex = 0;
        folderObject.properties.Byte(48, kSortKey);
        file.objects.push_back(folderObject);
        layer.members.push_back(1);
        for (const PointData& data : points) {
            leveltools::ObjectChunk object;
            object.templateIndex = 1;
            object.parentIndex = 1;
            object.properties.Float(39, data.x).Float(40, data.y);
            object.properties.Byte(kMapPointPropWorld, data.world)
                .Byte(kMapPointPropLevel, data.level)
                .Byte(kMapPointPropPrice, data.price)
                .String(kMapPointPropTutorial, data.tutorial)
                .Byte(kMapPointPropBonus, data.bonus);
            file.objects.push_back(object);
            layer.members.push_back(static_cast<uint16_t>(file.objects.size()));
        }
        file.layers.push_back(layer);
        return file;
    }

    // Two worlds written out of order: world 0 levels 0 to 2 (level 2 a
    // bonus level costing 3 stars) and world 1 levels 0 and 1.
    static std::vector<PointData> TwoWorlds()
    {
        return {
            {1, 1, 0, 0, "tut_jump", 900, 300},  {0, 2, 3, 1, "", 500, 250},
            {0, 0, 0, 0, "tut_walk", 100, 300},  {1, 0, 0, 0, "", 700, 200},
            {0, 1, 0, 0, "", 300, 280},
        };
    }

    void LoadMap(const std::vector<PointData>& points, cContext* context = nullptr)
    {
        if (context == nullptr)
            context = mContext.get();
        ASSERT_TRUE(leveltools::WriteLevel("map.map", MapFile(points)));
        context->CreateLevel();
        ASSERT_TRUE(context->LoadLevel("map.map")) << context->mLevel->mLoadError;
        mLevel = mContext->mLevel;
    }

    // The points in the folder's order.
    std::vector<cMapPoint*> Points() const
    {
        std::vector<cMapPoint*> points;
        for (uint32_t k = 0; k < mLevel->mObjects.count; ++k) {
            cFolder* folder = mLevel->mObjects.items[k]->AsFolder();
            if (folder == nullptr)
                continue;
            for (uint32_t c = 0; c < folder->mChildren.count; ++c)
                points.push_back(dynamic_cast<cMapPoint*>(folder->mChildren.items[c]));
        }
        return points;
    }

    cMapPoint* PointAt(uint8_t world, uint8_t level) const
    {
        for (cMapPoint* point : Points()) {
            if (point != nullptr && point->mWorld == world && point->mLevelIndex == level)
                return point;
        }
        return nullptr;
    }

    const cAnimation* Animation(const cMapPoint& point, int32_t which) const
    {
        return &point.mPreset->mAnimations[which];
    }

    // The camera of a drawn frame: centre (100, 50) on an 800 x 600 screen
    // with no draw offset, so a world point (x, y) of a layer without
    // parallax lands at (x + 300, y + 250).
    static void SetFrameCamera()
    {
        gCameraCentre[0] = 100.0f;
        gCameraCentre[1] = 50.0f;
        gScreenSize[0] = 800;
        gScreenSize[1] = 600;
        gScreenHalfSize[0] = 400.0f;
        gScreenHalfSize[1] = 300.0f;
        gDrawOffset[0] = 0.0f;
        gDrawOffset[1] = 0.0f;
    }

    CounterFont mFont;
};

TEST_F(MapPointTest, PropertiesAreReadAndTheFolderHoldsThePointsInTheOrderOfPlay)
{
    std::vector<PointData> points = TwoWorlds();
    points[3].tutorial = std::string(200, 'x');  // longer than the field holds
    LoadMap(points);
    const std::vector<cMapPoint*> sorted = Points();
    ASSERT_EQ(sorted.size(), 5u);
    const int32_t keys[5] = {0, 1, 2, 100, 101};
    for (size_t k = 0; k < sorted.size(); ++k) {
        ASSERT_NE(sorted[k], nullptr);
        EXPECT_EQ(sorted[k]->GetSortKey(), keys[k]);
    }

    cMapPoint* bonus = sorted[2];
    EXPECT_EQ(bonus->mWorld, 0);
    EXPECT_EQ(bonus->mLevelIndex, 2);
    EXPECT_EQ(bonus->mPrice, 3);
    EXPECT_EQ(bonus->mIsBonus, 1);
    EXPECT_STREQ(bonus->mTutorialName, "");
    EXPECT_EQ(bonus->mPosition[0], 500.0f);
    EXPECT_STREQ(sorted[0]->mTutorialName, "tut_walk");
    EXPECT_STREQ(sorted[4]->mTutorialName, "tut_jump");
    EXPECT_EQ(std::string(sorted[3]->mTutorialName), std::string(127, 'x'));
    for (const cMapPoint* point : sorted) {
        // Nothing the map screen decides is set by the file.
        EXPECT_EQ(point->mIsCurrent + point->mIsPressed + point->mIsHovered + point->mIsLocked + point->mIsBought +
                      point->mStarCount,
                  0);
        EXPECT_TRUE(point->HasLevelEntry());
    }

    // A priced point starts with the star badge, a free one with the plain
    // one; the box is the badge frame's drawing rectangle.
    EXPECT_EQ(bonus->mBadgePlayer.mAnimation, Animation(*bonus, kMapPointStarEnable));
    EXPECT_EQ(bonus->mBoxOffset[0], -22.0f);
    EXPECT_EQ(bonus->mBoxOffset[1], -34.0f);
    EXPECT_EQ(bonus->mSize[0], 44.0f);
    EXPECT_EQ(bonus->mSize[1], 34.0f);
    const cMapPoint* free = sorted[0];
    EXPECT_EQ(free->mBadgePlayer.mAnimation, Animation(*free, kMapPointEnable));
    EXPECT_EQ(free->mSize[0], 40.0f);
    EXPECT_EQ(free->mSize[1], 30.0f);
    // The flag's geometry is kept apart.
    EXPECT_EQ(free->mFlagPlayer.mAnimation, Animation(*free, kMapPointFlag));
    EXPECT_EQ(free->mFlagOffset[0], 2.0f);
    EXPECT_EQ(free->mFlagOffset[1], -60.0f);
    EXPECT_EQ(free->mFlagSize[0], 20.0f);
    EXPECT_EQ(free->mFlagSize[1], 15.0f);

    // Written back in both forms.
    for (bool text : {false, true}) {
        cPropertyStream stream;
        EXPECT_TRUE(bonus->TransferProperty(kMapPointPropPrice, false, text, stream, 6));
        EXPECT_TRUE(bonus->TransferProperty(kMapPointPropTutorial, false, text, stream, 9));
    }
}

TEST_F(MapPointTest, ThePresetIsReadOncePerContext)
{
    LoadMap(TwoWorlds());
    const std::vector<cMapPoint*> points = Points();
    cMapPointPreset* preset = points[0]->mPreset;
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->mName, kMapPointPresetName);
    for (const cMapPoint* point : points)
        EXPECT_EQ(point->mPreset, preset);
    EXPECT_EQ(std::count_if(mContext->mPresets.begin(), mContext->mPresets.end(),
                            [](const cPreset* p) { return p->mName == kMapPointPresetName; }),
              1);
    EXPECT_EQ(preset->mAnimations[kMapPointEnable].frames, 2);

    // A point made later in the same context takes the preset in the list,
    // not the file, which now says otherwise.
    WriteAnimations(5);
    cInstance* made = CreateObjectByType(cMapPoint::kTypeId);
    auto* later = dynamic_cast<cMapPoint*>(made);
    ASSERT_NE(later, nullptr);
    PtrArrayPush(mLevel->mObjects, made);
    cProto proto(cMapPoint::kTypeId);
    later->Attach(mLevel, &proto);
    later->Init();
    EXPECT_EQ(later->mPreset, preset);
    EXPECT_EQ(later->mBadgePlayer.mAnimation->frames, 2);
    EXPECT_EQ(GetMapPointPreset(mContext->mPresets), preset);
    EXPECT_EQ(mContext->mPresets.size(), 1u);

    // Another context reads its own.
    actortest::RecordingContext other;
    LoadMap(TwoWorlds(), &other);
    cMapPointPreset* second = GetMapPointPreset(other.mPresets);
    EXPECT_NE(second, preset);
    EXPECT_EQ(second->mAnimations[kMapPointEnable].frames, 5);
}

TEST_F(MapPointTest, TheBadgeAlwaysPlaysAndTheFlagOnlyOnTheCurrentPoint)
{
    LoadMap(TwoWorlds());
    cMapPoint* point = PointAt(1, 0);
    ASSERT_NE(point, nullptr);
    // Both play looped from their first frame; one frame a tick.
    EXPECT_EQ(point->mBadgePlayer.GetFrame(), 0);
    EXPECT_EQ(point->mBadgePlayer.mFlags & (kAnimPlaying | kAnimLoop), kAnimPlaying | kAnimLoop);
    point->Update();
    EXPECT_EQ(point->mBadgePlayer.GetFrame(), 1);
    EXPECT_EQ(point->mFlagPlayer.GetFrame(), 0);
    point->Update();
    EXPECT_EQ(point->mBadgePlayer.GetFrame(), 0);  // two frames, looped
    EXPECT_EQ(point->mBadgePlayer.mLoops, 1);

    point->mIsCurrent = 1;
    for (int32_t expected : {1, 2, 3, 0, 1}) {
        point->Update();
        EXPECT_EQ(point->mFlagPlayer.GetFrame(), expected);
    }
    point->mIsCurrent = 0;
    point->Update();
    point->Update();
    EXPECT_EQ(point->mFlagPlayer.GetFrame(), 1);
}

// SetStarAnimation picks the badge from the lock and the star form (an
// unbought, priced bonus point), restarts it and takes its box.
TEST_F(MapPointTest, SetStarAnimationPicksTheBadge)
{
    struct Case {
        uint8_t bonus, bought, price;
        bool locked;
        int32_t badge;
    };
    const Case cases[] = {
        {0, 0, 0, false, kMapPointEnable},      {0, 0, 0, true, kMapPointDisable},
        {1, 0, 3, false, kMapPointStarEnable},  {1, 0, 3, true, kMapPointStarDisable},
        {1, 1, 3, false, kMapPointEnable},      {1, 1, 3, true, kMapPointDisable},
        {1, 0, 0, false, kMapPointEnable},      {0, 0, 3, true, kMapPointDisable},
    };
    LoadMap(TwoWorlds());
    cMapPoint* point = PointAt(0, 2);
    ASSERT_NE(point, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bonus " << int(c.bonus) << " bought " << int(c.bought) << " price "
                                        << int(c.price) << " locked " << c.locked);
        point->mIsBonus = c.bonus;
        point->mIsBought = c.bought;
        point->mPrice = c.price;
        point->Update();  // somewhere inside its run
        point->SetStarAnimation(c.locked);
        EXPECT_EQ(point->mIsLocked, c.locked ? 1 : 0);
        const cAnimation* badge = Animation(*point, c.badge);
        EXPECT_EQ(point->mBadgePlayer.mAnimation, badge);
        EXPECT_EQ(point->mBadgePlayer.mLoops, 0);
        // "disable" is reversed: it starts at its last frame.
        EXPECT_EQ(point->mBadgePlayer.GetFrame(), badge->reverse != 0 ? badge->frames - 1 : 0);
        EXPECT_EQ(point->mBoxOffset[0], static_cast<float>(badge->frameOffset[0]));
        EXPECT_EQ(point->mBoxOffset[1], static_cast<float>(badge->frameOffset[1]));
        EXPECT_EQ(point->mSize[0], static_cast<float>(badge->image->mWidth));
        EXPECT_EQ(point->mSize[1], static_cast<float>(badge->image->mHeight / badge->frames));
    }
}

// The badge about the point's position at the state's scale: pressed 0.7
// (hovered or not), hovered 1.2, else 1; the flag first, unscaled, only on
// the current point.
TEST_F(MapPointTest, TheBadgeIsDrawnAtItsScaleAfterTheFlag)
{
    struct Case {
        uint8_t pressed, hovered, current;
        float scale;
    };
    const Case cases[] = {
        {0, 0, 0, 1.0f}, {0, 1, 0, 1.2f}, {1, 0, 0, 0.7f}, {1, 1, 0, 0.7f}, {0, 0, 1, 1.0f}, {1, 1, 1, 0.7f},
    };
    LoadMap(TwoWorlds());
    cMapPoint* point = PointAt(1, 0);  // at (700, 200)
    ASSERT_NE(point, nullptr);
    point->SetStarAnimation(true);     // no star line in the way
    SetFrameCamera();
    const cAnimation* badge = Animation(*point, kMapPointDisable);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pressed " << int(c.pressed) << " hovered " << int(c.hovered)
                                        << " current " << int(c.current));
        point->mIsPressed = c.pressed;
        point->mIsHovered = c.hovered;
        point->mIsCurrent = c.current;
        EXPECT_FLOAT_EQ(point->DrawScale(), c.scale);
        LevelFrame frame;
        point->Draw();
        const std::vector<QuadCall>& quads = frame.mTarget.mQuads;
        ASSERT_EQ(quads.size(), c.current != 0 ? 3u : 1u);
        const QuadCall& drawn = quads.back();
        EXPECT_EQ(drawn.image, badge->image);
        const std::vector<float> rect = QuadRect(drawn);
        EXPECT_FLOAT_EQ(rect[0], 1000.0f - 18.0f * c.scale);
        EXPECT_FLOAT_EQ(rect[1], 450.0f - 26.0f * c.scale);
        EXPECT_FLOAT_EQ(rect[2], 1000.0f + (36.0f - 18.0f) * c.scale);
        EXPECT_FLOAT_EQ(rect[3], 450.0f + (26.0f - 26.0f) * c.scale);
        // The hit box scaled the same way.
        float min[2], max[2];
        point->GetScaledBox(c.scale, min, max);
        EXPECT_FLOAT_EQ(min[0], 700.0f - 18.0f * c.scale);
        EXPECT_FLOAT_EQ(max[1], 200.0f);
        if (c.current != 0) {
            // The pole's first cel at its hot spot, then the waving flag.
            const cAnimation* stock = Animation(*point, kMapPointFlagStock);
            EXPECT_EQ(quads[0].image, stock->image);
            EXPECT_EQ(QuadRect(quads[0]), (std::vector<float>{998.0f, 390.0f, 1002.0f, 430.0f}));
            EXPECT_EQ(quads[1].image, Animation(*point, kMapPointFlag)->image);
            EXPECT_EQ(QuadRect(quads[1]), (std::vector<float>{1002.0f, 390.0f, 1022.0f, 405.0f}));
        }
        // A locked point shows no stars, current or not.
        EXPECT_TRUE(frame.mTarget.mImages.empty());
        EXPECT_TRUE(mFont.mDrawn.empty());
    }
}

// The flag's frame follows its player; the template's additive flag and
// the layer's parallax reach every quad, not the star line.
TEST_F(MapPointTest, QuadsAreDrawnAsTheObjectsImage)
{
    LoadMap(TwoWorlds());
    cMapPoint* point = PointAt(0, 0);  // at (100, 300)
    ASSERT_NE(point, nullptr);
    point->SetStarAnimation(false);
    point->mIsCurrent = 1;
    point->Update();
    point->Update();  // flag frame 2 of 4
    point->mProto->mFlags |= kProtoAdditive;
    point->mLayer->mParallax[0] = 0.5f;
    point->mLayer->mParallax[1] = 0.5f;
    SetFrameCamera();
    LevelFrame frame;
    point->Draw();
    ASSERT_EQ(frame.mTarget.mQuads.size(), 3u);
    for (const QuadCall& quad : frame.mTarget.mQuads)
        EXPECT_EQ(quad.mode, Zest::DRAWMODE_ADDITIVE);
    // x: 100 - 0.5 * 100 + 400 = 450; y: 300 - 0.5 * 50 + 300 = 575.
    EXPECT_EQ(QuadRect(frame.mTarget.mQuads[2]), (std::vector<float>{430.0f, 545.0f, 470.0f, 575.0f}));
    // Frame 2 of the flag: the v coordinates of its third quarter.
    float vMin = 1.0f, vMax = 0.0f;
    for (const Zest::ColoredTriVertex& v : frame.mTarget.mQuads[1].vertices) {
        vMin = std::min(vMin, v.mV);
        vMax = std::max(vMax, v.mV);
    }
    EXPECT_FLOAT_EQ(vMin, 0.5f);
    EXPECT_FLOAT_EQ(vMax, 0.75f);
    ASSERT_FALSE(frame.mTarget.mImages.empty());
    for (const worldtest::ImageCall& image : frame.mTarget.mImages) {
        EXPECT_EQ(image.mode, Zest::DRAWMODE_NORMAL);
        EXPECT_EQ(image.color.mRed + image.color.mGreen + image.color.mBlue + image.color.mAlpha, 4 * 255);
    }
}

// A normal point's three stars: n full ones then 3 - n empty ones (none
// from 3 on), centred 40 pixels below the point on the screen.
TEST_F(MapPointTest, ANormalPointDrawsItsStarLine)
{
    struct Case {
        uint8_t stars;
        int32_t full, empty;
        float left;  // where the line starts: sx - width / 2
    };
    // sx = 700 + 300 = 1000; widths 36, 40, 48, 64 - 12 = 52.
    const Case cases[] = {
        {0, 0, 3, 1000.0f - 18.0f},
        {1, 1, 2, 1000.0f - 20.0f},
        {3, 3, 0, 1000.0f - 24.0f},
        {4, 4, 0, 1000.0f - 26.0f},
    };
    LoadMap(TwoWorlds());
    cMapPoint* point = PointAt(1, 0);  // at (700, 200): sy 450, line at 490
    ASSERT_NE(point, nullptr);
    point->SetStarAnimation(false);
    SetFrameCamera();
    const cAnimation* full = Animation(*point, kMapPointFullStar);
    const cAnimation* empty = Animation(*point, kMapPointEmptyStar);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stars " << int(c.stars));
        point->mStarCount = c.stars;
        LevelFrame frame;
        point->Draw();
        const std::vector<worldtest::ImageCall>& images = frame.mTarget.mImages;
        ASSERT_EQ(images.size(), static_cast<size_t>(c.full + c.empty));
        float x = c.left;
        for (int32_t k = 0; k < c.full + c.empty; ++k) {
            const cAnimation* icon = k < c.full ? full : empty;
            EXPECT_EQ(images[k].image, icon->image);
            EXPECT_FLOAT_EQ(images[k].x, x + icon->frameOffset[0]);
            // 490 - bbys / 2 + spry: 490 - 7 - 7 and 490 - 11 / 2 - 5.
            EXPECT_FLOAT_EQ(images[k].y, k < c.full ? 476.0f : 480.0f);
            x += static_cast<float>(icon->box[2]);
        }
        // After the badge.
        EXPECT_LT(frame.mTarget.mQuads.back().sequence, images.front().sequence);
        EXPECT_TRUE(mFont.mDrawn.empty());
    }
}

// A bonus point shows a counter of its stars out of 30, once it is bought
// or when it costs nothing; an unbought priced one shows nothing under its
// badge.
TEST_F(MapPointTest, ABonusPointDrawsItsCounterOnceBought)
{
    struct Case {
        uint8_t price, bought, stars;
        const char* text;  // null: nothing drawn
        int32_t icon;
    };
    const Case cases[] = {
        {3, 0, 0, nullptr, 0},
        {3, 0, 7, nullptr, 0},
        {3, 1, 0, "0/30", kMapPointEmptyStar},
        {3, 1, 12, "12/30", kMapPointFullStar},
        {0, 0, 1, "1/30", kMapPointFullStar},
    };
    LoadMap(TwoWorlds());
    cMapPoint* point = PointAt(0, 2);  // at (500, 250): sx 800, sy 500, line at 540
    ASSERT_NE(point, nullptr);
    SetFrameCamera();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "price " << int(c.price) << " bought " << int(c.bought) << " stars "
                                        << int(c.stars));
        point->mPrice = c.price;
        point->mIsBought = c.bought;
        point->mStarCount = c.stars;
        point->SetStarAnimation(false);
        mFont.mDrawn.clear();
        LevelFrame frame;
        point->Draw();
        // A bought bonus point wears the plain badge.
        EXPECT_EQ(frame.mTarget.mQuads.back().image,
                  Animation(*point, c.price > 0 && c.bought == 0 ? kMapPointStarEnable : kMapPointEnable)->image);
        if (c.text == nullptr) {
            EXPECT_TRUE(frame.mTarget.mImages.empty());
            EXPECT_TRUE(mFont.mDrawn.empty());
            continue;
        }
        const cAnimation* icon = Animation(*point, c.icon);
        const int32_t width = 6 * static_cast<int32_t>(std::string(c.text).size()) + icon->box[2];
        const float x0 = 800.0f - static_cast<float>(width / 2);
        ASSERT_EQ(frame.mTarget.mImages.size(), 1u);
        EXPECT_EQ(frame.mTarget.mImages[0].image, icon->image);
        EXPECT_FLOAT_EQ(frame.mTarget.mImages[0].x, x0 + icon->frameOffset[0]);
        EXPECT_FLOAT_EQ(frame.mTarget.mImages[0].y,
                        540.0f - static_cast<float>(icon->box[3] / 2) + icon->frameOffset[1]);
        ASSERT_EQ(mFont.mDrawn.size(), 1u);
        EXPECT_EQ(mFont.mDrawn[0], std::string(c.text) + "@" +
                                       std::to_string(static_cast<int32_t>(x0) + icon->box[2]) + ",540");
    }
    // Locked, nothing under the badge whatever it holds.
    point->SetStarAnimation(true);
    mFont.mDrawn.clear();
    LevelFrame frame;
    point->Draw();
    EXPECT_TRUE(frame.mTarget.mImages.empty());
    EXPECT_TRUE(mFont.mDrawn.empty());
}

// The text's point is rounded to the nearest pixel.
TEST_F(MapPointTest, TheCounterTextIsPlacedOnWholePixels)
{
    LoadMap(TwoWorlds());
    cMapPoint* point = PointAt(0, 2);
    ASSERT_NE(point, nullptr);
    point->mIsBought = 1;
    point->SetStarAnimation(false);
    SetFrameCamera();
    gDrawOffset[0] = 0.6f;
    gDrawOffset[1] = -0.3f;
    LevelFrame frame;
    point->Draw();
    // x0 = 800.6 - (24 + 12) / 2 = 782.6; text at 794.6 -> 795; y 539.7 -> 540.
    ASSERT_EQ(mFont.mDrawn.size(), 1u);
    EXPECT_EQ(mFont.mDrawn[0], "0/30@795,540");
}

// World and level come from the map file as bytes, and a player's record
// has entries for worlds 0..9 and levels 0..19 only: a point beyond them
// finds no entry and is drawn locked, without stars, whatever it is told.
TEST_F(MapPointTest, APointWithoutALevelEntryStaysLocked)
{
    const std::vector<PointData> points = {
        {0, 0, 0, 0, "", 100, 300}, {9, 19, 0, 0, "", 200, 300}, {0, 20, 0, 0, "", 300, 300},
        {10, 0, 0, 0, "", 400, 300}, {255, 255, 2, 1, "", 500, 300},
    };
    LoadMap(points);
    cProfile profile;
    const cProfile& constant = profile;
    SetFrameCamera();
    for (const PointData& data : points) {
        cMapPoint* point = PointAt(data.world, data.level);
        ASSERT_NE(point, nullptr);
        SCOPED_TRACE(testing::Message() << "world " << int(data.world) << " level " << int(data.level));
        const bool inside = data.world < kWorldCount && data.level < kLevelsPerWorld;
        EXPECT_EQ(point->HasLevelEntry(), inside);
        EXPECT_EQ(point->LevelEntryIn(profile), profile.LevelEntryAt(data.world, data.level));
        EXPECT_EQ(point->LevelEntryIn(constant), constant.LevelEntryAt(data.world, data.level));
        EXPECT_EQ(point->LevelEntryIn(profile) != nullptr, inside);
        EXPECT_EQ(point->GetSortKey(), data.world * 100 + data.level);
        // Locked from the start, and when the screen would unlock it.
        EXPECT_EQ(point->mIsLocked, inside ? 0 : 1);
        point->SetStarAnimation(false);
        EXPECT_EQ(point->mIsLocked, inside ? 0 : 1);
        const int32_t starForm = data.bonus != 0 && data.price > 0;
        EXPECT_EQ(point->mBadgePlayer.mAnimation,
                  Animation(*point, inside ? kMapPointEnable
                                           : (starForm ? kMapPointStarDisable : kMapPointDisable)));
        point->mStarCount = 2;
        point->mIsBought = 1;
        LevelFrame frame;
        point->Draw();
        EXPECT_EQ(frame.mTarget.mQuads.size(), 1u);
        EXPECT_EQ(frame.mTarget.mImages.empty(), !inside);
    }
}

} // namespace
