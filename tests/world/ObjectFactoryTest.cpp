/*
 * Checks which class the object factory builds for a type id: its own world classes, a plain
 * cDynamic for an id with no entry, or whatever a caller has registered. Registrations outlast the
 * call that makes them, so the tests register, create, delete and reset in a set order. Classes
 * are compared by exact typeid, so neither a base nor a subclass would pass.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "world/objects/Dynamic.h"
#include "world/objects/Folder.h"
#include "world/level/Layer.h"
#include "world/level/LoseTrigger.h"
#include "world/objects/ObjectFactory.h"
#include "world/level/SecretTrigger.h"
#include "world/level/WayPoint.h"
#include "tests/world/WorldFixture.h"

using worldtest::WorldTest;

namespace {

using ObjectFactoryTest = WorldTest;

class TestHeroObject : public cDynamic {};
class TestFolder : public cFolder {};

struct WorldType {
    uint16_t type;
    // A type_info lives for the whole program, so its address can be kept. The check compares the
    // objects, not the addresses, since one type may have several.
    const std::type_info* made;
};

TEST_F(ObjectFactoryTest, EveryWorldTypeIdMakesItsClass)
{
    const WorldType table[] = {
        {1, &typeid(cLayer)},
        {100, &typeid(cFolder)},
        {212, &typeid(cSecretTrigger)},
        {1108, &typeid(cWayPoint)},
        {1126, &typeid(cLoseTrigger)},
    };
    for (const WorldType& row : table) {
        cDynamic* object = CreateObjectByType(row.type);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(typeid(*object), *row.made) << "type " << row.type;
        delete object;
    }
}

TEST_F(ObjectFactoryTest, AnIdNobodyRegisteredMakesAPlainDynamic)
{
    // The hero's id is registered by the hero's library, which a world test
    // does not link.
    for (uint16_t type : {uint16_t{0}, uint16_t{200}, uint16_t{1001}, uint16_t{1104}, uint16_t{65535}}) {
        // Read before the call, because the new object takes the counter's current value as its
        // id.
        const int32_t id = gNextObjectId;
        cDynamic* object = CreateObjectByType(type);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(typeid(*object), typeid(cDynamic)) << "type " << type;
        EXPECT_EQ(object->mId, id);
        EXPECT_EQ(object->mClassWord, 0);
        // The proto holds kPlainObjectType whichever of the listed ids was asked for.
        EXPECT_EQ(object->mOwnProto.mType, kPlainObjectType);
        EXPECT_EQ(object->mProto, &object->mOwnProto);
        delete object;
    }
}

TEST_F(ObjectFactoryTest, ARegisteredIdMakesTheRegisteredClassUntilTheReset)
{
    RegisterObjectType(1001, &CreateObjectOf<TestHeroObject>);
    cDynamic* hero = CreateObjectByType(1001);
    EXPECT_EQ(typeid(*hero), typeid(TestHeroObject));
    delete hero;

    // Drops the entry for 1001, so the same id falls back to cDynamic.
    ResetWorldGlobals();
    cDynamic* plain = CreateObjectByType(1001);
    EXPECT_EQ(typeid(*plain), typeid(cDynamic));
    delete plain;
}

TEST_F(ObjectFactoryTest, ALaterRegistrationReplacesAWorldClassAndNullTakesTheIdOut)
{
    RegisterObjectType(kFolderType, &CreateObjectOf<TestFolder>);
    cDynamic* replaced = CreateObjectByType(kFolderType);
    EXPECT_EQ(typeid(*replaced), typeid(TestFolder));
    delete replaced;

    // Null does not uncover the built-in class beneath: the id makes a plain cDynamic until
    // ResetObjectFactory brings cFolder back.
    RegisterObjectType(kFolderType, nullptr);
    cDynamic* plain = CreateObjectByType(kFolderType);
    EXPECT_EQ(typeid(*plain), typeid(cDynamic));
    delete plain;

    ResetObjectFactory();
    cDynamic* folder = CreateObjectByType(kFolderType);
    EXPECT_EQ(typeid(*folder), typeid(cFolder));
    delete folder;
}

TEST_F(ObjectFactoryTest, AttachingAMadeObjectCopiesTheFileTemplate)
{
    cProto fileTemplate(kWayPointType);
    fileTemplate.mFlags = 0x0008;
    cDynamic* object = CreateObjectByType(fileTemplate.mType);
    // mProto must end up pointing into the object itself, with type and flags copied there, not at
    // this local template.
    object->Attach(nullptr, &fileTemplate);
    EXPECT_EQ(object->mProto, &object->mOwnProto);
    EXPECT_EQ(object->mProto->mType, kWayPointType);
    EXPECT_EQ(object->mProto->mFlags, 0x0008);
    EXPECT_NE(object->AsWayPoint(), nullptr);
    delete object;
}

} // namespace
