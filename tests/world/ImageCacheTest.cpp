/*
 * Checks how cImageCache loads images by name, shares them between requests and decides which
 * entries to drop. The fixture writes small image files and creates an application object before
 * the cache, since nothing loads without one. The purge tests set mPermanent, mGeneration and
 * gLevelLoadCounter around the GetImage calls. A request marks its entry from these values, and
 * the purge calls later judge the entry by its marks. The outcome is read from the names left in
 * mImages and mSecondImages.
 */
#include "world/ImageCache.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/images/MemoryImage.h"
#include "platform/files/Files.h"
#include "tests/core/AppFixture.h"
#include "world/WorldGlobals.h"

namespace {

using testsupport::AppTest;

// An uncompressed 24-bit TGA of width x height pixels of one colour.
std::vector<uint8_t> SolidTga(uint16_t width, uint16_t height, uint8_t blue, uint8_t green, uint8_t red)
{
    // The header takes 18 bytes, with width and height stored low byte first: a width of 300 would
    // be written as 44, 1.
    std::vector<uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                                  static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8), 24, 0};
    // Pixels follow without row padding, so a 2 x 3 image adds 6 * 3 = 18 bytes to the header.
    for (int i = 0; i < width * height; ++i) {
        bytes.push_back(blue);
        bytes.push_back(green);
        bytes.push_back(red);
    }
    return bytes;
}

class ImageCacheTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ResetWorldGlobals();
        mApp = std::make_unique<Zest::ZestAppBase>();
        plat::CreateDirectory("img");
        for (const char* name : {"a", "b", "c", "perm", "menu", "locked"})
            WriteImage(std::string("img/") + name + ".tga");
        mCache = std::make_unique<cImageCache>();
    }
    void TearDown() override
    {
        // The cache goes before the application its images were loaded under. The explicit resets
        // matter because the fixture's fields would otherwise live on past AppTest::TearDown.
        mCache.reset();
        ResetWorldGlobals();  // while the application still exists
        mApp.reset();
        AppTest::TearDown();
    }

    static void WriteImage(const std::string& path)
    {
        std::vector<uint8_t> bytes = SolidTga(2, 3, 10, 20, 30);
        // A failed ASSERT returns from this helper only, so the calling test carries on.
        ASSERT_TRUE(plat::WriteFileAtomic(path, bytes.data(), bytes.size()));
        // Forgets earlier path lookups, so a file written after a failed request can be found. The
        // test of remembered failures needs this to show that the image cache itself holds on to
        // the miss.
        plat::ClearResolverCache();
    }

    // Keeps the order of the list, so comparing the result checks the order of the entries as well
    // as their presence.
    std::vector<std::string> Names(const std::vector<cImageCacheEntry*>& list) const
    {
        std::vector<std::string> names;
        for (const cImageCacheEntry* entry : list)
            names.push_back(entry->name);
        return names;
    }

    std::unique_ptr<Zest::ZestAppBase> mApp;
    std::unique_ptr<cImageCache> mCache;
};

TEST_F(ImageCacheTest, ANameIsLoadedOnceAndCounted)
{
    cImageCacheEntry* first = mCache->GetImage("IMG\\a.tga", 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->image, nullptr);
    cImageCacheEntry* second = mCache->GetImage("IMG\\a.tga", 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->useCount, 2);

    // Case counts in the cache's names, although both load the same file.
    cImageCacheEntry* other = mCache->GetImage("img\\a.tga", 0);
    EXPECT_NE(other, first);
    EXPECT_NE(other->image, first->image);
    EXPECT_EQ(Names(mCache->mImages), (std::vector<std::string>{"IMG\\a.tga", "img\\a.tga"}));
}

TEST_F(ImageCacheTest, NamesCompareOnTheirFirst128Characters)
{
    const std::string base(128, 'n');
    // No such file exists, but the entries are still made and compared. Both names are cut to the
    // same 128 characters and so share one entry.
    cImageCacheEntry* first = mCache->GetImage((base + "one").c_str(), 0);
    cImageCacheEntry* second = mCache->GetImage((base + "two").c_str(), 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->name, base);
    // A name of 127 characters is a different name, not a match on the shared beginning.
    cImageCacheEntry* shorter = mCache->GetImage(base.substr(0, 127).c_str(), 0);
    EXPECT_NE(shorter, first);
}

TEST_F(ImageCacheTest, AFailedLoadIsRememberedAndNotTriedAgain)
{
    cImageCacheEntry* entry = mCache->GetImage("img\\late.tga", 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->image, nullptr);
    WriteImage("img/late.tga");
    // The file exists by now, so a second attempt would succeed. The null image shows that the
    // entry alone answered, though the use count still rises.
    cImageCacheEntry* again = mCache->GetImage("img\\late.tga", 0);
    EXPECT_EQ(again, entry);
    EXPECT_EQ(again->image, nullptr);
    EXPECT_EQ(again->useCount, 2);
}

