/*
 * Feeds short text descriptions to the model parser and reads the result back through the model
 * queries: flags, bounds, sequences, events and link points. Malformed text must give a null
 * handle instead of a partly filled model. The last test covers the table of flags per sequence
 * id, which needs no model.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Base/rtl/RtlMath.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {

HModel Make(const char* text) { return ModelCreateFromDescription(text, uint32_t(std::strlen(text))); }

TEST(ModelDescription, ReadsEveryRecordAndGroupsSequencesByKey) {
    HModel m = Make(
        "# a character stand-in\n"
        "flags 0x8\nlinkkey 7\n"
        "bounds 1 30.5 100 10\n"
        "seq 0x20 1 2.5 0x99 1.25\n"
        "seq 0x10 2 1\n"
        "seq 0x20 3 0.5\r\n"
        "link 4 1 2 3\nlink 4 4 5 6\n");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ModelGetFlags(m), 8u);
    EXPECT_EQ(ModelGetLinkKey(m), 7u);
    float b[3];
    ModelGetBounds(m, 1, b);
    EXPECT_EQ(b[0], 30.5f);
    EXPECT_EQ(b[1] - b[2], 90.0f);
    int32_t first;
    uint32_t count;
    ModelFindSequences(m, 0x20, &first, &count);
    // The 0x20 records stand on either side of a 0x10 one, yet must come out as one run starting
    // at first; the second of them also ends in \r\n.
    ASSERT_EQ(count, 2u);
    ModelSequenceInfo a, c;
    ModelGetSequence(m, uint32_t(first), &a);
    ModelGetSequence(m, uint32_t(first) + 1, &c);
    EXPECT_EQ(a.id, 1u);  // file order kept within the key
    EXPECT_EQ(c.id, 3u);
    uint32_t n;
    const ModelSequenceEvent* ev = ModelGetSequenceEvents(m, uint32_t(first), &n);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(ev[0].key, 0x99u);
    EXPECT_EQ(ev[0].time, 1.25f);
    ModelFindSequences(m, 0x30, &first, &count);
    EXPECT_EQ(count, 0u);
    const Vec3* pts;
    ModelGetLinkPoints(m, 4, &pts, &count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(pts[1].z, 6.0f);
    // The added reference makes two, so the model needs both closes below.
    EXPECT_EQ(ModelRefCount(ModelAddRef(m)), 2u);
    ModelClose(m);
    ModelClose(m);
}

TEST(ModelDescription, RefusesMalformedText) {
    // Among the number cases, 0x1FFFFFFFF needs 33 bits and 1e40 exceeds the float range; "seq 1 2
    // 1 0x5" has an event key without its time.
    const char* bad[] = {
        "flags\n", "flags 1 2\n", "flags -1\n", "flags 0x1FFFFFFFF\n", "bounds 3 1 2 3\n", "bounds 0 1 2\n",
        "seq 1 2\n", "seq 1 2 -1\n", "seq 1 2 1 0x5\n", "seq 1 2 nan\n", "link 1 2 3\n", "link 1 a 2 3\n",
        "colour 1\n", "flags 1\x01\n", "seq 1 2 1e40\n", "slots 10\n", "slots -1\n", "slots\n",
    };
    for (const char* t : bad) {
        SCOPED_TRACE(t);
        EXPECT_EQ(Make(t), nullptr);
    }
    EXPECT_EQ(ModelCreateFromDescription("flags 1", 1u << 21), nullptr);  // over the size bound, not read
}

TEST(ModelDescription, SequenceFlagsRegistry) {
    // The table outlives a single test, so it is cleared before and after.
    ModelClearSequenceFlags();
    ModelSeqFlags e[] = {{5, 0x9F04883F}, {6, 1}};
    ModelSetSequenceFlags(2, e);
    EXPECT_EQ(ModelGetSequenceIdFlags(5), 0x9F04883Fu);
    // Id 7 was not registered and answers all ones, not zero.
    EXPECT_EQ(ModelGetSequenceIdFlags(7), 0xFFFFFFFFu);
    ModelClearSequenceFlags();
}

}  // namespace
