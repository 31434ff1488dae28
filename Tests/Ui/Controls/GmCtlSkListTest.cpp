// The skill list, its groups and entries on a started frame system: the
// groupings' keys and orders, the rows' looks, adding and removing, the
// remembered open groups, the menus and the preferences they set, the card
// beside the list, the drag of a skill and the refusals of bad input.
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/MsCli.h"
#include "Tests/Ui/Controls/SkillListHarness.h"
#include "Ui/Controls/GmCtlSelection.h"
#include "Ui/Controls/GmCtlSkCard.h"
#include "Ui/Controls/PlaceholderGmSkServices.h"

using namespace skilllisttest;

namespace {

ConstSkillDef Def(uint8_t attribute, uint8_t title = 48) {
    ConstSkillDef d;
    d.attribute = attribute;
    d.title = title;
    return d;
}

class GmCtlSkListTest : public SkListTest {};

TEST_F(GmCtlSkListTest, AddingToAnEmptyListSelectsTheFirstGroupAndAttributesComeBeforeTitlesAndTheRest) {
    Skill(11, u"Aegis", Def(51));           // neither: group 51
    Skill(12, u"Bolt", Def(7));             // attribute 7 ("Zeal")
    Skill(13, u"Chant", Def(51, 3));        // title 3: group 55
    Skill(14, u"Dash", Def(2));             // attribute 2 ("Might")
    Texts::Name(900407, u"Zeal");
    Texts::Name(900402, u"Might");
    const FrameId list = List();
    for (uint32_t s : {11, 12, 13, 14}) Add(list, s);
    Settle();
    EXPECT_EQ(GroupKeys(list), (std::vector<uint32_t>{2, 7, 55, 51}));
    uint32_t selected = 0;
    ASSERT_TRUE(CtlFrameListGetSelection(GroupList(list), &selected));
    EXPECT_EQ(selected, 51u) << "the first group made is selected";
    // A skill with both an attribute and a title groups by its attribute.
    Skill(15, u"Echo", Def(2, 5));
    Add(list, 15);
    Settle();
    EXPECT_EQ(Skills(Group(list, 2)), (std::vector<uint32_t>{14, 15})) << "Dash before Echo";
}

}  // namespace
