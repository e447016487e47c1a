/*
 * Exercises how the application hands out images by name and variant, keeps them registered, and
 * drops them once no handle is left. The tests ask for handles through GetSharedImage and then
 * read mImageSet, mSharedImageMap and mCleanupSharedImages directly. The last group runs such
 * operations on a second thread while the display's lock is held here, to show that they wait for
 * it. Handles and images are locals of a test body, so they are gone before TearDown destroys the
 * application they refer to.
 */
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "core/threads/CriticalSection.h"
#include "display/DDInterface.h"
#include "media/images/MemoryImage.h"
#include "tests/core/AppFixture.h"

using testsupport::AppTest;

namespace {

class SharedImagesTest : public AppTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the application lives wholly
        // inside it.
        AppTest::SetUp();
        mApp = std::make_unique<Zest::ZestAppBase>();
    }
    void TearDown() override
    {
        mApp.reset();
        AppTest::TearDown();
    }

    // Compares addresses only and reads nothing through the pointer, so a test may ask about an
    // image that has already been destroyed.
    bool InImageSet(Zest::Image* image) const
    {
        for (Zest::MemoryImage* entry : mApp->mImageSet) {
            if (entry == image)
                return true;
        }
        return false;
    }

    std::unique_ptr<Zest::ZestAppBase> mApp;
};

// Two requests made one after the other, and whether they must end at the same image.
struct LookupCase {
    const char* first;
    const char* firstVariant;
    const char* second;
    const char* secondVariant;
    bool same;
};

class SharedImageLookupTest : public SharedImagesTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(SharedImageLookupTest, NamesAndVariantsIgnoreCase)
{
    const LookupCase& c = GetParam();
    bool isNew = false;
    Zest::SharedImageHandle first = mApp->GetSharedImage(c.first, c.firstVariant, &isNew);
    EXPECT_TRUE(isNew);
    ASSERT_NE(first.GetImage(), nullptr);
    Zest::SharedImageHandle second = mApp->GetSharedImage(c.second, c.secondVariant, &isNew);
    // isNew still holds true from the first request, so a shared entry passes only if the second
    // call writes false itself.
    EXPECT_EQ(isNew, !c.same);
    ASSERT_NE(second.GetImage(), nullptr);
    // Both handles are still held, so equal pointers mean one shared image and not an address used
    // again after a release.
    EXPECT_EQ(first.GetImage() == second.GetImage(), c.same);
}

// A difference in case alone shares the image; another variant ("a" and "b") or a longer name
// ("!canvas2") does not.
INSTANTIATE_TEST_SUITE_P(App, SharedImageLookupTest,
                         ::testing::Values(LookupCase{"!Canvas", "glow", "!CANVAS", "GLOW", true},
                                           LookupCase{"!canvas", "", "!Canvas", "", true},
                                           LookupCase{"!canvas", "a", "!canvas", "b", false},
                                           LookupCase{"!canvas", "", "!canvas2", "", false}));

// Names not starting with '!' are files; a file that cannot be read leaves
// its entry, and the next request gets that entry again.
TEST_F(SharedImagesTest, UnreadableFileKeepsAnEmptyEntry)
{
    bool isNew = false;
    Zest::SharedImageHandle first = mApp->GetSharedImage("images\\missing", "", &isNew);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(first.GetImage(), nullptr);
    Zest::SharedImageHandle second = mApp->GetSharedImage("IMAGES\\MISSING", "", &isNew);
    EXPECT_FALSE(isNew);
    // The images are both null here, so comparing them would prove nothing; the entries show that
    // it is the same one.
    EXPECT_EQ(second.mEntry, first.mEntry);
    EXPECT_EQ(mApp->mSharedImageMap.size(), 1u);
}

