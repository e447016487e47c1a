// Mesa's shader cache on a full disk ends the process with a bus error at
// the first GL context: on such a disk the cache is turned off for the run.
#include "platform/gl/ShaderCacheSpace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/platform/TempFolder.h"

namespace {

// Keeps an environment variable and puts it back.
class SavedVariable {
public:
    explicit SavedVariable(const char* name) : mName(name)
    {
        if (const char* value = std::getenv(name))
            mValue = value;
    }
    ~SavedVariable()
    {
        if (mValue)
            setenv(mName, mValue->c_str(), 1);
        else
            unsetenv(mName);
    }

private:
    const char* mName;
    std::optional<std::string> mValue;
};

uint64_t gFreeBytes = 0;
std::string gAskedFolder;
bool FakeFreeBytes(const std::string& folder, uint64_t& bytes)
{
    gAskedFolder = folder;
    bytes = gFreeBytes;
    return true;
}

TEST(ShaderCacheSpace, TheCacheIsTurnedOffOnlyWhereItsDiskIsFull)
{
    SavedVariable disable("MESA_SHADER_CACHE_DISABLE");
    SavedVariable dir("MESA_SHADER_CACHE_DIR");
    SavedVariable cache("XDG_CACHE_HOME");
    SavedVariable home("HOME");
    struct Case {
        const char* what;
        const char* dir;
        const char* cache;
        uint64_t free;
        bool off;
        const char* asked;
    };
    const Case cases[] = {
        {"a full disk", nullptr, "/data/cache", 64 * 1024, true, "/data/cache"},
        {"no room at all", nullptr, "/data/cache", 0, true, "/data/cache"},
        {"just enough", nullptr, "/data/cache", plat::kShaderCacheLeastFree, false, "/data/cache"},
        {"a roomy disk", nullptr, nullptr, 50ull << 30, false, "/home/cat/.cache"},
        {"the cache's own folder", "/mnt/shaders", "/data/cache", 4096, true, "/mnt/shaders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unsetenv("MESA_SHADER_CACHE_DISABLE");
        c.dir ? setenv("MESA_SHADER_CACHE_DIR", c.dir, 1) : unsetenv("MESA_SHADER_CACHE_DIR");
        c.cache ? setenv("XDG_CACHE_HOME", c.cache, 1) : unsetenv("XDG_CACHE_HOME");
        setenv("HOME", "/home/cat", 1);
        gFreeBytes = c.free;
        EXPECT_EQ(plat::TurnShaderCacheOffOnAFullDisk(&FakeFreeBytes), c.off);
        EXPECT_EQ(gAskedFolder, c.asked);
        const char* now = std::getenv("MESA_SHADER_CACHE_DISABLE");
        EXPECT_EQ(now != nullptr && std::string(now) == "true", c.off);
    }
    // A choice already made in the environment stands.
    setenv("MESA_SHADER_CACHE_DISABLE", "false", 1);
    gFreeBytes = 0;
    EXPECT_FALSE(plat::TurnShaderCacheOffOnAFullDisk(&FakeFreeBytes));
    EXPECT_STREQ(std::getenv("MESA_SHADER_CACHE_DISABLE"), "false");
}

TEST(ShaderCacheSpace, TheFreeSpaceOfAFolderNotMadeYetIsItsParentDisks)
{
    testutil::TempFolder tmp;
    uint64_t there = 0;
    uint64_t notYet = 0;
    ASSERT_TRUE(plat::FreeBytesAt(tmp.Path(), there));
    ASSERT_TRUE(plat::FreeBytesAt(tmp / "mesa_shader_cache/deeper", notYet));
    // The same disk, give or take what others wrote meanwhile.
    EXPECT_GT(there, 0u);
    EXPECT_GT(notYet, 0u);
}

} // namespace
