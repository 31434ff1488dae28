// Archive file-id names: encoding, decoding and telling them from disk paths.
#include <gtest/gtest.h>

#include <string>

#include "Base/rtl/File.h"

TEST(FileId, EncodesAndDecodesTheDocumentedIds) {
    struct Case {
        uint32_t id, stream;
        // Units 0 and 1 hold id - 1 in base 65280, low digit first, each digit raised by 256. For
        // id 65281, 65280 % 65280 = 0 gives 0x100 and 65280 / 65280 = 1 gives 0x101. A nonzero
        // stream adds a third unit, 3 becoming 0x103.
        char16_t units[4];
    } cases[] = {
        {1, 0, {0x100, 0x100, 0, 0}},
        {65280, 0, {0xFFFF, 0x100, 0, 0}},
        {65281, 0, {0x100, 0x101, 0, 0}},
        {7, 3, {0x106, 0x100, 0x103, 0}},
        {1, 255, {0x100, 0x100, 0x1FF, 0}},
        {0x80000000u, 0, {char16_t((0x7FFFFFFFu % 65280) + 256), char16_t(0x7FFFFFFFu / 65280 + 256), 0, 0}},
    };
    for (const Case& c : cases) {
        // Nonzero filler, so the terminating zero must come from the encoder.
        char16_t name[4] = {1, 1, 1, 1};
        FileIdEncodeName(c.id, c.stream, name);
        // The count includes the terminator; without a stream, unit 3 is not compared.
        size_t used = c.stream ? 4 : 3;
        for (size_t i = 0; i < used; ++i) EXPECT_EQ(name[i], c.units[i]) << c.id << " unit " << i;
        uint32_t stream = 99;
        EXPECT_EQ(FileIdDecodeName(name, &stream), c.id);
        EXPECT_EQ(stream, c.stream);
        EXPECT_EQ(FileIdFromName(name), c.id);
    }
    char16_t a[4], b[4];
    FileNameFromId(42, a);
    FileIdEncodeName(42, 0, b);
    EXPECT_EQ(std::u16string(a), std::u16string(b));
    FileNameFromIdStream(42, 2, a);
    EXPECT_EQ(FileIdDecodeName(a, nullptr), 42u);
}

TEST(FileId, OtherNamesAreDiskPaths) {
    const char16_t* paths[] = {
        u"C:",
        u"\x100",                     // one unit only
        u"\x100\x100\x41",            // unit 2 below 0x100
        u"\x100\x100\x01",
        u"\x100\x100\x103\x41",       // a fourth unit after the stream
        u"\xFF\x100",
        u"",
        u"/usr/share/doc",
    };
    for (const char16_t* p : paths) {
        // Starts nonzero to prove that a rejected name also resets the stream to 0.
        uint32_t stream = 7;
        EXPECT_EQ(FileIdDecodeName(p, &stream), 0u) << std::u16string(p).size();
        EXPECT_EQ(stream, 0u);
    }
}

// Decoding returns 0 for a disk path, so 0 cannot also be an id.
TEST(FileIdDeathTest, ZeroIdAndNullNameAreFatal) {
    char16_t name[4];
    EXPECT_DEATH(FileIdEncodeName(0, 0, name), "Assertion: fileId");
    EXPECT_DEATH(FileIdDecodeName(nullptr, nullptr), "Assertion: name");
}
