#pragma once
// The game's fonts and sound effects by name. Game code names them through
// one fixed table: 143 resource names of the manifest, each with a global
// variable of the same name that holds the fetched resource (a font pointer
// owned by the resource manager, or the sound manager's sound id), and a
// name-to-id lookup for names that come from data files (the sound table's
// "SOUND_" + section name). The variables are 0 until fetched; fonts are
// fetched on the main thread at start-up, sounds on the loading thread.
#include <cstdint>

namespace Zest {
class Font;
class ResourceManager;
} // namespace Zest

// Fonts, ids 0 to 7.
#define ZEST_FONT_RESOURCES(X) \
    X(FONT_GENERAL) \
    X(FONT_STAGE) \
    X(FONT_STAGE_NAME) \
    X(FONT_STAT_DARK) \
    X(FONT_STAT_LIGHT) \
    X(FONT_MESSAGE) \
    X(FONT_TUTORIAL) \
    X(FONT_STORY)

// Sounds, ids 8 to 142.
#define ZEST_SOUND_RESOURCES(X) \
    X(SOUND_BUTTON) \
    X(SOUND_SPLASH) \
    X(SOUND_HERO_RUN0) \
    X(SOUND_HERO_RUN1) \
    X(SOUND_HERO_RUN2) \
    X(SOUND_HERO_ROPE0) \
    X(SOUND_HERO_ROPE1) \
    X(SOUND_HERO_ROPE2) \
    X(SOUND_HERO_STAIR0) \
    X(SOUND_HERO_STAIR1) \
    X(SOUND_HERO_STAIR2) \
    X(SOUND_HERO_SWIM0) \
    X(SOUND_HERO_SWIM1) \
    X(SOUND_HERO_SWIM2) \
    X(SOUND_HERO_CLIME0) \
    X(SOUND_HERO_CLIME1) \
    X(SOUND_HERO_CLIME2) \
    X(SOUND_HERO_LAND) \
    X(SOUND_HERO_JUMP0) \
    X(SOUND_HERO_JUMP1) \
    X(SOUND_HERO_JUMP2) \
    X(SOUND_HERO_DOUBLE_JUMP) \
    X(SOUND_HERO_DAMAGE0) \
    X(SOUND_HERO_DAMAGE1) \
    X(SOUND_HERO_MONSTER) \
    X(SOUND_HERO_DEATH) \
    X(SOUND_HERO_KICK) \
    X(SOUND_ELEVATOR_FINISH) \
    X(SOUND_ELEVATOR_START) \
    X(SOUND_PLATE_FINISH) \
    X(SOUND_PLATE_START) \
    X(SOUND_CHECKPOINT) \
    X(SOUND_EXPLOSION0) \
    X(SOUND_EXPLOSION1) \
    X(SOUND_EXPLOSION2) \
    X(SOUND_BONUS_COIN_SMALL) \
    X(SOUND_BONUS_COIN_BIG) \
    X(SOUND_BONUS_DIAMOND) \
    X(SOUND_BONUS_STUFF) \
    X(SOUND_BONUS_STAR) \
    X(SOUND_BONUS_LAVA_BOOTS) \
    X(SOUND_BONUS_ICE_BOOTS) \
    X(SOUND_BONUS_LIFE) \
    X(SOUND_BONUS_ARMOR) \
    X(SOUND_BONUS_FREEZE) \
    X(SOUND_BONUS_SLEEP) \
    X(SOUND_BOX) \
    X(SOUND_JUMPAD_1) \
    X(SOUND_JUMPAD_2) \
    X(SOUND_JUMPAD_3_GROUND) \
    X(SOUND_JUMPAD_3_AIR) \
    X(SOUND_JUMPAD_4) \
    X(SOUND_JUMPAD_4_SPHERE) \
    X(SOUND_JUMPAD_5_GROUND) \
    X(SOUND_JUMPAD_5_ROTATE) \
    X(SOUND_JUMPAD_5_SPHERE) \
    X(SOUND_JUMPAD_EXPLODE) \
    X(SOUND_WIN_FLAG) \
    X(SOUND_WIN_START_DESTRUCTION) \
    X(SOUND_WIN_FINISH_DESTRUCTION) \
    X(SOUND_HERO_WIN) \
    X(SOUND_LETTER) \
    X(SOUND_HERO_WATER_ATTACK) \
    X(SOUND_HERO_WATER_DROP) \
    X(SOUND_HERO_AIR_WARNING) \
    X(SOUND_HERO_AIR_CHARGE) \
    X(SOUND_HERO_WATER_IDLE) \
    X(SOUND_FOUND_SECRET) \
    X(SOUND_BREAK_SURFACE) \
    X(SOUND_DESTROY_SURFACE) \
    X(SOUND_SHAKE_PLATE) \
    X(SOUND_FALL_PLATE) \
    X(SOUND_PRESS_BACK) \
    X(SOUND_PRESS_START) \
    X(SOUND_PRESS_STOP) \
    X(SOUND_STONE_MOVE) \
    X(SOUND_STONE_DESTROY) \
    X(SOUND_BAREL_MOVE) \
    X(SOUND_BAREL_DESTROY) \
    X(SOUND_MINE_EXPLOSION) \
    X(SOUND_TRAP_FALL) \
    X(SOUND_TRAP_SHAKE) \
    X(SOUND_CONE_LAND) \
    X(SOUND_STALACTIT_LAND) \
    X(SOUND_VOLCANO_START) \
    X(SOUND_VOLCANO_LAND) \
    X(SOUND_ICECLE_CHARGE) \
    X(SOUND_ICECLE_LAND) \
    X(SOUND_KAKTUS_START) \
    X(SOUND_KAKTUS_LAND) \
    X(SOUND_ACID_CHARGE) \
    X(SOUND_ACID_LAND) \
    X(SOUND_BULLET_START) \
    X(SOUND_BULLET_FLY) \
    X(SOUND_SMALL_MONSTER_STEP) \
    X(SOUND_MEDIUM_MONSTER_STEP) \
    X(SOUND_LARGE_MONSTER_STEP) \
    X(SOUND_TURTLE_STUN) \
    X(SOUND_PANDA_ATTACK) \
    X(SOUND_PANDA_STUN) \
    X(SOUND_FISH_MOVE) \
    X(SOUND_FISH_ATTACK) \
    X(SOUND_FISH_STUN) \
    X(SOUND_FISH_JUMP) \
    X(SOUND_SHARK_MOVE) \
    X(SOUND_SHARK_ATTACK) \
    X(SOUND_SHARK_STUN) \
    X(SOUND_DOG_SLEEP) \
    X(SOUND_DOG_ATTACK) \
    X(SOUND_DOG_STUN) \
    X(SOUND_BEAVER_ATTACK) \
    X(SOUND_BEAVER_STUN) \
    X(SOUND_ARCHER_FIRE) \
    X(SOUND_ARCHER_STUN) \
    X(SOUND_HIPPO_ATTACK) \
    X(SOUND_HIPPO_FIRE) \
    X(SOUND_HIPPO_STUN) \
    X(SOUND_BOMBER_FLY) \
    X(SOUND_BOMBER_ATTACK) \
    X(SOUND_BOMBER_STUN) \
    X(SOUND_HEDGEHOG_ATTACK) \
    X(SOUND_HEDGEHOG_STUN) \
    X(SOUND_BIRD_FLY) \
    X(SOUND_BIRD_STUN) \
    X(SOUND_HIENNA_ATTACK) \
    X(SOUND_HIENNA_STUN) \
    X(SOUND_KAMIKADZE_FLY) \
    X(SOUND_KAMIKADZE_ATTACK) \
    X(SOUND_BARS_ATTACK) \
    X(SOUND_BARS_STUN) \
    X(SOUND_BOMB_FALL) \
    X(SOUND_TUTORIAL_SPEECH1) \
    X(SOUND_TUTORIAL_SPEECH2) \
    X(SOUND_TUTORIAL_SPEECH3) \
    X(SOUND_TUTORIAL_SPEECH4)

