// The fish area: where fish are spawned, how they bob, flee and cast
// shadows, when dead fish come back, areas with no fish or no image, a
// whole seeded run against a model written apart from the game's code, and
// the area built from a layout file inside the main menu, which scares it
// on mouse moves.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "game/screens/MainMenu.h"
#include "game/ui/FishArea.h"
#include "game/ui/LytFactory.h"
#include "game/ui/LytFile.h"
#include "game/ui/MenuMouseSprite.h"
#include "media/images/Graphics.h"
#include "tests/game/PlayerMenuKit.h"
#include "tests/media/RecordingImage.h"
#include "tools/ImageFixtures.h"
#include "tools/LytWriter.h"
#include "world/RandomSeed.h"

namespace {

using Zest::AreaFish;
using Zest::cFishArea;
using testsupport::RecordingImage;
using testsupport::SizedImage;

// The game generator's step, written out again for the model below.
struct Lcg {
    // Unsigned 32-bit on purpose: the multiplication in Next must wrap modulo 2^32. A signed or
    // wider type would give other numbers than the generator under test.
    uint32_t state;
    // Gives bits 16 to 30 of the new state, so 0 to 32767. From state 1 the new state is 2745024,
    // and shifted right by 16 that is 41. Callers scale a roll as roll * n / 32768, which gives 0
    // to n - 1.
    int32_t Next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int32_t>((state >> 16) & 0x7fffu);
    }
};

// The images are members of the fixture, so they outlive the areas and fish that the test bodies
// build on bare pointers to them. Resetting the generator before a test lets expected numbers be
// worked out from kRandomSeedStart.
class FishAreaTest : public ::testing::Test {
protected:
    void SetUp() override { ResetRandomSeedGlobals(); }
    void TearDown() override { ResetRandomSeedGlobals(); }

    // An area over the band from top to top + height, built as the layout
    // reader builds it, with a shadow image handed in directly.
    std::unique_ptr<cFishArea> Area(int numFish, int top, int height, Zest::Image* image,
                                    Zest::Image* shadow = nullptr)
    {
        std::unique_ptr<cFishArea> area(dynamic_cast<cFishArea*>(CreateLytObject(3, 12)));
        EXPECT_NE(area, nullptr);
        area->mType = 3;
        area->mSubtype = 12;
        area->mProperties = {{"_intX", "0"}, {"_intY", std::to_string(top)}, {"_intWidth", "800"},
                             {"_intHeight", std::to_string(height)}, {"_intNumFish", std::to_string(numFish)}};
        ApplyLytProperties(area.get());
        // The images have to be in place before OnLoaded, which spawns the fish: an area that has
        // no image by then gets none. For a fish OnLoaded draws six numbers, namely direction,
        // scale, base line, x, speed and phase.
        area->mImage = image;
        area->mShadowImage = shadow;
        area->OnLoaded();
        return area;
    }

    // A live fish placed by hand: scale 0.5 over a band 100 high from 100.
    static AreaFish Fish(Zest::Image* image, float x, float y, int direction)
    {
        // The numbers follow the spawn rules for this band: half the height is 50, so the limits
        // are 150 - 25 and 150 + 25, and the amplitude is 0.5 * 50 * 0.2 = 5. With the 40 x 20
        // image the fish is 20 x 10. No random number is drawn.
        AreaFish fish;
        fish.alive = true;
        fish.image = image;
        // The fish's own picture stands in as its shadow; tests that look at shadows put mShadow
        // here afterwards.
        fish.shadowImage = image;
        fish.scale = 0.5f;
        fish.width = static_cast<float>(image->GetWidth()) * 0.5f;
        fish.height = static_cast<float>(image->GetHeight()) * 0.5f;
        fish.x = x;
        fish.y = y;
        fish.baseY = y;
        fish.direction = direction;
        // A quarter is exact in binary, so a position such as 400 + 0.25 can be compared with
        // EXPECT_EQ.
        fish.speed = 0.25f;
        fish.amplitude = 5;
        fish.minY = 125;
        fish.maxY = 175;
        return fish;
    }

    // The two pictures differ in size so that a recorded draw call tells them apart by its source
    // rectangle, 0,0,40,20 for a fish and 0,0,30,10 for a shadow.
    SizedImage mImage{40, 20};
    SizedImage mShadow{30, 10};
};

TEST_F(FishAreaTest, TheFactoryMakesAFishAreaThatTheMainMenuCanScare)
{
    std::unique_ptr<sObject> object(CreateLytObject(3, 12));
    EXPECT_NE(dynamic_cast<cFishArea*>(object.get()), nullptr);
    EXPECT_NE(dynamic_cast<sMenuMouseSprite*>(object.get()), nullptr);
    EXPECT_NE(dynamic_cast<sSprite*>(object.get()), nullptr);
}