TEST_F(ImageCacheTest, LoadedImagesAreReadyForQuads)
{
    // This call goes past the cache, and the caller owns the image it gets.
    std::unique_ptr<Zest::Image> image(LoadCacheImage("img\\a.tga"));
    ASSERT_NE(image, nullptr);
    auto* memory = dynamic_cast<Zest::MemoryImage*>(image.get());
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->GetWidth(), 2);
    EXPECT_EQ(memory->GetHeight(), 3);
    EXPECT_EQ(memory->mNumRows, 1);
    EXPECT_NE(memory->mD3DFlags & 8, 0);
    EXPECT_NE(memory->mColorTable, nullptr);  // one colour: kept as a palette
    EXPECT_EQ(LoadCacheImage(nullptr), nullptr);
    EXPECT_EQ(LoadCacheImage("img\\none.tga"), nullptr);
}

// The cycle the game runs: permanent images at start, menu images during
// play, and two level loads that share one image.
TEST_F(ImageCacheTest, PurgesByGeneration)
{
    mCache->mPermanent = 1;
    mCache->GetImage("img\\perm.tga", 0);
    // Put back at once, or the images requested next would become permanent too.
    mCache->mPermanent = 0;

    mCache->GetImage("img\\menu.tga", 0);  // during play: generation 0
    mCache->PurgeUnlocked();
    EXPECT_EQ(Names(mCache->mImages), (std::vector<std::string>{"img\\perm.tga"}));

    // Level 1 loads a, b and a locked image.
    mCache->PurgeUnlocked();
    gLevelLoadCounter += 1;
    // While a level loads, requests are marked with that level's number, here 1.
    mCache->mGeneration = gLevelLoadCounter;
    mCache->GetImage("img\\a.tga", 0);
    mCache->GetImage("img\\b.tga", 0);
    mCache->GetImage("img\\locked.tga", 1);
    // Back to 0, the mark for requests made during play.
    mCache->mGeneration = 0;
    // The comparison is with gLevelLoadCounter, as mGeneration is already 0 again. a and b carry
    // 1, which equals the counter, and stay.
    mCache->PurgeOtherGenerations();
    EXPECT_EQ(Names(mCache->mImages),
              (std::vector<std::string>{"img\\perm.tga", "img\\a.tga", "img\\b.tga", "img\\locked.tga"}));

    // Creating the next level keeps what a level load requested.
    mCache->PurgeUnlocked();
    EXPECT_EQ(mCache->mImages.size(), 4u);

    // Level 2 requests b again and c: a, used only by level 1, goes.
    gLevelLoadCounter += 1;
    mCache->mGeneration = gLevelLoadCounter;
    // Requesting b again moves its mark from 1 to 2, while a keeps 1 and no longer matches the
    // counter. b's entry is reused, so it keeps its place ahead of the locked image.
    Zest::Image* b = mCache->GetImage("img\\b.tga", 0)->image;
    mCache->GetImage("img\\c.tga", 0);
    mCache->mGeneration = 0;
    mCache->PurgeOtherGenerations();
    EXPECT_EQ(Names(mCache->mImages),
              (std::vector<std::string>{"img\\perm.tga", "img\\b.tga", "img\\locked.tga", "img\\c.tga"}));
    EXPECT_EQ(mCache->GetImage("img\\b.tga", 0)->image, b);  // the same image, not reloaded

    // That request came during play: b is now generation 0 and the next
    // level's creation purges it; the locked and permanent ones stay.
    mCache->PurgeUnlocked();
    // c stays too: it was last requested under generation 2, and PurgeUnlocked takes unlocked
    // entries of generation 0 only.
    EXPECT_EQ(Names(mCache->mImages), (std::vector<std::string>{"img\\perm.tga", "img\\locked.tga", "img\\c.tga"}));
}

TEST_F(ImageCacheTest, LocksAccumulate)
{
    cImageCacheEntry* entry = mCache->GetImage("img\\a.tga", 0);
    EXPECT_EQ(entry->lock, 0);
    mCache->GetImage("img\\a.tga", 1);
    EXPECT_EQ(entry->lock, 1);
    mCache->GetImage("img\\a.tga", 0);  // a later request does not unlock it
    EXPECT_EQ(entry->lock, 1);
    mCache->PurgeUnlocked();
    gLevelLoadCounter = 5;
    // Marks the entry as belonging to level load 4 while the counter stands at 5. Only its lock
    // keeps it through the next purge, as it did through PurgeUnlocked at generation 0.
    mCache->mGeneration = 4;
    mCache->GetImage("img\\a.tga", 0);
    mCache->mGeneration = 0;
    mCache->PurgeOtherGenerations();
    ASSERT_EQ(mCache->mImages.size(), 1u);
    EXPECT_EQ(mCache->mImages[0], entry);
}