// The index of a name in the table: fonts first, then sounds.
using ResourceId = int32_t;
enum : ResourceId {
#define ZEST_RESOURCE_ID(name) RESID_##name,
    ZEST_FONT_RESOURCES(ZEST_RESOURCE_ID) ZEST_SOUND_RESOURCES(ZEST_RESOURCE_ID)
#undef ZEST_RESOURCE_ID
    RESOURCE_ID_COUNT  // 143: stands for a name that is not in the table
};
constexpr ResourceId kFirstSoundResource = RESID_SOUND_BUTTON;  // 8

#define ZEST_DECLARE_FONT(name) extern Zest::Font* name;
#define ZEST_DECLARE_SOUND(name) extern int32_t name;
ZEST_FONT_RESOURCES(ZEST_DECLARE_FONT)
ZEST_SOUND_RESOURCES(ZEST_DECLARE_SOUND)
#undef ZEST_DECLARE_FONT
#undef ZEST_DECLARE_SOUND

// The address of each id's variable, indexed by id. It has no entry for
// RESOURCE_ID_COUNT: go through ResourceVar when the id comes from data.
extern void* const gResourceVars[RESOURCE_ID_COUNT];

// The name of an id; null for RESOURCE_ID_COUNT or anything out of range.
const char* ResourceName(ResourceId id);
// The id of a name (exact, case-sensitive), RESOURCE_ID_COUNT when the
// table lacks it. The map behind it is built on the first call.
ResourceId ResourceIdByName(const char* name);
// Frees the name map; it is built again on the next lookup.
void ReleaseResourceIdMap();

// The address of an id's variable: a Zest::Font* for ids below
// kFirstSoundResource, an int32_t sound id above. Null for any id outside
// the table, the unknown id RESOURCE_ID_COUNT included, so a lookup from
// data never reads past the table.
void* ResourceVar(ResourceId id);
// The variable's value for a font id, null for any other id.
Zest::Font* ResourceFont(ResourceId id);
// The sound id held for a sound id of the table; false for any other id.
bool ResourceSound(ResourceId id, int32_t* out);

// Fetch every sound (resp. font) of the table, in alphabetical order of the
// names, into its variable. The first fetch that throws ends the operation
// with false; the variables fetched before it keep their new values.
bool ExtractGameResources(Zest::ResourceManager& resources);
bool ExtractFontResources(Zest::ResourceManager& resources);

// Back to the start-of-run state: every variable 0, no name map.
void ResetResourceIdGlobals();