TEST_F(FishAreaTest, SpawnDrawsItsNumbersInOrderAndPlacesTheFishInItsBandAndHalf)
{
    struct Case {
        const char* what;
        uint32_t seed;
        float scale;
        bool right;
        bool anywhere;
    };
    const Case cases[] = {
        {"anywhere, right, small", 1, 0.5f, true, true},
        {"anywhere, left, small", 2, 0.5f, false, true},
        {"anywhere, right, big", 77, 0.99f, true, true},
        {"anywhere, left, big", 12345, 0.75f, false, true},
        {"entering right", 9, 0.6f, true, false},
        {"entering left", 31337, 0.8f, false, false},
    };
    const int top = 100;
    // An odd height shows the whole-number division: the middle is 100 + 60 = 160, not 160.5.
    const int bottom = 221;  // 121 high: half 60
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gRandomSeed.state = c.seed;
        Lcg r{c.seed};
        AreaFish fish;
        Zest::SpawnAreaFish(fish, &mImage, &mShadow, top, c.scale, c.right, bottom, c.anywhere);

        // The rolls are taken in separate statements because their order is what is being tested;
        // inside one expression C++ would not fix it.
        const int32_t rBase = r.Next();
        // A fish that enters from an edge has no x roll, so its speed comes from the second number
        // instead of the third.
        const int32_t rX = c.anywhere ? r.Next() : 0;
        const int32_t rSpeed = r.Next();
        const int32_t rPhase = r.Next();
        EXPECT_EQ(gRandomSeed.state, r.state);  // three or four draws, no more

        // Rounded, not cut: scale 0.99 gives 59.4 and so 59, with limits 101 and 219, while scale
        // 0.75 gives 45, with limits 115 and 205.
        const int32_t l = static_cast<int32_t>(std::lround(c.scale * 60.0f));
        EXPECT_EQ(fish.minY, 160 - l);
        EXPECT_EQ(fish.maxY, 160 + l);
        // The base line is taken from the whole band, not from the narrower minY to maxY. With
        // seed 1 it is 100 while minY is 130; the limits are applied to y alone. The product is
        // formed before the division, so the largest roll gives 100 + 120 = 220, still below
        // bottom.
        EXPECT_EQ(fish.baseY, static_cast<float>(top + 121 * rBase / 32768));
        EXPECT_GE(fish.baseY, top);
        EXPECT_LT(fish.baseY, bottom);
        EXPECT_EQ(fish.width, 40 * c.scale);
        EXPECT_EQ(fish.height, 20 * c.scale);
        // Compared exactly, so the float operations here must stay in the same order as in the
        // game. Before scaling, the speed lies from 0.15 up to just under 0.65 per step.
        EXPECT_EQ(fish.speed, (static_cast<float>(rSpeed) * 0.5f / 32768.0f + 0.15f) * c.scale);
        EXPECT_EQ(fish.amplitude, c.scale * 60.0f * 0.2f);
        EXPECT_EQ(fish.period, 2000);
        EXPECT_EQ(fish.scareTime, 0);
        // The spawn ends with one step: 10 ms on and one speed along.
        EXPECT_EQ(fish.phase, rPhase * 2000 / 32768 + 10);
        EXPECT_EQ(fish.direction, c.right ? 1 : -1);
        // x is the fish's centre. A fish placed anywhere starts in the half it swims out of, 0 to
        // 399 when going right and 400 to 799 when going left. One that enters starts a whole
        // width beyond the edge, so its picture is out of sight at first.
        float startX = 0;
        if (c.anywhere)
            startX = static_cast<float>(c.right ? rX * 400 / 32768 : rX * 400 / 32768 + 400);
        else
            startX = c.right ? -fish.width : fish.width + 800;
        EXPECT_EQ(fish.x, c.right ? startX + fish.speed : startX - fish.speed);
        if (c.anywhere) {
            EXPECT_GE(fish.x, c.right ? 0 : 400);
            EXPECT_LT(fish.x, c.right ? 401 : 801);
        }
        EXPECT_GE(fish.y, fish.minY);
        EXPECT_LE(fish.y, fish.maxY);
        EXPECT_TRUE(fish.alive);
        EXPECT_EQ(fish.image, &mImage);
        EXPECT_EQ(fish.shadowImage, &mShadow);
    }
}

TEST_F(FishAreaTest, AHalfSizeFishInABandOf100BobsBy5AndStaysWithin25OfTheMiddle)
{
    AreaFish fish;
    Zest::SpawnAreaFish(fish, &mImage, nullptr, 100, 0.5f, true, 200, true);
    EXPECT_EQ(fish.amplitude, 5.0f);
    EXPECT_EQ(fish.minY, 125);
    EXPECT_EQ(fish.maxY, 175);

    // Over one 2000 ms period the centre line is left by the amplitude both
    // ways, unless the band's limits cut it short.
    struct Case {
        float baseY;
        float low;
        float high;
    };
    const Case cases[] = {{150, 145, 155}, {127, 125, 132}, {174, 169, 175}, {100, 125, 125}, {199, 175, 175}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baseY);
        fish.baseY = c.baseY;
        fish.phase = 0;
        // Put back to the middle for each case so the fish cannot swim out and die during the run:
        // at scale 0.5 its speed is below 0.325, so 200 steps move it less than 65 pixels.
        fish.x = 400;
        fish.alive = true;
        float low = 1e9f;
        float high = -1e9f;
        // 200 steps of 10 ms make one full period. Phase 500 is among them, where the sine is 1
        // and y is base line + 5, and so is phase 1500, where it is -1.
        for (int i = 0; i < 200; ++i) {
            Zest::StepAreaFish(fish);
            const float expected = std::sin(static_cast<float>(fish.phase) * 2.0f * 3.14159265f / 2000.0f) * 5.0f +
                                   c.baseY;
            EXPECT_EQ(fish.y, std::fmin(std::fmax(expected, 125.0f), 175.0f));
            low = std::fmin(low, fish.y);
            high = std::fmax(high, fish.y);
        }
        EXPECT_NEAR(low, c.low, 1e-3);
        EXPECT_NEAR(high, c.high, 1e-3);
    }
}