TEST_F(ImageCacheTest, SecondImagesAreANameSpaceOfTheirOwn)
{
    cImageCacheEntry* first = mCache->GetImage("img\\a.tga", 0);
    cImageCacheEntry* second = mCache->GetSecondImage("img\\a.tga");
    EXPECT_NE(second, first);
    EXPECT_EQ(mCache->GetSecondImage("img\\a.tga"), second);
    EXPECT_EQ(second->useCount, 2);
    EXPECT_EQ(second->lock, 0);

    mCache->mPermanent = 1;
    // GetSecondImage takes no lock argument, so a request made while mPermanent is set is how this
    // test gets a locked entry.
    cImageCacheEntry* kept = mCache->GetSecondImage("img\\b.tga");
    mCache->mPermanent = 0;
    EXPECT_EQ(kept->lock, 1);

    gLevelLoadCounter = 2;
    mCache->mGeneration = 1;
    mCache->GetSecondImage("img\\c.tga");
    mCache->mGeneration = 0;
    mCache->PurgeOtherGenerations();  // c: an older level's
    mCache->PurgeUnlocked();          // a: requested during play
    // Both purges cover the second list by the same rules as the first: a and c go, and the locked
    // b stays.
    EXPECT_EQ(Names(mCache->mSecondImages), (std::vector<std::string>{"img\\b.tga"}));
    EXPECT_TRUE(mCache->mImages.empty());
}

TEST_F(ImageCacheTest, RemoveImageDropsTheFirstEntryHoldingIt)
{
    cImageCacheEntry* a = mCache->GetImage("img\\a.tga", 1);
    Zest::Image* image = a->image;
    mCache->GetImage("img\\b.tga", 0);

    // Loaded outside the cache, so no entry holds this pointer. Removing it must change nothing,
    // and the test still owns the image.
    std::unique_ptr<Zest::Image> stranger(LoadCacheImage("img\\c.tga"));
    mCache->RemoveImage(stranger.get());
    mCache->RemoveImage(nullptr);
    EXPECT_EQ(mCache->mImages.size(), 2u);

    // The entry is gone after this call, so neither a nor image may be used again.
    mCache->RemoveImage(image);  // locked or not
    EXPECT_EQ(Names(mCache->mImages), (std::vector<std::string>{"img\\b.tga"}));
    // A later request loads the file again.
    EXPECT_NE(mCache->GetImage("img\\a.tga", 0)->image, nullptr);
}

TEST_F(ImageCacheTest, InitAndClearEmptyTheCache)
{
    mCache->mPermanent = 1;
    mCache->mGeneration = 3;
    mCache->GetImage("img\\a.tga", 1);
    mCache->GetSecondImage("img\\b.tga");
    // Unlike the purges, Init drops locked and permanent entries too, and it resets the two
    // request settings.
    mCache->Init();
    EXPECT_TRUE(mCache->mImages.empty());
    EXPECT_TRUE(mCache->mSecondImages.empty());
    EXPECT_EQ(mCache->mPermanent, 0);
    EXPECT_EQ(mCache->mGeneration, 0);
    // Room is reserved up front, so the list need not reallocate for its first 1000 entries.
    EXPECT_GE(mCache->mImages.capacity(), 1000u);
}

TEST_F(ImageCacheTest, ResetDeletesTheGlobalCache)
{
    // ResetWorldGlobals deletes this object, so it must come from new and must not be deleted here
    // as well.
    gImageCache = new cImageCache;
    gImageCache->GetImage("img\\a.tga", 1);
    gLevelLoadCounter = 7;
    ResetWorldGlobals();
    EXPECT_EQ(gImageCache, nullptr);
    EXPECT_EQ(gLevelLoadCounter, 0);
}

// Uses no fixture, so no application object is created for it. The first check makes sure that
// none is left over from another test.
TEST(ImageCacheNoAppTest, WithoutAnApplicationNothingLoads)
{
    ASSERT_EQ(Zest::gAppBase, nullptr);
    cImageCache cache;
    cImageCacheEntry* entry = cache.GetImage("img\\a.tga", 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->image, nullptr);
    // A null name is the empty name.
    EXPECT_EQ(cache.GetImage(nullptr, 0), cache.GetImage("", 0));
}

} // namespace
