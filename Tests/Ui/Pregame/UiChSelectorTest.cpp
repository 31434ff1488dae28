// The region picture a character's card shows.
#include <gtest/gtest.h>

#include <cstring>

#include "Base/rtl/Array.h"
#include "Client/Net/GcAppMsg.h"
#include "Ui/Pregame/PlaceholderGameWorld.h"
#include "Ui/Pregame/UiChSelector.h"
#include "Ui/Pregame/UiChSummary.h"

namespace {

GcCharacterSummary AtMap(uint32_t mapId) {
    CUiChSummary d;
    UiChSummaryReset(&d, mapId);
    Array<uint8_t> out(64);
    UiChSummaryEncode(&d, &out);
    GcCharacterSummary s{};
    s.dataSize = out.count;
    std::memcpy(s.data, out.data, out.count);
    return s;
}

struct UiChSelectorRegionTest : ::testing::Test {
    void TearDown() override { ConstMissionPlaceholderReset(); }
};

}  // namespace

TEST(UiChRegionPicture, TableAndRegionsAboveTheLast) {
    const uint32_t want[27] = {164400, 164406, 164414, 164418, 164410, 164402, 164422, 164404, 164420,
                               164408, 164416, 164412, 256676, 256674, 256670, 256672, 256678, 283980,
                               283986, 283982, 283984, 293931, 256674, 283984, 164412, 164400, 164400};
    for (uint32_t r = 0; r < 27; ++r) EXPECT_EQ(UiChRegionPicture(r), want[r]) << r;
    for (uint32_t r : {27u, 100u, 0x7FFFFFFFu, 0xFFFFFFFFu}) EXPECT_EQ(UiChRegionPicture(r), 164404u) << r;
}

// Where the region comes from: the mission table for maps it has, region 7
// for maps past it, for appearance data that do not decode and for regions
// the table of pictures does not have.
TEST_F(UiChSelectorRegionTest, RegionOfTheCharactersMap) {
    ConstMissionPlaceholderSet(12, MissionDef{3, 0, 2, 0});
    ConstMissionPlaceholderSet(876, MissionDef{21, 0, 2, 0});
    ConstMissionPlaceholderSet(40, MissionDef{27, 0, 2, 0});
    ConstMissionPlaceholderSet(41, MissionDef{0xFFFFFFFF, 0, 2, 0});
    GcCharacterSummary bad{};
    bad.dataSize = 3;
    bad.data[0] = bad.data[1] = bad.data[2] = 0xFF;
    GcCharacterSummary oversized = AtMap(12);
    oversized.dataSize = 65;
    const struct {
        const char*        what;
        GcCharacterSummary summary;
        uint32_t           region;
    } cases[] = {
        {"map in the table", AtMap(12), 3},
        {"last map of the table", AtMap(876), 21},
        {"region above 26", AtMap(40), 7},
        {"region 0xFFFFFFFF", AtMap(41), 7},
        {"no map (877)", AtMap(877), 7},
        {"map past the table", AtMap(5000), 7},
        {"map 0xFFFFFFFF", AtMap(0xFFFFFFFF), 7},
        {"data that do not decode", bad, 7},
        {"length past the record", oversized, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UiChSelectorRegion(c.summary), c.region) << c.what;
        EXPECT_NE(UiChRegionPicture(UiChSelectorRegion(c.summary)), 0u) << c.what;
    }
}