// The turn depends on the sign of the rounded distance from pointer to fish. With the fish at 400
// and the pointer at 395 the sign is 1: a fish with direction -1 is heading for the pointer and
// turns, one with direction 1 is already leaving and keeps its way. A sign of 0 matches neither
// direction, so a pointer on the centre line always turns the fish.
TEST_F(FishAreaTest, AScareTurnsTheFishAwayFromThePointerOnlyWhenItIsNotFleeingYet)
{
    // The fish is 20 x 10 at (400, 150): its box is 390 < x < 410, 145 < y < 155.
    struct Case {
        const char* what;
        int direction;
        int scareTime;
        bool alive;
        int px;
        int py;
        int direction2;
        // 0 means that the pointer missed or the fish is dead, in which case the time is expected
        // to keep its old value; see the last check of the loop.
        int scareTime2;
    };
    const Case cases[] = {
        {"pointer behind, swimming left", -1, 0, true, 405, 150, -1, 1500},
        {"pointer ahead, swimming left", -1, 0, true, 395, 150, 1, 1500},
        {"pointer ahead, swimming right", 1, 0, true, 405, 150, -1, 1500},
        {"pointer behind, swimming right", 1, 0, true, 395, 150, 1, 1500},
        {"pointer on the centre line, left", -1, 0, true, 400, 152, 1, 1500},
        {"pointer on the centre line, right", 1, 0, true, 400, 148, -1, 1500},
        {"half a pixel ahead rounds to the centre", 1, 0, true, 400, 150, -1, 1500},
        {"still fleeing: restarted, not turned", 1, 700, true, 405, 150, 1, 1500},
        {"time just run out: turned", 1, -10, true, 405, 150, -1, 1500},
        {"on the box's left edge", -1, 0, true, 390, 150, -1, 0},
        {"on the box's right edge", -1, 0, true, 410, 150, -1, 0},
        {"on the box's top edge", -1, 0, true, 395, 145, -1, 0},
        {"on the box's bottom edge", -1, 0, true, 395, 155, -1, 0},
        {"a dead fish", -1, 0, false, 395, 150, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The position hangs on the case's name: the one containing "half" puts the fish at 400.4,
        // so renaming cases can change what they test. The distance 0.4 rounds to 0 and the fish
        // turns; unrounded, its sign would be 1, equal to the direction, and the fish would swim
        // on.
        AreaFish fish = Fish(&mImage, std::string(c.what).find("half") != std::string::npos ? 400.4f : 400.0f,
                             150, c.direction);
        fish.scareTime = c.scareTime;
        fish.alive = c.alive;
        Zest::ScareAreaFish(fish, c.px, c.py);
        EXPECT_EQ(fish.direction, c.direction2);
        EXPECT_EQ(fish.scareTime, c.scareTime2 == 0 ? c.scareTime : c.scareTime2);
    }
}

// A step's length is speed * 3 * time left / 1500 + speed, and the time left falls by 10 per step.
// With speed 0.5 that starts at 1.5 + 0.5 = 2 and ends at plain 0.5.
TEST_F(FishAreaTest, AFleeingFishStartsAtFourTimesItsSpeedAndSlowsBackOver1500Ms)
{
    AreaFish fish = Fish(&mImage, 400, 150, -1);
    fish.speed = 0.5f;
    Zest::ScareAreaFish(fish, 395, 150);  // ahead of it: it turns right
    // Stops the test here if the turn failed, since the step lengths below are taken as positive.
    ASSERT_EQ(fish.direction, 1);
    std::vector<float> steps;
    // 150 steps use up the 1500 ms and two more show the normal speed again. The whole way is
    // about 189 pixels, from 400 to 589, so the fish does not reach 820, where it would die and
    // stop moving.
    for (int i = 0; i < 152; ++i) {
        const float before = fish.x;
        Zest::StepAreaFish(fish);
        steps.push_back(fish.x - before);
    }
    // Differences of positions near 400 keep about four decimals.
    EXPECT_NEAR(steps[0], 2.0, 1e-4);
    // The second step works with 1490, because the time is lowered after the step's speed has been
    // taken from it: 1.49 + 0.5 = 1.99.
    EXPECT_NEAR(steps[1], 0.5 * 3 * 1490 / 1500 + 0.5, 1e-4);
    EXPECT_NEAR(steps[75], 0.5 * 3 * 750 / 1500 + 0.5, 1e-4);
    EXPECT_NEAR(steps[149], 0.5 * 3 * 10 / 1500 + 0.5, 1e-4);
    EXPECT_NEAR(steps[150], 0.5, 1e-4);
    EXPECT_NEAR(steps[151], 0.5, 1e-4);
    EXPECT_EQ(fish.scareTime, 0);
}

// The shadow's alpha is the fish's alpha times the share of the 50 pixels that is left. At y 135
// that is 190 * 10 / 50 = 38, written as 26 in the hexadecimal colour; at y 150 it is 190 * 25 /
// 50 = 95, or 5f. The shadow's top also moves, from 180 to 198, as the fish rises from 175 to 125.
TEST_F(FishAreaTest, TheShadowFadesWithTheFishsHeightAboveTheBandsFloor)
{
    // Scale 0.5: the fish's own alpha is 0.5 * 80 + 150 = 190.
    struct Case {
        float y;  // max y is 175
        // -1 is the value AreaFishShadowAlpha itself returns for "no shadow", and it differs from
        // 0: with alpha 0 the picture is still drawn, fully transparent, and a call is recorded.
        int alpha;
        const char* shadowCall;
    };
    const Case cases[] = {
        {175, 190, "StretchBlt 392,180,15,5 src 0,0,30,10 clip 0,0,800,600 beffffff m0"},
        {135, 38, "StretchBlt 392,194,15,5 src 0,0,30,10 clip 0,0,800,600 26ffffff m0"},  // 40 above: 10/50
        {150, 95, "StretchBlt 392,189,15,5 src 0,0,30,10 clip 0,0,800,600 5fffffff m0"},
        {125, 0, "StretchBlt 392,198,15,5 src 0,0,30,10 clip 0,0,800,600 00ffffff m0"},  // 50 above: alpha 0
        {124.5f, -1, nullptr},  // more than 50 above: none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        AreaFish fish = Fish(&mImage, 400, c.y, -1);
        fish.shadowImage = &mShadow;
        fish.maxY = 175;
        EXPECT_EQ(Zest::AreaFishShadowAlpha(fish), c.alpha);
        EXPECT_EQ(Zest::AreaFishAlpha(fish), 190);

        RecordingImage target(800, 600);
        Zest::Graphics g(&target);
        // The shadow function is called on its own here, so the test turns tinting on for it. The
        // next test calls the area's Draw without doing so and expects tinted calls all the same.
        g.SetTintImages(true);
        Zest::DrawAreaFishShadow(fish, &g);
        if (c.shadowCall == nullptr)
            EXPECT_TRUE(target.mCalls.empty());
        else
            EXPECT_EQ(target.mCalls, std::vector<std::string>{c.shadowCall});
    }
}

TEST_F(FishAreaTest, DrawingPutsShadowsFirstAndMirrorsFishSwimmingRightTinted)
{
    // Asking for no fish keeps OnLoaded from spawning, so the list set by hand on the next line is
    // all there is to draw.
    auto area = Area(0, 100, 100, &mImage, &mShadow);
    // The second fish sits at y 100, 75 pixels above its maxY of 175 and so beyond the 50 within
    // which a shadow shows. That is outside its limits, which does no harm as nothing steps it.
    area->mFish = {Fish(&mImage, 400, 175, -1), Fish(&mImage, 200, 100, 1), Fish(&mImage, 600, 160, 1)};
    area->mFish[2].alive = false;
    for (AreaFish& fish : area->mFish)
        fish.shadowImage = &mShadow;

    RecordingImage target(800, 600);
    Zest::Graphics g(&target);
    area->Draw(&g);
    // The list is compared in order, which pins shadows before fish. The plain copy is placed by
    // its corner, 400 - 10 and 175 - 5, while the mirrored one is placed by its centre, 200 and
    // 100, with a scale of -0.5 across.
    EXPECT_EQ(target.mCalls,
              (std::vector<std::string>{
                  // Only the first fish is near the floor; the third is dead.
                  "StretchBlt 392,180,15,5 src 0,0,30,10 clip 0,0,800,600 beffffff m0",
                  // Facing left as the image does: a plain scaled copy.
                  "StretchBlt 390,170,20,10 src 0,0,40,20 clip 0,0,800,600 beffffff m0",
                  // Swimming right: mirrored through the matrix.
                  "BltTransformed 200,100 matrix -0.5,0,0,0,0.5,0 src 0,0,40,20 clip 0,0,800,600 beffffff m0",
              }));
    // Draw must not leave tinting on for whatever is drawn with the same Graphics next.
    EXPECT_FALSE(g.GetTintImages());
}

TEST_F(FishAreaTest, DeadFishComeBackByA5PercentChanceFromTheSideTheyLeftOn)
{
    // A generator state whose next draws give the wanted rolls.
    auto stateFor = [](std::vector<bool (*)(int32_t)> wanted) {
        // Tries seeds from 1 upwards until one gives rolls that pass the wanted tests in order. It
        // returns the seed itself, the state before the first roll, so the update that follows
        // draws exactly those rolls.
        for (uint32_t seed = 1;; ++seed) {
            Lcg r{seed};
            bool ok = true;
            for (auto test : wanted)
                ok = ok && test(r.Next());
            if (ok)
                return seed;
        }
    };
    // Whole-number division sets the limit: roll 1638 gives 4 and passes, roll 1639 gives 5 and
    // fails, so 1639 of the 32768 rolls bring fish back.
    auto chance = [](int32_t r) { return r * 100 / 32768 < 5; };
    auto noChance = [](int32_t r) { return r * 100 / 32768 >= 5; };
    // For rolls whose value does not matter here but which still move the generator on; leaving
    // one out would shift the tests after it.
    auto any = [](int32_t) { return true; };
    auto stop = [](int32_t r) { return r * 100 / 32768 < 30; };
    auto goOn = [](int32_t r) { return r * 100 / 32768 >= 30; };
    // After the chance roll: per respawned fish one scale roll, the spawn's
    // three rolls (at the edge), then the stop roll.
    struct Case {
        const char* what;
        std::vector<bool (*)(int32_t)> rolls;
        bool back[3];  // which of the fish are alive afterwards
        // One chance roll and five for each fish brought back: scale, base line, speed, phase and
        // stop. One fish makes 6, two make 11.
        int draws;
    };
    // In the last two cases the third fish is the last in the list, so its stop roll ends nothing,
    // yet it is still drawn: both cases take 11 numbers.
    const Case cases[] = {
        {"no chance", {noChance}, {false, true, false}, 1},
        {"chance, stop after the first", {chance, any, any, any, any, stop}, {true, true, false}, 6},
        {"chance, both back", {chance, any, any, any, any, goOn, any, any, any, any, goOn}, {true, true, true}, 11},
        {"chance, second stops too", {chance, any, any, any, any, goOn, any, any, any, any, stop}, {true, true, true},
         11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto area = Area(0, 100, 100, &mImage, &mShadow);
        // Default fish count as dead. Their direction still matters, as it tells which edge they
        // left by: one that went out swimming left comes back in from the left, swimming right.
        area->mFish.assign(3, AreaFish());
        area->mFish[0].direction = -1;  // left at the left edge
        area->mFish[1] = Fish(&mImage, 400, 150, 1);
        area->mFish[2].direction = 1;  // left at the right edge
        const AreaFish liveBefore = area->mFish[1];

        // Set directly before Update so that the first number Update draws is the chance roll.
        gRandomSeed.state = stateFor(c.rolls);
        Lcg r{gRandomSeed.state};
        area->Update(0);
        for (int i = 0; i < c.draws; ++i)
            r.Next();
        EXPECT_EQ(gRandomSeed.state, r.state);

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(area->mFish[static_cast<size_t>(i)].alive, c.back[i]) << i;
        // The live fish was only stepped.
        EXPECT_EQ(area->mFish[1].x, liveBefore.x + liveBefore.speed);
        EXPECT_EQ(area->mFish[1].phase, liveBefore.phase + 10);
        if (c.back[0]) {
            const AreaFish& fish = area->mFish[0];
            EXPECT_EQ(fish.direction, 1);
            // One speed past the edge, not two: the update steps the fish first and brings dead
            // ones back afterwards, so the only step a returned fish has made is the one that ends
            // its spawn.
            EXPECT_EQ(fish.x, -fish.width + fish.speed);
            // The scale is 0.5 + roll * 0.5 / 32768, so 0.5 is possible and 1.0 is not.
            EXPECT_GE(fish.scale, 0.5f);
            EXPECT_LT(fish.scale, 1.0f);
            EXPECT_EQ(fish.image, &mImage);
            EXPECT_EQ(fish.shadowImage, &mShadow);
        }
        if (c.back[2]) {
            const AreaFish& fish = area->mFish[2];
            EXPECT_EQ(fish.direction, -1);
            EXPECT_EQ(fish.x, fish.width + 800 - fish.speed);
        }
    }
}

TEST_F(FishAreaTest, AFishEnteringLeftSwimsRightFromMinusItsWidthAndDiesAtWidthPast800)
{
    AreaFish fish;
    Zest::SpawnAreaFish(fish, &mImage, nullptr, 100, 0.75f, true, 200, false);
    const float width = 30;
    EXPECT_EQ(fish.width, width);
    EXPECT_EQ(fish.x, -width + fish.speed);
    int steps = 0;
    float lastAlive = fish.x;
    // The count only keeps a broken step from looping forever. The slowest fish of this scale
    // makes 0.15 * 0.75 = 0.1125 per step and needs about 7650 steps for the 860 pixels from -30
    // to 830.
    while (fish.alive && steps < 100000) {
        // Holds the position before the step that kills the fish, so that the limit can be checked
        // from both sides: still alive below 830, dead at or past it.
        lastAlive = fish.x;
        Zest::StepAreaFish(fish);
        ++steps;
    }
    EXPECT_FALSE(fish.alive);
    EXPECT_LT(lastAlive, width + 800);
    EXPECT_GE(fish.x, width + 800);
    // A dead fish stays where it died.
    const AreaFish dead = fish;
    Zest::StepAreaFish(fish);
    EXPECT_EQ(fish.x, dead.x);
    EXPECT_EQ(fish.phase, dead.phase);
}

TEST_F(FishAreaTest, AnAreaOfNoFishDrawsNothingAndNeverRespawns)
{
    // A negative count has to be brought to 0 before it serves as a list size, since converted to
    // an unsigned size it would be huge.
    for (const char* count : {"0", "-3", "", "-2147483648"}) {
        SCOPED_TRACE(count);
        // Needed in each pass, because the pass before drew 1000 numbers and the check after
        // loading expects the start state.
        ResetRandomSeedGlobals();
        std::unique_ptr<cFishArea> area(dynamic_cast<cFishArea*>(CreateLytObject(3, 12)));
        area->mProperties = {{"_intNumFish", count}};
        area->mImage = &mImage;
        area->OnLoaded();
        EXPECT_EQ(area->mNumFish, 0);
        EXPECT_TRUE(area->mFish.empty());
        EXPECT_EQ(gRandomSeed.state, kRandomSeedStart);

        RecordingImage target(800, 600);
        Zest::Graphics g(&target);
        Lcg r{gRandomSeed.state};
        for (int i = 0; i < 1000; ++i) {
            area->Update(i);
            r.Next();  // the respawn chance is still rolled
            area->ScareAll(400, 300);
            area->Draw(&g);
        }
        EXPECT_EQ(gRandomSeed.state, r.state);
        EXPECT_TRUE(area->mFish.empty());
        EXPECT_TRUE(target.mCalls.empty());
    }
}

// Differs from an area with a count of 0, which still rolls the respawn chance on each update:
// without an image even that roll is left out, so the generator stays at its start state for all
// 100 updates.
TEST_F(FishAreaTest, AnAreaWithoutAnImageHasNoFishAndTakesNothingFromTheGenerator)
{
    auto area = Area(5, 100, 100, nullptr, &mShadow);
    EXPECT_TRUE(area->mFish.empty());
    RecordingImage target(800, 600);
    Zest::Graphics g(&target);
    for (int i = 0; i < 100; ++i) {
        area->Update(i);
        area->ScareAll(400, 150);
        area->Draw(&g);
    }
    EXPECT_EQ(gRandomSeed.state, kRandomSeedStart);
    EXPECT_TRUE(target.mCalls.empty());
}

TEST_F(FishAreaTest, TheFirstFishOfAnAreaFromTheStartSeedIsWhereTheNumbersPutIt)
{
    // From the start state the generator gives 16401, 29573, 21679, 31563,
    // 13082, 10998, then 16123: swimming right (16401 * 2 / 32768 = 1),
    // scale 0.5 + 29573 * 0.5 / 32768 = 0.95125, half band 60 and l 57,
    // base y 300 + 120 * 21679 / 32768 = 379, x 31563 * 400 / 32768 = 385,
    // phase 10998 * 2000 / 32768 = 671, speed (13082 * 0.5 / 32768 + 0.15)
    // times the scale = 0.33258.
    auto area = Area(1, 300, 120, &mImage);
    ASSERT_EQ(area->mFish.size(), 1u);
    // A reference, not a copy, so the check after the update reads the phase that the update has
    // moved on.
    const AreaFish& fish = area->mFish[0];
    EXPECT_EQ(fish.direction, 1);
    EXPECT_NEAR(fish.scale, 0.951248, 1e-5);
    // The middle is 300 + 60 = 360, and 57 to either side gives 303 and 417.
    EXPECT_EQ(fish.minY, 303);
    EXPECT_EQ(fish.maxY, 417);
    EXPECT_EQ(fish.baseY, 379.0f);
    // Phase 671 and the spawn's closing step of 10 ms; x likewise is 385 and one speed.
    EXPECT_EQ(fish.phase, 681);
    EXPECT_NEAR(fish.speed, 0.332577, 1e-5);
    EXPECT_NEAR(fish.x, 385.332577, 1e-4);
    EXPECT_NEAR(fish.amplitude, 11.41498, 1e-4);
    // The sine of phase 681 is about 0.843, so y is near 388.6, well inside 303 to 417, and the
    // limits play no part in this check.
    EXPECT_NEAR(fish.y, 379 + 11.41498 * std::sin(681 * 2 * 3.14159265 / 2000), 1e-3);
    EXPECT_NEAR(fish.width, 38.04993, 1e-4);

    // The next update rolls 16123 for the chance: 49, no respawn.
    area->Update(0);
    Lcg r{kRandomSeedStart};
    // Six numbers for loading the one fish and one for the respawn chance of the update.
    for (int i = 0; i < 7; ++i)
        r.Next();
    EXPECT_EQ(gRandomSeed.state, r.state);
    EXPECT_EQ(fish.phase, 691);
}

// The area as a model written out on its own: every fish and every roll,
// to compare a whole run against.
struct ModelFish {
    bool alive = false;
    float w = 0, h = 0, x = 0, y = 0, base = 0, speed = 0, scale = 0, amp = 0;
    // dir is 1 or -1, scare is the fleeing time left in ms, and lo and hi are the limits of y. A
    // dead fish keeps its dir, which Update needs to choose the edge it returns from.
    int dir = 1, phase = 0, scare = 0, lo = 0, hi = 0;
};

// Carries its own generator, so it takes nothing from gRandomSeed and the two states can be
// compared after an update. The test fills it by position, so the order of the members matters:
// generator, top, bottom, image width, image height, fish.
struct Model {
    Lcg r;
    int top, bottom;
    float imageW, imageH;
    std::vector<ModelFish> fish;

    void Step(ModelFish& f)
    {
        if (!f.alive)
            return;
        f.phase += 10;
        float v = f.speed;
        // The speed is worked out before the time is lowered, so the first fleeing step uses the
        // full 1500 ms and gives four times the speed.
        if (f.scare > 0) {
            v = f.speed * 3.0f * static_cast<float>(f.scare) / 1500.0f + f.speed;
            f.scare -= 10;
        }
        f.x += f.dir == 1 ? v : -v;
        f.y = std::sin(static_cast<float>(f.phase) * 2.0f * 3.14159265f / 2000.0f) * f.amp + f.base;
        f.y = std::fmin(std::fmax(f.y, static_cast<float>(f.lo)), static_cast<float>(f.hi));
        // Checks only the edge the fish is swimming towards. One entering from the left starts at
        // -w and is not killed there, since going right it is held only against w + 800. At either
        // limit the picture, which reaches w / 2 from its centre, has been out of sight for half a
        // width.
        f.alive = f.dir == 1 ? f.x < f.w + 800 : f.x > -f.w;
    }

    // The rolls come in the order base line, x if placed anywhere, speed, phase, each in its own
    // statement. Moving one changes the values of all that follow and breaks the match with the
    // area.
    void Spawn(ModelFish& f, float scale, bool right, bool anywhere)
    {
        f.scale = scale;
        f.dir = right ? 1 : -1;
        const int half = (bottom - top) / 2;
        const int l = static_cast<int>(std::lround(scale * static_cast<float>(half)));
        f.lo = top + half - l;
        f.hi = top + half + l;
        f.base = static_cast<float>(top + (bottom - top) * r.Next() / 32768);
        f.w = imageW * scale;
        f.h = imageH * scale;
        if (anywhere)
            f.x = static_cast<float>(r.Next() * 400 / 32768 + (right ? 0 : 400));
        else
            f.x = right ? -f.w : f.w + 800;
        f.y = f.base;
        f.speed = (static_cast<float>(r.Next()) * 0.5f / 32768.0f + 0.15f) * scale;
        f.amp = scale * static_cast<float>(half) * 0.2f;
        // The slot may hold a fish that died while fleeing; the old time would make the new one
        // start fast.
        f.scare = 0;
        f.phase = r.Next() * 2000 / 32768;
        // Must come before Step, which leaves a dead fish as it is.
        f.alive = true;
        Step(f);
    }

    void Load(int count)
    {
        fish.resize(static_cast<size_t>(count));
        for (ModelFish& f : fish) {
            // Direction first, then scale. Both are drawn into variables because C++ does not fix
            // the order in which a call's arguments are worked out.
            const int r1 = r.Next();
            const int r2 = r.Next();
            Spawn(f, 0.5f + static_cast<float>(r2) * 0.5f / 32768.0f, r1 * 2 / 32768 == 1, true);
        }
    }

    void Update()
    {
        for (ModelFish& f : fish)
            Step(f);
        // Rolled even when no fish is dead, which keeps the number of draws the same as in the
        // area.
        if (r.Next() * 100 / 32768 >= 5)
            return;
        for (ModelFish& f : fish) {
            if (f.alive)
                continue;
            // The old direction is read into the argument before Spawn overwrites it.
            Spawn(f, 0.5f + static_cast<float>(r.Next()) * 0.5f / 32768.0f, f.dir == -1, false);
            // Rolled after each fish brought back; 30 of 100 values end the pass, so fish early in
            // the list are favoured over later ones.
            if (r.Next() * 100 / 32768 < 30)
                break;
        }
    }

    void Scare(int px, int py)
    {
        for (ModelFish& f : fish) {
            if (!f.alive)
                continue;
            const float x = static_cast<float>(px);
            const float y = static_cast<float>(py);
            // All four comparisons are strict, so a pointer exactly on the edge of the box misses.
            // The loop goes on after a hit, so fish that overlap are scared together.
            if (!(f.x - f.w / 2 < x && x < f.x + f.w / 2 && f.y - f.h / 2 < y && y < f.y + f.h / 2))
                continue;
            if (f.scare <= 0) {
                const long d = std::lround(f.x - x);
                const int s = d > 0 ? 1 : d < 0 ? -1 : 0;
                if (s != f.dir)
                    f.dir = -f.dir;
            }
            // Outside the test for a fleeing fish: a second scare starts the time again but does
            // not turn the fish back towards the pointer's side.
            f.scare = 1500;
        }
    }
};

TEST_F(FishAreaTest, AWholeSeededRunMatchesTheModelAndRepeatsFromTheSameSeed)
{
    const uint32_t seed = 4242;
    const int top = 300;
    const int height = 130;
    auto run = [&](std::vector<std::string>* log) {
        // Has to come before the area is built, because loading already draws six numbers for each
        // of the eight fish.
        gRandomSeed.state = seed;
        Model model{Lcg{seed}, top, top + height, 40, 20, {}};
        auto area = Area(8, top, height, &mImage, &mShadow);
        model.Load(8);
        int scaredAt = 0;
        int respawns = 0;
        int mismatches = 0;
        // Stops after the first update with a difference, as later ones would mostly repeat the
        // same fault in the report.
        for (int update = 0; update < 3000 && mismatches == 0; ++update) {
            // Every 7th update the mouse sits on a live fish (a miss when
            // none lives), and every 13th somewhere in the band.
            if (update % 7 == 0) {
                for (const ModelFish& f : model.fish) {
                    if (f.alive) {
                        // The offset runs through -1, 0 and 1, so the pointer falls on different
                        // sides of the centre. At update 0 it is -1, at update 7 it is 0 and at
                        // update 14 it is 1.
                        const int px = static_cast<int>(f.x) + (update % 3) - 1;
                        const int py = static_cast<int>(f.y);
                        model.Scare(px, py);
                        // Area and model must get the same pointer at the same moment, before the
                        // update; the position is taken from the model for both.
                        area->ScareAll(px, py);
                        break;
                    }
                }
            }
            if (update % 13 == 0) {
                const int px = update * 37 % 800;
                const int py = top + update % height;
                model.Scare(px, py);
                area->ScareAll(px, py);
            }
            // Taken before the update because a returned fish is recognised by the change from
            // dead to alive.
            std::vector<bool> aliveBefore;
            for (const ModelFish& f : model.fish)
                aliveBefore.push_back(f.alive);
            model.Update();
            area->Update(update);
            for (size_t i = 0; i < model.fish.size(); ++i) {
                const ModelFish& m = model.fish[i];
                const AreaFish& f = area->mFish[i];
                // Floats are compared exactly, not within a tolerance, so the model must keep the
                // game's order of float operations; a rearranged formula could differ in the last
                // bit.
                const bool same = m.alive == f.alive && m.x == f.x && m.y == f.y && m.dir == f.direction &&
                                  m.scare == f.scareTime && m.phase == f.phase && m.speed == f.speed &&
                                  m.scale == f.scale && m.base == f.baseY && m.lo == f.minY && m.hi == f.maxY;
                if (!same) {
                    ADD_FAILURE() << "fish " << i << " differs after update " << update;
                    ++mismatches;
                }
                // 1490 is what remains of 1500 after one step, so it counts a fish scared just
                // before this update.
                scaredAt += m.scare == 1490 ? 1 : 0;
                respawns += !aliveBefore[i] && m.alive ? 1 : 0;
            }
            EXPECT_EQ(gRandomSeed.state, model.r.state) << update;
            // 30 of the 3000 updates are logged, with eight fish in each: enough to compare two
            // runs without keeping every position.
            if (log != nullptr && update % 100 == 0) {
                for (const AreaFish& f : area->mFish)
                    log->push_back(std::to_string(f.x) + "," + std::to_string(f.y) + "," +
                                   std::to_string(f.direction));
            }
        }
        // The run went through every behaviour it is meant to compare.
        EXPECT_GT(scaredAt, 10);
        EXPECT_GT(respawns, 5);
    };
    std::vector<std::string> first;
    std::vector<std::string> second;
    run(&first);
    run(&second);
    EXPECT_EQ(first, second);
}

// The area as the main menu builds it from the layout file: its image and
// shadow fetched by key and given back when the menu goes, and the menu's
// mouse moves (from the second on) scaring its fish.
class FishAreaMenuTest : public playermenukit::PlayerMenuTest {
protected:
    void SetUp() override
    {
        PlayerMenuTest::SetUp();
        ResetRandomSeedGlobals();
        ResetLytGlobals();
        // The files are written as .tga, while the resources below name them .png and with
        // backslashes. The test requires both images to load, so it also covers finding the file
        // that is there.
        for (auto [path, w, h] : {std::tuple{"data/fish.tga", 40, 20}, std::tuple{"data/shadow.tga", 30, 10}}) {
            fixtures::TgaLayout tga;
            tga.width = static_cast<uint16_t>(w);
            tga.height = static_cast<uint16_t>(h);
            for (int i = 0; i < w * h; ++i)
                tga.pixels.insert(tga.pixels.end(), {10, 20, 30});
            const std::vector<uint8_t> bytes = fixtures::MakeTga(tga);
            ASSERT_TRUE(plat::WriteFileAtomic(path, bytes.data(), bytes.size()));
        }
        lyttools::Layout layout;
        // Must come first: the next statement hangs the fish area under the first item of the
        // layout, which this call adds.
        playermenukit::AddPlayerMenuItems(layout);
        layout.items[0].root.children.push_back(lyttools::Object("fishes", 3, 12,
                                                                 {{"_intX", "0"},
                                                                  {"_intY", "300"},
                                                                  {"_intWidth", "800"},
                                                                  {"_intHeight", "120"},
                                                                  {"_keyImg", "fish"},
                                                                  {"_keyImgShadow", "shadow"},
                                                                  {"_intNumFish", "4"}}));
        layout.resources = {{{"key", "fish"}, {"path", "data\\fish.png"}},
                            {{"key", "shadow"}, {"path", "data\\shadow.png"}}};
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(lyttools::WriteLyt(layout, bytes));
        ASSERT_TRUE(plat::WriteFileAtomic("data/resources.lyt", bytes.data(), bytes.size()));
        // After the files are written and before the layout is loaded, so that no earlier lookup
        // in the cache hides them.
        plat::ClearResolverCache();
        ASSERT_TRUE(LoadLytDirectory());
    }
    void TearDown() override
    {
        PlayerMenuTest::TearDown();
        ResetRandomSeedGlobals();
    }
};

TEST_F(FishAreaMenuTest, TheMenusAreaHasItsImagesAndTheSecondMouseMoveOnAFishScaresIt)
{
    ASSERT_TRUE(AddProfile("Tom"));
    auto* menu = AddScreen(new Zest::CMainMenu());
    auto* area = dynamic_cast<cFishArea*>(FindLytObject("fishes", menu->mObjects));
    ASSERT_NE(area, nullptr);
    ASSERT_NE(area->mImage, nullptr);
    ASSERT_NE(area->mShadowImage, nullptr);
    EXPECT_EQ(area->mShadowImage->GetWidth(), 30);
    // The index follows the order of layout.resources in SetUp: 0 is the fish, 1 the shadow.
    EXPECT_EQ(LytResources()[1].users, 1);
    ASSERT_EQ(area->mFish.size(), 4u);
    // The first fish from the start seed, as pinned above.
    EXPECT_EQ(area->mFish[0].baseY, 379.0f);
    // The band, image size and start state are those of the first-fish test, and the first fish
    // takes the first six numbers, so three more fish behind it change nothing. It also shows that
    // building the menu draws no number before the area does.
    EXPECT_EQ(area->mFish[0].direction, 1);

    const AreaFish& fish = area->mFish[0];
    // Cut to 385 and moved by 3, the pointer is at 388. The fish is about 38 wide, so that is
    // inside its box, and the distance rounds to -3: its sign differs from direction 1 and the
    // fish turns.
    const int px = static_cast<int>(fish.x) + 3;  // ahead of it
    const int py = static_cast<int>(fish.y);
    menu->MouseMove(px, py);  // the first move is only recorded
    EXPECT_EQ(fish.scareTime, 0);
    EXPECT_EQ(fish.direction, 1);
    // The same point again works because no update has run in between and the fish has not moved.
    menu->MouseMove(px, py);
    EXPECT_EQ(fish.scareTime, 1500);
    EXPECT_EQ(fish.direction, -1);

    // The menu goes: both images are given back.
    mManager->RemoveWidget(menu);
    mScreens.clear();
    delete menu;
    EXPECT_EQ(LytResources()[0].users, 0);
    EXPECT_EQ(LytResources()[0].image, nullptr);
    EXPECT_EQ(LytResources()[1].users, 0);
    EXPECT_EQ(LytResources()[1].image, nullptr);
}

} // namespace
