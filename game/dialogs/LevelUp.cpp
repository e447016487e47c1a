/*
 * Runs the end-of-level statistics as a small state machine driven by Update. The constructor
 * fills the result texts and hides them; Update then walks mStage through the lines and, for a
 * bonus level, counts the stars, both paced by the one mTimer. Draw paints the star row from the
 * same counters and the particles last. OnClick acts at once, while OnCommand acts after the
 * fade-out and picks the next screen. The game's mProfileAdvanced flag, shared by the advance and
 * return functions, keeps the profile from moving on twice.
 */
#include "game/dialogs/LevelUp.h"

#include <algorithm>
#include <utility>

#include "core/app/ZestAppBase.h"
#include "game/dialogs/GameDialogs.h"
#include "game/play/Game.h"
#include "game/screens/GameApp.h"
#include "game/screens/Music.h"
#include "game/screens/Profiles.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/LytFile.h"
#include "game/ui/Text.h"
#include "media/Color.h"
#include "media/images/Graphics.h"
#include "media/images/Image.h"
#include "platform/window/VirtualKeys.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/ParticleTypes.h"
#include "world/ResourceIds.h"
#include "world/SoundTable.h"

namespace Zest {

namespace {

constexpr int32_t kEmitterCount = 10;
constexpr int32_t kParticleCount = 500;
constexpr int32_t kStep = 10;          // ms per update
constexpr int32_t kLineDelay = 200;    // a line follows when the timer passes it
constexpr int32_t kHurryDelay = 50;    // after a key press; also a counted star's
constexpr int32_t kStageDone = 6;
// The particle looks of a burst: a glow and two kinds of spark.
constexpr int32_t kGlowType = 35;
constexpr int32_t kSparkType = 36;
constexpr int32_t kBombSparkType = 37;
constexpr int32_t kSpriteObject = 3;
constexpr int32_t kTextObject = 4;
constexpr int32_t kShopScore = 3000;

const char* const kStarImage = "stats-star";

// The level after each world's diamond, and the story slide it shows.
struct DiamondStory {
    int32_t world;
    int32_t level;
    int32_t slot;
};
constexpr DiamondStory kDiamondStories[] = {
    {0, 6, 4},  // "diamond_red"
    {1, 7, 5},  // "diamond_yellow"
    {2, 8, 6},  // "diamond_green"
    {3, 7, 7},  // "diamond_blue"
    {4, 6, 8},  // "diamond_magenta"
};

cEmitterShape PointShape(float x, float y)
{
    cEmitterShape shape;
    shape.type = kShapePoint;
    shape.s1 = x;
    shape.s2 = y;
    return shape;
}

cEmitterShape RingShape(float x, float y, float radius)
{
    cEmitterShape shape;
    shape.SetRing(x, y, radius, 0.0f, 1.0f, 1.0f);
    return shape;
}

const cParticleType* ParticleTypeAt(int32_t index)
{
    return gParticleTypes[index];
}

// The running game screen, when there is one.
cGame* RunningGame()
{
    // The cast gives null both without a current game and when it is not a cGame, so callers test
    // the result.
    return dynamic_cast<cGame*>(gCurrentGame);
}

// Sets a text object's text and hides it; an object that is not a text is
// only hidden.
void FillHidden(const sObjectVector& objects, const char* name, const char* text)
{
    sObject* object = FindLytObject(name, objects);
    if (object == nullptr)
        return;
    if (auto* label = dynamic_cast<sText*>(object))
        label->mText = text;
    object->SetVisible(false);
}

void DrawStarCentred(Graphics* g, Image* star, int32_t index)
{
    // Half the image size is taken off so that the star's centre, not its corner, lands on the
    // row: star 3 is centred on x = 270 + 30 = 300.
    const int32_t x = kLevelUpStarX + kLevelUpStarStep * index - star->GetWidth() / 2;
    const int32_t y = kLevelUpStarY - star->GetHeight() / 2;
    g->DrawImage(star, x, y);
}

} // namespace

CLevelUp::CLevelUp(const std::string& itemName, int32_t id, int32_t starsTotal, int32_t starsCollected,
                   int32_t enemiesTotal, int32_t enemiesKilled, int32_t secretsTotal, int32_t secretsFound,
                   int32_t seconds, bool bonusLevel)
    : CBaseDialog(itemName, id, nullptr)
{
    PlayMusicTrack(kMusicMenu);
    mParticles = std::make_unique<cParticleSystem>();
    mParticles->Init(kEmitterCount, kParticleCount);
    mTimer = 0;
    mHurry = false;
    mStage = 1;
    mBonus = bonusLevel;
    mCounted = 0;
    mCollected = starsCollected;
    mTotal = starsTotal;
    mStarImage = GetLytImage(kStarImage);
    mHeldKeys.TakeHeldNow();

    char text[64];
    // The running game's own profile comes first; the current profile stands in without a game,
    // and with neither the score reads as 0.
    const cGame* game = RunningGame();
    const cProfile* profile = game != nullptr ? &game->Profile() : gCurrentProfile;
    const int32_t score = profile != nullptr ? profile->score : 0;
    // Padded with zeros to seven digits: 4250 shows as 0004250.
    FormatString64(text, "%07d", score);
    FillHidden(mObjects, "txtScoresVal", text);
    FormatString64(text, "%d / %d", starsCollected, starsTotal);
    FillHidden(mObjects, "txtStarsVal", text);
    FormatString64(text, "%d / %d", enemiesKilled, enemiesTotal);
    FillHidden(mObjects, "txtMonstersVal", text);
    FormatString64(text, "%d / %d", secretsFound, secretsTotal);
    FillHidden(mObjects, "txtSecretsVal", text);
    // Minutes, then seconds in two digits: 125 seconds show as "2 : 05".
    FormatString64(text, "%d : %02d", seconds / 60, seconds % 60);
    FillHidden(mObjects, "txtTimeVal", text);
}

CLevelUp::~CLevelUp()
{
    // Only an image that was really obtained is given back, so each successful GetLytImage has one
    // matching release.
    if (mStarImage != nullptr)
        ReleaseLytImage(kStarImage);
}

void CLevelUp::RevealLine(const char* name)
{
    sObject* object = FindLytObject(name, mObjects);
    // Leaving before the timer is reset matters: a missing or already visible line costs no
    // waiting time, and the next stage comes on the next update.
    if (object == nullptr || object->mVisible)
        return;
    mTimer = 0;
    if (gAppBase != nullptr)
        gAppBase->PlaySample(SOUND_SPLASH);
    object->SetVisible(true);
    // Sprites and texts get sparks at their centre; other object types appear with the sound
    // alone.
    if (object->mType == kSpriteObject || object->mType == kTextObject)
        StartSparks(static_cast<float>(object->mX + object->mWidth / 2),
                    static_cast<float>(object->mY + object->mHeight / 2));
}

void CLevelUp::StartSparks(float x, float y)
{
    // A burst wants three emitters out of the pool of ten. When none is free that part of the
    // burst is left out, so bursts in quick succession may look thinner but do not fail.
    if (cParticleEmitter* glow = mParticles->FindFreeEmitter())
        glow->Start(0, PointShape(x, y), PointShape(0.0f, 0.0f), 1.0f, ParticleTypeAt(kGlowType), 200, 0, 0);
    for (int32_t type : {kSparkType, kBombSparkType}) {
        if (cParticleEmitter* sparks = mParticles->FindFreeEmitter())
            sparks->Start(100, RingShape(x, y, 24.0f), RingShape(0.0f, 0.0f, 1.5f), 50.0f, ParticleTypeAt(type), 500,
                          200, 0);
    }
}

void CLevelUp::Update()
{
    // The in-game menu over the dialog may leave the game screen for the
    // main menu: the statistics go with the screen they belong to.
    if (gGameApp != nullptr && gGameApp->mScreens[SLOT_GAME] == nullptr) {
        Close();
        return;
    }
    CBaseDialog::Update();

    if (mStage < kStageDone) {
        mTimer += kStep;
        // Both tests are strict, so with steps of 10 ms a line comes on the 21st update (210 >
        // 200), or on the 6th (60 > 50) once a key was pressed.
        if ((mHurry && mTimer > kHurryDelay) || mTimer > kLineDelay) {
            // A bonus level's star line comes with its count instead; a
            // stage that shows nothing leaves the timer, so the next line
            // follows at once.
            if (mStage != 2 || !mBonus)
                RevealLine(kLevelUpLines[mStage - 1]);
            // Stage n shows line n - 1 of kLevelUpLines; the step from 5 to 6 ends this branch
            // before the index could pass the array.
            ++mStage;
        }
    } else if (mBonus) {
        mTimer += kStep;
        // The count runs to the total, not to the collected stars, so that the missed ones appear
        // too, as grey stars.
        if (mTimer > kHurryDelay && mCounted < mTotal) {
            // mCounted is still the index of the star about to appear. Only every fourth collected
            // one bursts: with 10 collected these are stars 0, 4 and 8.
            if (mCounted < mCollected && mCounted % 4 == 0)
                StartSparks(static_cast<float>(kLevelUpStarX + kLevelUpStarStep * mCounted),
                            static_cast<float>(kLevelUpStarY));
            ++mCounted;
            mTimer = 0;
            if (sObject* line = FindLytObject("txtStarsVal", mObjects)) {
                char text[64];
                // With 7 collected of 12 the text climbs to "7 / 12" and stays there while the
                // last five grey stars are counted.
                FormatString64(text, "%d / %d", std::min(mCounted, mCollected), mTotal);
                if (auto* label = dynamic_cast<sText*>(line))
                    label->mText = text;
                // Stage 2 left this line hidden on a bonus level, so the first counted star brings
                // it up.
                line->SetVisible(true);
            }
        }
    }

    mParticles->Update();
    MarkDirty();
}

void CLevelUp::Draw(Graphics* g)
{
    CBaseDialog::Draw(g);

    if (mBonus && mStarImage != nullptr) {
        // A running fade gives its own alpha to the stars so that they fade with the dialog;
        // otherwise they are opaque.
        const int32_t alpha = mFade.direction != 0 ? mFade.alpha : 255;
        g->SetTintImages(true);
        g->SetDrawMode(0);
        // The counted stars that were not collected, grey, and under them
        // the last collected one, which the bright row then covers. Without
        // a collected star there is no such last one to draw.
        g->SetColor(Color(200, 200, 200, alpha * 100 / 256));
        // With 9 counted and 6 collected, stars 8 down to 5 are drawn grey, then 0 to 5 bright,
        // which covers star 5. While fewer stars are counted than were collected this loop draws
        // nothing.
        for (int32_t i = mCounted - 1; i >= std::max(mCollected - 1, 0); --i)
            DrawStarCentred(g, mStarImage, i);
        g->SetColor(Color(255, 255, 255, alpha));
        const int32_t bright = std::min(mCounted, mCollected);
        for (int32_t j = 0; j < bright; ++j)
            DrawStarCentred(g, mStarImage, j);
        g->SetTintImages(false);
    }

    mParticles->Draw(*g);
}

void CLevelUp::KeyDown(int32_t key)
{
    if (!mHeldKeys.Down(key))
        return;
    mHurry = true;
    CBaseDialog::KeyDown(key);
}

void CLevelUp::KeyUp(int32_t key)
{
    if (!mHeldKeys.Up(key))
        return;
    // The test on the fade keeps a key release from starting a second "btnNextLevel" while the
    // dialog is already fading.
    if ((key == plat::VK_RETURN_ || key == plat::VK_SPACE_) && mFade.direction == 0)
        OnClick("btnNextLevel");
}

void CLevelUp::OnClick(std::string name)
{
    if (name == "btnMenu") {
        // The profile moves on before the menu opens, because that menu can leave the game screen,
        // after which Update only closes this dialog and advances nothing.
        if (cGame* game = RunningGame())
            AdvanceFinishedLevel(*game);
        (new CDialogGameMenu("dlgGame", DIALOG_GAME, this, SLOT_GAME))->Show();
        return;
    }
    CBaseDialog::OnClick(std::move(name));
}

void CLevelUp::OnCommand(std::string name)
{
    if (name == "btnReplay") {
        // This changes the profile only if "btnMenu" had moved it on before; otherwise it still
        // stands on the level just played.
        if (cGame* game = RunningGame())
            ReturnToFinishedLevel(*game);
        Close();
        FadeToScreen(SLOT_GAME, gGameApp, SLOT_LOAD_LEVEL);
    } else if (name == "btnNextLevel") {
        cGame* game = RunningGame();
        // The move has to come before NextScreenAfterLevel, which compares the level reached after
        // it. If "btnMenu" already made the move, this call does nothing.
        if (game != nullptr)
            AdvanceFinishedLevel(*game);
        Close();
        cProfile* profile = game != nullptr ? &game->Profile() : gCurrentProfile;
        const int32_t next = profile != nullptr ? NextScreenAfterLevel(*profile) : static_cast<int32_t>(SLOT_MAP);
        FadeToScreen(SLOT_GAME, gGameApp, next);
    }
}

CBaseDialog* MakeLevelUp(const std::string& itemName, int32_t id, Widget* /*owner*/, const LevelUpValues& values)
{
    return new CLevelUp(itemName, id, values.starsTotal, values.stars, values.enemiesTotal, values.enemiesKilled,
                        values.secretsTotal, values.secretsFound, values.seconds, values.bonusLevel);
}

bool AdvanceFinishedLevel(cGame& game)
{
    // The flag belongs to the game, so opening the menu repeatedly and then going on still
    // advances one level in all.
    if (game.mProfileAdvanced)
        return false;
    AdvanceProfileLevel(game);
    game.mProfileAdvanced = true;
    return true;
}

void ReturnToFinishedLevel(cGame& game)
{
    if (!game.mProfileAdvanced)
        return;
    cProfile& profile = game.Profile();
    profile.world = game.mPlayWorld;
    profile.level = game.mPlayLevel;
    // With the flag cleared, finishing the level can move the profile on again.
    game.mProfileAdvanced = false;
}

int32_t NextScreenAfterLevel(cProfile& profile)
{
    // A story returns before the shop is considered and leaves shopIntroState as it is, so a shop
    // visit that is due waits for a later level.
    for (const DiamondStory& story : kDiamondStories) {
        if (profile.world == story.world && profile.level == story.level)
            return story.slot;
    }
    // State 0 with a score of 3000 or more leads to the shop and becomes 1; the next call that
    // gets this far makes it 2 and returns the map. From 2 on the shop is not offered here again.
    if (profile.shopIntroState == 0 && profile.score >= kShopScore) {
        profile.shopIntroState = 1;
        return SLOT_SHOP;
    }
    if (profile.shopIntroState == 1)
        profile.shopIntroState = 2;
    return SLOT_MAP;
}

} // namespace Zest
