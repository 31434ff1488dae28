// Every text and image the radar shows is in the game data the data tools
// build: its title and the flag buttons' tooltips, the button and flag
// sheets, the backdrop, the dots, pings, ring, quest marker and highlight,
// the player's arrows, the ground's fill picture, the rose's three
// textures and the flag cursors.
#include <gtest/gtest.h>

#include "Tests/Ui/Game/GameData.h"
#include "Ui/Game/Compass/Compass.h"
#include "Ui/Game/Compass/CompassAIControl.h"
#include "Ui/Game/Compass/CompassMap.h"

namespace {

TEST(CompassData, EveryTextAndImageTheRadarShowsIsInTheGameData) {
    const std::map<uint32_t, std::string> texts = GameDataTexts();
    for (uint32_t id : {COMPASS_TITLE_TEXT, COMPASS_TEXT_CLEAR, COMPASS_TEXT_FLAGGED, COMPASS_TEXT_ALL_MEMBER,
                        COMPASS_TEXT_ALL_LEADER, COMPASS_TEXT_HERO})
        EXPECT_TRUE(texts.count(id)) << "text " << id;
    EXPECT_NE(texts.at(COMPASS_TEXT_HERO).find("%str1%"), std::string::npos);  // the hero's name
    const std::set<uint32_t> images = GameDataImageIds();
    std::vector<uint32_t> files = {COMPASS_BUTTON_IMAGES, COMPASS_FLAG_IMAGES, 256680, 50465, 50468, 49225,
                                   50466, 111829, 111831, 23867, 158487, COMPASS_FILL_PICTURE,
                                   COMPASS_CURSOR_REFUSED};
    for (uint32_t t : COMPASS_ROSE_TEXTURES) files.push_back(t);
    for (uint32_t slot = 0; slot <= 8; ++slot) files.push_back(CompassFlagCursorFile(slot));
    for (uint32_t id : files) EXPECT_TRUE(images.count(id)) << "image " << id;
}

}  // namespace
