#pragma once
// What the font and resource tests share: the headless application world of
// the core tests with an application that keeps its error reports instead
// of showing them, and writers for the text and picture files they read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "media/imagefiles/ImageLib.h"
#include "media/images/MemoryImage.h"
#include "tests/core/AppFixture.h"
#include "tests/platform/TempFolder.h"

namespace fonttest {

class RecordingApp : public Zest::ZestAppBase {
public:
    void ShowError(const std::string& text) override { mErrors.push_back(text); }

    std::vector<std::string> mErrors;
};

class FontAppTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        mApp = std::make_unique<RecordingApp>();
    }
    void TearDown() override
    {
        mApp.reset();
        AppTest::TearDown();
    }

    // Below the working folder, which is the test's own.
    static void WriteText(const std::string& path, const std::string& text) { testutil::MakeFile(path, text); }

    // A PNG of width x height 0xAARRGGBB pixels, rows top first.
    static void WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels)
    {
        testutil::MakeFile(path);
        ImageLib::Image image;
        ASSERT_TRUE(image.Create(width, height));
        for (size_t i = 0; i < pixels.size(); ++i)
            image.GetBits()[i] = pixels[i];
        ASSERT_TRUE(ImageLib::WritePNG(path, &image));
    }

    static void WriteSolidPng(const std::string& path, int width, int height, uint32_t color)
    {
        WritePng(path, width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), color));
    }

    std::unique_ptr<RecordingApp> mApp;
};

// A software image filled with one colour.
inline std::unique_ptr<Zest::MemoryImage> MakeCanvas(Zest::ZestAppBase* app, int width, int height, uint32_t color)
{
    auto image = std::make_unique<Zest::MemoryImage>(app);
    std::vector<uint32_t> pixels(static_cast<size_t>(width * height), color);
    image->SetBits(pixels.data(), width, height, true);
    return image;
}

// The canvas as rows of characters: a pixel within 2 of a colour of the
// legend in every channel gets its letter, any other pixel '?'. The margin
// lets copies through the software blender, which may round a channel of
// 255 down by one, count as the colour.
inline std::vector<std::string> Picture(Zest::MemoryImage* image, const std::vector<std::pair<uint32_t, char>>& legend)
{
    std::vector<std::string> rows;
    const uint32_t* bits = image->GetBits();
    for (int y = 0; y < image->GetHeight(); ++y) {
        std::string row;
        for (int x = 0; x < image->GetWidth(); ++x) {
            uint32_t pixel = bits[static_cast<size_t>(y * image->GetWidth() + x)];
            char c = '?';
            for (const auto& [color, letter] : legend) {
                bool near = true;
                for (int shift = 0; shift < 32; shift += 8) {
                    int a = static_cast<int>((color >> shift) & 0xFF);
                    int b = static_cast<int>((pixel >> shift) & 0xFF);
                    if (a - b > 2 || b - a > 2)
                        near = false;
                }
                if (near)
                    c = letter;
            }
            row += c;
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace fonttest
