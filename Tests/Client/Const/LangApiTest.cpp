// The language helpers: the audio rule, the display-name table and the list
// order under the operating system's language.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Client/Const/LangApi.h"

namespace {

TEST(LangApi, OnlyZeroToFiveAndSevenMayBeSpoken) {
    std::vector<int32_t> valid;
    // The range runs past both ends, so negative ids, the gap at 6 and the ids above 7 are shown
    // to be refused too.
    for (int32_t id = -2; id <= 20; ++id)
        if (LangIsValid(id)) valid.push_back(id);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4, 5, 7}), valid);
}

TEST(LangApi, DisplayNamesAndTheNoTextIdForEveryOtherId) {
    const struct { int32_t id; uint32_t text; } kCases[] = {
        {0, 2563}, {5, 2568}, {6, 2569}, {7, 2570}, {8, 57795}, {9, 44179}, {10, 58781}, {17, 2572},
        {11, 100298}, {16, 100298}, {18, 100298}, {-1, 100298},
    };
    for (const auto& c : kCases) EXPECT_EQ(c.text, LangGetNameTextId(c.id)) << c.id;
}

struct ListCase {
    const char*           locale;
    std::vector<uint32_t> list;
};

TEST(LangApi, TheUsersLanguageComesFirstAndTheRestKeepTheirOrder) {
    const char* before = getenv("LC_ALL");
    // A later setenv may invalidate the pointer from getenv, so the value is copied here;
    // afterwards the pointer only tells whether the variable was set.
    const std::string saved = before ? before : "";
    const ListCase kCases[] = {
        {"de_DE.UTF-8", {3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 17}},
        {"ru_RU.UTF-8", {10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 17}},
        {"C", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17}},
    };
    EXPECT_EQ(12u, LangGetCount());
    for (const ListCase& c : kCases) {
        setenv("LC_ALL", c.locale, 1);
        // The order is built again after each change of LC_ALL. With de_DE, id 3 moves to the
        // front and 0, 1 and 2 slide down one place.
        LangApiInit();
        std::vector<uint32_t> got;
        for (uint32_t i = 0; i < LangGetCount(); ++i) got.push_back(LangGetListed(i));
        EXPECT_EQ(c.list, got) << c.locale;
    }
    if (before) setenv("LC_ALL", saved.c_str(), 1);
    else unsetenv("LC_ALL");
    // Builds the list for the restored locale, so later tests do not inherit the last case's
    // order.
    LangApiInit();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Twelve entries are listed, so 12 is the first position out of range.
    EXPECT_DEATH(LangGetListed(12), "position < LANG_LISTED_COUNT");
}

}  // namespace