// The file is written as "pic.tga" but asked for as "Pic", so the lookup must supply the extension
// and find the name in another case, while mFilePath keeps the name as it was asked for.
TEST_F(SharedImagesTest, FilesAreReadIntoRegisteredImages)
{
    // An uncompressed 24-bit TGA of 2 x 1 pixels, blue, green, red each.
    const unsigned char tga[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0,
                                 0x33, 0x22, 0x11, 0x66, 0x55, 0x44};
    std::FILE* file = std::fopen("pic.tga", "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(tga, 1, sizeof(tga), file), sizeof(tga));
    // Closing flushes the buffered bytes; without it the request below could find an incomplete
    // file.
    std::fclose(file);

    bool isNew = false;
    Zest::SharedImageHandle handle = mApp->GetSharedImage("Pic", "", &isNew);
    EXPECT_TRUE(isNew);
    // The handle gives the base type. The cast yields null for any other kind of image, and the
    // assertion then stops the test before the reads below.
    auto* image = dynamic_cast<Zest::MemoryImage*>(handle.GetImage());
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(InImageSet(image));
    EXPECT_EQ(image->mFilePath, "Pic");
    ASSERT_EQ(image->GetWidth(), 2);
    ASSERT_EQ(image->GetHeight(), 1);
    // The first three pixel bytes are 0x33, 0x22, 0x11 for blue, green, red, which gives 0x112233.
    // The file carries no alpha, so the image fills in 0xFF.
    EXPECT_EQ(image->GetBits()[0], 0xFF112233u);
    EXPECT_EQ(image->GetBits()[1], 0xFF445566u);
}

TEST_F(SharedImagesTest, EmptyDisplayImageIsRegistered)
{
    // The last argument may be null when the caller does not care whether the entry is new. No
    // file is needed for a '!' name: the image starts with no size, but is registered all the
    // same.
    Zest::SharedImageHandle handle = mApp->GetSharedImage("!scratch", "", nullptr);
    Zest::Image* image = handle.GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 0);
    EXPECT_TRUE(InImageSet(image));
}

TEST_F(SharedImagesTest, ReleasedImagesGoAtTheEndOfTheNextUpdate)
{
    Zest::SharedImageHandle kept = mApp->GetSharedImage("!kept", "", nullptr);
    Zest::Image* released;
    {
        Zest::SharedImageHandle handle = mApp->GetSharedImage("!released", "", nullptr);
        // A second handle on the same entry: the entry is unused only after both have gone at the
        // closing brace. The raw pointer kept below does not count as a use.
        Zest::SharedImageHandle copy = handle;
        released = handle.GetImage();
    }
    // The last release only asks for the clean-up.
    EXPECT_TRUE(mApp->mCleanupSharedImages);
    EXPECT_TRUE(InImageSet(released));
    EXPECT_EQ(mApp->mSharedImageMap.size(), 2u);

    // The update runs the clean-up that the release asked for. It drops the unused entry with its
    // image, spares the one still held by a handle, and clears the request.
    mApp->UpdateWidgets();
    EXPECT_FALSE(InImageSet(released));
    EXPECT_TRUE(InImageSet(kept.GetImage()));
    EXPECT_EQ(mApp->mSharedImageMap.size(), 1u);
    EXPECT_FALSE(mApp->mCleanupSharedImages);

    // Asking again makes a new entry.
    bool isNew = false;
    Zest::SharedImageHandle again = mApp->GetSharedImage("!RELEASED", "", &isNew);
    EXPECT_TRUE(isNew);
}

// The counterpart of the test above: an entry without users is not enough, the clean-up also needs
// the flag.
TEST_F(SharedImagesTest, UnusedEntriesWaitForTheRequest)
{
    Zest::Image* image;
    {
        Zest::SharedImageHandle handle = mApp->GetSharedImage("!idle", "", nullptr);
        image = handle.GetImage();
    }
    // The release at the brace has just set the flag; clearing it turns the next call into one
    // without a request.
    mApp->mCleanupSharedImages = false;
    mApp->CleanupSharedImages();
    EXPECT_TRUE(InImageSet(image));
    EXPECT_EQ(mApp->mSharedImageMap.size(), 1u);
}

