/*
 * Checks how way points in a folder form a path: the order and segment lengths they hold after
 * Init, the point found at a given distance, and the projection of a point back to a distance. The
 * fixture holds one folder and its points, filled either by MakePath or, for the sort key, from
 * chunk bytes read back into objects. Both ways add all the points before the first Init. The
 * parameterised tests use one path with segments of 5 and 6, so their expected distances can be
 * worked out by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tools/LevelWriter.h"
#include "world/objects/Folder.h"
#include "world/objects/ObjectFactory.h"
#include "world/level/WayPoint.h"
#include "tests/world/LevelChunks.h"
#include "tests/world/WorldFixture.h"

using worldtest::WorldTest;

namespace {

// A folder of way points whose box centres are the given points, each
// initialised as the level does once the file is read.
class PathTest : public WorldTest {
protected:
    void MakePath(const std::vector<std::vector<float>>& centres)
    {
        for (const auto& c : centres) {
            auto point = std::make_unique<cWayPoint>();
            // The box 2 x 4 about the position: centre = position + (1, 2).
            point->mCollisionOffset[0] = 0;
            point->mCollisionOffset[1] = 0;
            point->mCollisionSize[0] = 2;
            point->mCollisionSize[1] = 4;
            point->mPosition[0] = c[0] - 1;
            point->mPosition[1] = c[1] - 2;
            // ASSERT_TRUE returns from the enclosing function on failure, so MakePath has to
            // return void.
            ASSERT_TRUE(mFolder.AddChild(point.get()));
            mPoints.push_back(std::move(point));
        }
        // A second loop, because a segment's length depends on the point after it: the neighbour
        // must be in the folder before Init runs.
        for (auto& point : mPoints)
            point->Init();
    }

    cFolder mFolder;
    // Owns the points, while the folder is handed raw pointers. Declared after mFolder, so the
    // points are destroyed before it.
    std::vector<std::unique_ptr<cWayPoint>> mPoints;
};

TEST_F(PathTest, InitGivesEachPointItsPlaceAndSegment)
{
    MakePath({{0, 0}, {3, 4}, {3, 10}});
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(mPoints[k]->mIndex, k);
    // From (0, 0) to (3, 4) is 5, from (3, 4) to (3, 10) is 6: lengths run between box centres.
    EXPECT_EQ(mPoints[0]->mSegmentLength, 5);
    EXPECT_EQ(mPoints[1]->mSegmentLength, 6);
    EXPECT_EQ(mPoints[2]->mSegmentLength, 0);  // the last point has no segment
    // The start position is the box's position, not its centre: (3, 4) - (1, 2) = (2, 2).
    EXPECT_EQ(mPoints[1]->mStartPosition[0], 2);
    EXPECT_EQ(mPoints[1]->mStartPosition[1], 2);
}

TEST_F(PathTest, SortKeyFromTheFileOrdersThePath)
{
    mFolder.mSortMode = kSortKey;
    const uint32_t keys[3] = {30, 10, 20};
    const float xs[3] = {0, 100, 50};
    for (int k = 0; k < 3; ++k) {
        leveltools::ObjectChunk chunk;
        // The checks below tie property 99 to the sort key and 39 to x. The keys are out of order
        // on purpose, so adding order alone would give the wrong indices.
        chunk.properties.UInt(99, keys[k]).Float(39, xs[k]);
        std::vector<uint8_t> bytes = leveltools::ObjectChunkBytes(chunk);
        cProto fileTemplate(kWayPointType);
        cDynamic* made = CreateObjectByType(kWayPointType);
        made->Attach(nullptr, &fileTemplate);
        worldtest::ReadObjectChunk(bytes, *made);
        cWayPoint* point = made->AsWayPoint();
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->GetSortKey(), static_cast<int32_t>(keys[k]));
        mFolder.AddChild(point);
        mPoints.emplace_back(point);
    }
    for (auto& point : mPoints)
        point->Init();
    // Keys 10, 20, 30: x 100, 50, 0.
    EXPECT_EQ(mPoints[1]->mIndex, 0);
    EXPECT_EQ(mPoints[2]->mIndex, 1);
    EXPECT_EQ(mPoints[0]->mIndex, 2);
    // From x 100 to x 50. The point made first has the highest key, so it ends the path and has no
    // segment.
    EXPECT_EQ(mPoints[1]->mSegmentLength, 50);
    EXPECT_EQ(mPoints[0]->mSegmentLength, 0);
}

struct AtDistanceCase {
    float distance;
    float x, y;
    // The distance is read and written back: held to 0 at the start and to the path's length at
    // the end.
    float distanceAfter;
    // -1 at or before the start, 0 along the path, 1 at the end or past it.
    int8_t result;
};

class PathAtDistanceTest : public PathTest, public ::testing::WithParamInterface<AtDistanceCase> {};

TEST_P(PathAtDistanceTest, PointAtADistanceAlongThePath)
{
    MakePath({{0, 0}, {3, 4}, {3, 10}});  // segments of 5 and 6, length 11
    const AtDistanceCase& c = GetParam();
    float distance = c.distance;
    // No case expects -99, so a point left unwritten fails the test.
    float point[2] = {-99, -99};
    EXPECT_EQ(PathPointAtDistance(&distance, &mFolder, point), c.result);
    EXPECT_FLOAT_EQ(point[0], c.x);
    EXPECT_FLOAT_EQ(point[1], c.y);
    EXPECT_EQ(distance, c.distanceAfter);
}

// For 8, the first segment uses up 5 and the other 3 run up the second from (3, 4) to (3, 7).
INSTANTIATE_TEST_SUITE_P(Distances, PathAtDistanceTest,
                         ::testing::Values(AtDistanceCase{-3, 0, 0, 0, -1},      // before the start
                                           AtDistanceCase{0, 0, 0, 0, -1},       // 0 counts as before
                                           AtDistanceCase{2.5f, 1.5f, 2, 2.5f, 0},
                                           AtDistanceCase{5, 3, 4, 5, 0},        // a segment starts at its sum
                                           AtDistanceCase{8, 3, 7, 8, 0},
                                           AtDistanceCase{11, 3, 10, 11, 1},     // exactly the length: the end
                                           AtDistanceCase{40, 3, 10, 11, 1}));

struct ProjectCase {
    float x, y;
    // Not held to the path's length: it may be negative or more than 11.
    float distance;
    // Whether the point lies close enough to the line: half a unit passes, 2.4 does not.
    bool onPath;
};

class PathProjectTest : public PathTest, public ::testing::WithParamInterface<ProjectCase> {};

TEST_P(PathProjectTest, ProjectsOntoTheNearestSegmentLine)
{
    MakePath({{0, 0}, {3, 4}, {3, 10}});
    const ProjectCase& c = GetParam();
    const float point[2] = {c.x, c.y};
    float distance = -1;
    EXPECT_EQ(ProjectOntoPath(&mFolder, point, &distance), c.onPath);
    EXPECT_FLOAT_EQ(distance, c.distance);
}

// For (6, 4), the first line's direction is (0.6, 0.8), so the distance is 3.6 + 3.2 = 6.8. The
// point is 2.4 off that line but 3 off the second, so the first wins although 6.8 is past its end
// at 5.
INSTANTIATE_TEST_SUITE_P(
    Points, PathProjectTest,
    ::testing::Values(ProjectCase{1.5f, 2, 2.5f, true},    // on the first segment
                      ProjectCase{3, 7, 8, true},          // on the second: 5 + 3
                      ProjectCase{3.5f, 9, 10, true},      // half a unit beside it
                      ProjectCase{6, 4, 6.8f, false},      // nearest the first line run on, 2.4 off it
                      ProjectCase{3, 13, 14, true},        // past the end, on the line run on
                      ProjectCase{-3, -4, -5, true}));     // before the start, likewise

TEST_F(PathTest, OnePointIsAPathOfLengthZero)
{
    MakePath({{7, 7}});
    float distance = -1;
    const float far[2] = {100, 100};
    // With no segment there is no line to be off, so even a far point counts as on the path, at
    // distance 0.
    EXPECT_TRUE(ProjectOntoPath(&mFolder, far, &distance));
    EXPECT_EQ(distance, 0);
    float point[2];
    distance = 4;
    // 4 is past a length of 0, so the result is the end, at the single point.
    EXPECT_EQ(PathPointAtDistance(&distance, &mFolder, point), 1);
    EXPECT_EQ(point[0], 7);
    EXPECT_EQ(point[1], 7);
    EXPECT_EQ(distance, 0);
}

TEST_F(PathTest, AnEmptyFolderIsNoPath)
{
    mFolder.mPosition[0] = 12;
    mFolder.mPosition[1] = 34;
    float distance = 5;
    const float at[2] = {12, 34};
    // The point asked about is the folder's own position, and it still does not count as on a
    // path.
    EXPECT_FALSE(ProjectOntoPath(&mFolder, at, &distance));
    EXPECT_EQ(distance, 0);
    float point[2] = {0, 0};
    distance = 5;
    EXPECT_EQ(PathPointAtDistance(&distance, &mFolder, point), -1);
    EXPECT_EQ(distance, 0);
    // With no points to go by, the folder's own position is given back.
    EXPECT_EQ(point[0], 12);
    EXPECT_EQ(point[1], 34);
}

} // namespace
