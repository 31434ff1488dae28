// The skill list's groups and entries, for each of the eight groupings,
// against the order a Python model of the grouping rules gives for a
// generated table of 400 skills (Tools/Data/skill-table-gen, Tools/Refs/Ui/Controls/skill-list-model,
// run by CTest before this test; VY_SKILL_LIST_MODEL names their folder).
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "Client/State/CharCliProfession.h"
#include "Tests/Ui/Controls/SkillListHarness.h"
#include "Client/Const/ConstSkill.h"
#include "Tests/Client/Const/SkillEdit.h"

using namespace skilllisttest;

namespace {

// Loads a generated skill table and the expected order from two text files, fills one skill list
// with the table's skills and compares what the list shows under each of the eight groupings.
// Expected keeps the order file's groups and entries with a bucket number each, and
// ExpectBucketOrder compares them with the shown ids, leaving the order inside a bucket free. The
// fixture swaps in its type names before the list exists. Names, costs and skills are set first,
// then the list is filled, and each grouping has to settle before it is read.
struct Expected {
    struct Group {
        uint32_t key, bucket;
        std::vector<std::pair<uint32_t, uint32_t>> entries;  // skill, bucket
    };
    // Indexed by the grouping number. A number does not convert to a vector, so {8} is a size and
    // gives eight empty vectors.
    std::vector<std::vector<Group>> groupings{8};
};

// Checks that `shown` runs through the expected buckets in order, holding
// the same items.
template <class T>
void ExpectBucketOrder(const std::vector<uint32_t>& shown, const std::vector<T>& expected,
                       uint32_t (*id)(const T&), uint32_t (*bucket)(const T&), const std::string& what) {
    std::map<uint32_t, uint32_t> bucketOf;
    // Multisets, so an id shown twice or missing once fails even when the order is right.
    std::multiset<uint32_t> want, got(shown.begin(), shown.end());
    for (const T& e : expected) {
        bucketOf[id(e)] = bucket(e);
        want.insert(id(e));
    }
    EXPECT_EQ(got, want) << what;
    uint32_t last = 0;
    for (uint32_t s : shown) {
        // An id that was not expected reads as bucket 0 here; the comparison above has already
        // reported it.
        const uint32_t b = bucketOf[s];
        // Equal buckets are ties and may come in either order: buckets 0, 1, 1, 2 pass, while 0,
        // 2, 1 fails at the last.
        EXPECT_GE(b, last) << what << ": " << s << " out of order";
        last = b;
    }
}

// The model names each skill type by itself (text 900500 + type): the list
// is checked with those names in place of the game's type names, which also
// hang on qualifier flags and weapon bits the model does not vary.
class GmCtlSkListModelTest : public SkListTest {
protected:
    void SetUp() override {
        SkListTest::SetUp();
        // Static because a pointer to it is handed over below and must stay valid after SetUp
        // returns.
        static GmCtlSkServices services;
        // Assigned on each run, as a static's initialiser would run just once; all services but
        // typeText stay as they were.
        services = GmCtlSkGetServices();
        services.typeText = [](uint32_t skill) { return TextEncodeId(900500 + ConstSkillGet(skill)->type); };
        GmCtlSkSetServices(&services);
    }
};

TEST_F(GmCtlSkListModelTest, CTEST_EveryGroupingOrdersAsTheModel) {
    const char* dir = std::getenv("VY_SKILL_LIST_MODEL");
    ASSERT_NE(dir, nullptr);
    std::ifstream table(std::string(dir) + "/skills.txt"), order(std::string(dir) + "/order.txt");
    ASSERT_TRUE(table && order);
    std::vector<uint32_t> skills;
    uint32_t primary = 0, secondary = 0;
    for (std::string line; std::getline(table, line);) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "energy") {
            uint32_t c = 0;
            // The position on the line is the cost code: the first number is the cost of code 0,
            // the second that of code 1.
            for (uint32_t code = 0; in >> c; ++code) ConstSkillSetEnergyCost(code, c);
        } else if (tag == "owner") {
            in >> primary >> secondary;
        } else if (tag == "name") {
            std::string kind, name;
            uint32_t i = 0;
            in >> kind >> i >> name;
            // Attribute 7 gets text 900407 and title 3 text 900303; any other kind counts as a
            // type, so type 5 gets 900505.
            const uint32_t base = kind == "attribute" ? 900400 : kind == "title" ? 900300 : 900500;
            Texts::Name(base + i, std::u16string(name.begin(), name.end()));
        } else if (tag == "skill") {
            // Read as whole numbers and narrowed below: extracting straight into a uint8_t would
            // take one character, not a number.
            uint32_t id, campaign, type, flags, attribute, title, profession, kind, weapons, code, adrenaline, recharge;
            float activation;
            std::string name;
            in >> id >> campaign >> type >> flags >> attribute >> title >> profession >> kind >> weapons >> code >>
                adrenaline >> activation >> recharge >> name;
            // A line with a missing or malformed field stops the test here, before a half-read
            // skill is defined.
            ASSERT_TRUE(in) << line;
            SkillDef d;
            d.campaign = uint8_t(campaign);
            d.type = type;
            d.flags = flags;
            d.attribute = uint8_t(attribute);
            d.titleTrack = uint8_t(title);
            d.profession = uint8_t(profession);
            d.energyCostCode = uint8_t(code);
            d.adrenaline = uint16_t(adrenaline);
            d.activationTime = activation;
            d.recharge = recharge;
            Skill(id, std::u16string(name.begin(), name.end()), d);
            // The icon kind and the weapon bits are not among the fields set in the SkillDef, so
            // they go in by their own call.
            SetSkillIconBytes(id, uint8_t(kind), 0, weapons);
            skills.push_back(id);
        }
    }
    ASSERT_EQ(skills.size(), 400u);
    Expected want;
    int32_t grouping = -1;
    for (std::string line; std::getline(order, line);) {
        std::istringstream in(line);
        std::string tag;
        uint32_t a = 0, b = 0;
        in >> tag >> a >> b;
        // A grouping line has to come before its groups and a group line before its entries, since
        // the lines below index and extend what the last one set up.
        if (tag == "grouping") grouping = int32_t(a);
        else if (tag == "group") want.groupings[grouping].push_back({a, b, {}});
        else if (tag == "entry") want.groupings[grouping].back().entries.push_back({a, b});
    }
    const AgentId owner = 77;
    CharCliProfessionSet(owner, primary, secondary, 0);
    const FrameId list = List(0, 400, 2000);
    FrameSendMessage(list, GM_SKLIST_MSG_SET_OWNER, owner, 0);
    for (uint32_t s : skills) Add(list, s);
    // Grouping 0 comes again at the end, so its order is also checked after the list has been
    // through all the others.
    for (uint32_t g : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 0u}) {
        SCOPED_TRACE(g);
        PrefSet(PR_VALUE_SKILL_LIST_SORT, g);
        Settle();
        const auto& groups = want.groupings[g];
        ExpectBucketOrder<Expected::Group>(
            GroupKeys(list), groups, [](const Expected::Group& e) { return e.key; },
            [](const Expected::Group& e) { return e.bucket; }, "groups");
        for (const Expected::Group& e : groups) {
            const FrameId group = Group(list, e.key);
            // A missing group ends the test here, as its entries could not be read.
            ASSERT_NE(group, 0u) << e.key;
            using Pair = std::pair<uint32_t, uint32_t>;
            ExpectBucketOrder<Pair>(
                Skills(group), e.entries, [](const Pair& p) { return p.first; },
                [](const Pair& p) { return p.second; }, "entries of group " + std::to_string(e.key));
        }
    }
    // The professions are state outside the fixture, so they are cleared for the tests that
    // follow.
    CharCliProfessionClear();
}

}  // namespace