TEST_F(SharedImagesTest, DuplicateCopiesTheRectangleAndTheCelGrid)
{
    Zest::MemoryImage source(mApp.get());
    source.Create(4, 4);
    uint32_t* bits = source.GetBits();
    // Each pixel is opaque and carries its own index in the blue channel, so a copied pixel tells
    // where it came from.
    for (uint32_t i = 0; i < 16; ++i)
        bits[i] = 0xFF000000u | i;
    source.OnBitsChanged();
    source.mNumCols = 2;
    source.mNumRows = 2;

    // The rectangle is x, y, width, height: it starts at column 1, row 2 and reaches the source's
    // last column and row. The caller owns the returned image. The cel grid is copied as it
    // stands, not scaled to the smaller size.
    std::unique_ptr<Zest::MemoryImage> copy(mApp->DuplicateImage(&source, Zest::Rect(1, 2, 3, 2)));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(InImageSet(copy.get()));
    EXPECT_EQ(copy->GetWidth(), 3);
    EXPECT_EQ(copy->GetHeight(), 2);
    EXPECT_EQ(copy->mNumCols, 2);
    EXPECT_EQ(copy->mNumRows, 2);
    // Each pixel comes from the rectangle's place in the source, laid over
    // the copy's transparent start (an opaque channel c lands as c * 255 >> 8).
    const uint32_t* out = copy->GetBits();
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 3; ++x) {
            // For the copy's first pixel this is 2 * 4 + 0 + 1 = 9, and 9 * 255 >> 8 gives 8; for
            // its last it is 15, which gives 14.
            uint32_t from = (y + 2) * 4 + x + 1;
            EXPECT_EQ(out[y * 3 + x], 0xFF000000u | (from * 255 >> 8)) << x << "," << y;
        }
    }
}

// With a display, the image set and the shared-image map change only under
// the display's lock: while this thread holds it, the other thread's work
// cannot finish, and once it is let go the work is done.
struct LockedCase {
    const char* name;
    std::function<void(Zest::ZestAppBase&)> work;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name; otherwise it would
// print the bytes of the struct.
void PrintTo(const LockedCase& c, std::ostream* out)
{
    *out << c.name;
}

class ImageLockTest : public SharedImagesTest, public ::testing::WithParamInterface<LockedCase> {};

TEST_P(ImageLockTest, WaitsForTheDisplayLock)
{
    // The lock belongs to the display object, so one must be attached before the worker starts.
    mApp->mDDInterface = new Zest::DDInterface(mApp.get());
    size_t setBefore = mApp->mImageSet.size();
    size_t mapBefore = mApp->mSharedImageMap.size();
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    // Declared outside the locked block so that the join comes after the lock is let go; joining
    // while holding it would wait for ever.
    std::thread worker;
    {
        // Taken before the thread exists, so the worker cannot get to the lock first.
        Zest::AutoCrit hold(mApp->mDDInterface->mCritSect);
        worker = std::thread([&] {
            started = true;
            GetParam().work(*mApp);
            done = true;
        });
        // Gives the worker every chance to get past the lock if it could.
        while (!started)
            std::this_thread::yield();
        for (int i = 0; i < 10000; ++i)
            std::this_thread::yield();
        // These checks must not return early: leaving the function with the thread unjoined would
        // end the whole program. The sizes are read while the lock is still held.
        EXPECT_FALSE(done) << GetParam().name;
        EXPECT_EQ(mApp->mImageSet.size(), setBefore) << GetParam().name;
        EXPECT_EQ(mApp->mSharedImageMap.size(), mapBefore) << GetParam().name;
    }
    worker.join();
    EXPECT_TRUE(done);
}

INSTANTIATE_TEST_SUITE_P(
    App, ImageLockTest,
    ::testing::Values(
        LockedCase{"registration",
                   [](Zest::ZestAppBase& app) {
                       // The constructor enters the image in the set, so it is the first thing
                       // that has to wait.
                       Zest::MemoryImage image(&app);
                   }},
        LockedCase{"shared image",
                   [](Zest::ZestAppBase& app) {
                       Zest::SharedImageHandle handle = app.GetSharedImage("!locked", "", nullptr);
                   }},
        LockedCase{"clean-up",
                   [](Zest::ZestAppBase& app) {
                       // Without the request the clean-up would leave the entries alone, as the
                       // test of unused entries shows.
                       app.mCleanupSharedImages = true;
                       app.CleanupSharedImages();
                   }},
        LockedCase{"walks", [](Zest::ZestAppBase& app) {
                       app.ReleaseNativeImageData();
                       app.ReapplyImageOptions();
                       app.ReleaseImageCaches();
                   }}));

} // namespace
