#pragma once
// What object-model tests share: the sine and cosine tables built, an image
// cache that hands out images made in the test, and every world global put
// back afterwards.
#include <gtest/gtest.h>

#include <string>

#include "world/ImageCache.h"
#include "world/SinCos.h"
#include "world/WorldGlobals.h"
#include "tests/world/QuadRecorder.h"

namespace worldtest {

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetWorldGlobals();
        BuildSinCosTables();
        gImageCache = new cImageCache();
    }
    void TearDown() override { ResetWorldGlobals(); }

    // An image the cache already holds under name, so requests of the name
    // get it without loading a file. The cache owns it.
    PlainImage* AddCachedImage(const std::string& name, int32_t width, int32_t height, bool second = false)
    {
        auto* image = new PlainImage(width, height);
        auto* entry = new cImageCacheEntry();
        entry->name = name;
        entry->image = image;
        (second ? gImageCache->mSecondImages : gImageCache->mImages).push_back(entry);
        return image;
    }
};

} // namespace worldtest
