// The application's images live on its display: loaded files, copies and
// the "!" shared images are surface images once a display is running, and
// read back the pixels they were made from.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "display/surface/DDImage.h"
#include "media/imagefiles/ImageLib.h"
#include "media/images/Image.h"
#include "tests/display/DisplayImageFixture.h"

namespace {

class AppImagesTest : public displaytest::DisplayImageTest {
protected:
    void SetUp() override
    {
        DisplayImageTest::SetUp();
        Start(plat::kFormatX8R8G8B8);
        mApp->mDDInterface = mDisplay.get();
    }

    void TearDown() override
    {
        mApp->mDDInterface = nullptr;
        DisplayImageTest::TearDown();
    }

    // A 3 x 2 opaque picture written as a PNG file in the test's folder.
    std::string WritePicture()
    {
        ImageLib::Image picture;
        EXPECT_TRUE(picture.Create(3, 2));
        for (int i = 0; i < 6; ++i)
            picture.GetBits()[i] = kPixels[i];
        std::string path = mFolder + "/picture.png";
        EXPECT_TRUE(ImageLib::WritePNG(path, &picture));
        return path;
    }

    static std::vector<uint32_t> Pixels(Zest::MemoryImage& image)
    {
        const uint32_t* bits = image.GetBits();
        return std::vector<uint32_t>(bits, bits + image.GetWidth() * image.GetHeight());
    }

    static constexpr uint32_t kPixels[6] = {0xFF102030, 0xFF405060, 0xFF708090,
                                            0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203};
};

TEST_F(AppImagesTest, LoadedFilesAndCopiesAreSurfaceImages)
{
    std::unique_ptr<Zest::MemoryImage> loaded(mApp->LoadImageFile(WritePicture(), true));
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(dynamic_cast<Zest::DDImage*>(loaded.get()), nullptr);
    EXPECT_EQ(Pixels(*loaded), std::vector<uint32_t>(std::begin(kPixels), std::end(kPixels)));

    std::unique_ptr<Zest::MemoryImage> copy(mApp->DuplicateImage(loaded.get(), Zest::Rect(1, 0, 2, 2)));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(dynamic_cast<Zest::DDImage*>(copy.get()), nullptr);
    // The copy is drawn through the surface's opaque blend, which keeps
    // channel x 255 / 256 of each channel (white becomes 254).
    auto blended = [](uint32_t argb) {
        uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            out |= ((((argb >> shift) & 0xFFu) * 255u) >> 8) << shift;
        return out;
    };
    EXPECT_EQ(Pixels(*copy), (std::vector<uint32_t>{blended(0xFF405060), blended(0xFF708090), blended(0xFFD0E0F0),
                                                     blended(0xFF010203)}));
}

TEST_F(AppImagesTest, NamedEmptySharedImageIsASurfaceImage)
{
    Zest::SharedImageHandle handle = mApp->GetSharedImage("!scratch", "", nullptr);
    EXPECT_NE(dynamic_cast<Zest::DDImage*>(handle.GetImage()), nullptr);
    // The image goes while its display still stands.
    handle.Release();
    mApp->CleanupSharedImages();
}

TEST_F(AppImagesTest, WithoutADisplayImagesStayInMemory)
{
    mApp->mDDInterface = nullptr;
    std::unique_ptr<Zest::MemoryImage> loaded(mApp->LoadImageFile(WritePicture(), true));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(dynamic_cast<Zest::DDImage*>(loaded.get()), nullptr);
    EXPECT_EQ(Pixels(*loaded), std::vector<uint32_t>(std::begin(kPixels), std::end(kPixels)));
}

} // namespace
