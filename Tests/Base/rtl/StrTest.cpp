#include <gtest/gtest.h>

#include "Base/rtl/Str.h"

TEST(StrPrintf, CutsAndTerminates) {
    char16_t buf[8];
    EXPECT_EQ(StrPrintf(buf, 4, u"%d", 12345), 3);
    EXPECT_EQ(std::u16string(buf), u"123");
}
