#include "actors/ObjectRef.h"
#include "tests/actors/TestLevel.h"
#include "world/objects/ObjectFlags.h"

namespace {

using actortest::LevelTest;

using ObjectRefTest = LevelTest;

TEST_F(ObjectRefTest, ASpawnedObjectIsForgottenOnceTheLevelDeletesIt)
{
    cHero* hero = StartOnFloor();
    cInstance* spawned = mLevel->SpawnObject(4321);
    // Updated and persistent: it stays in the active list although no grid
    // holds it, and the level deletes it once it switches off.
    static_cast<cDynamic*>(spawned)->mOwnProto.mFlags = kProtoUpdated | kProtoPersistent;
    spawned->mState = static_cast<uint16_t>(spawned->mState | kStateEnabled);
    cObjectRef ref(spawned);
    EXPECT_EQ(ref.Get(), nullptr);  // not joined yet: the level does not hold it
    ref.Set(spawned);
    Tick();  // it joins at the end of the tick
    ASSERT_EQ(ref.Get(), spawned);
    spawned->mState = static_cast<uint16_t>(spawned->mState & ~kStateEnabled);
    EXPECT_EQ(ref.Get(), nullptr);  // switched off
    ref.Set(spawned);
    const uint32_t before = mLevel->mObjects.count;
    Tick(2);  // removed and deleted
    EXPECT_EQ(mLevel->mObjects.count, before - 1);
    EXPECT_EQ(ref.Get(), nullptr);

    cObjectRef placed(hero);
    EXPECT_EQ(placed.Get(), hero);
    placed.Clear();
    EXPECT_EQ(placed.Get(), nullptr);
    EXPECT_EQ(cObjectRef().Get(), nullptr);
}

} // namespace
