// The sample data generator run as the build runs it: two runs give the same
// files byte for byte, and a run keeps the player's files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/platform/TempFolder.h"

namespace {

// Every regular file below root by its relative path, with its bytes.
std::map<std::string, std::string> ReadTree(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), root).generic_string()] = testutil::ReadText(entry.path());
    }
    return files;
}

int RunGenerator(const std::string& root)
{
    std::string command = std::string("\"") + SAMPLEDATA_PROGRAM + "\" \"" + root + "\"";
    return std::system(command.c_str());
}

// The second run writes into a folder where a player already plays: the
// tree around the player's files comes out the same, and those stay.
TEST(SampleData, TwoRunsWriteTheSameBytesAndKeepThePlayersFiles)
{
    testutil::TempFolder first;
    testutil::TempFolder second;
    testutil::MakeFile(second / "profile.dat", "player");
    testutil::MakeFile(second / "highscore.dat", "scores");
    ASSERT_EQ(RunGenerator(first.Path()), 0);
    ASSERT_EQ(RunGenerator(second.Path()), 0);
    EXPECT_EQ(testutil::ReadText(second / "profile.dat"), "player");
    EXPECT_EQ(testutil::ReadText(second / "highscore.dat"), "scores");

    std::map<std::string, std::string> a = ReadTree(first.Path());
    std::map<std::string, std::string> b = ReadTree(second.Path());
    b.erase("profile.dat");
    b.erase("highscore.dat");
    ASSERT_TRUE(a.count("main.pak"));
    ASSERT_TRUE(a.count("data/data.xml"));
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [path, bytes] : a) {
        ASSERT_TRUE(b.count(path)) << path;
        EXPECT_TRUE(b.at(path) == bytes) << path << " differs between runs";
    }
    // The player's files and the test-mode switch are never part of it.
    for (const char* name : {"profile.dat", "highscore.dat", "record.dat", "test.map"}) {
        for (const auto& [path, bytes] : a)
            EXPECT_NE(std::filesystem::path(path).filename().string(), name) << path;
    }
}

} // namespace
