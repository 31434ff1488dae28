// The login API's answers from its cache without a login server: what it
// refuses before the login delivered its data and what it leaves unchanged.
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAuth.h"
#include "Client/Net/GcTrans.h"

#include <gtest/gtest.h>

TEST(GcApi, CacheAnswersWithoutALoginServer) {
    GcApiResetForTest();
    GcTransResetForTest();
    // Preferences before the server's copy arrived: nothing is sent.
    const uint8_t blob[3] = {1, 2, 3};
    EXPECT_EQ(GcUploadPrefs(sizeof blob, blob), 0);
    EXPECT_EQ(GcTransCount(), 0u);
    // Languages above 10 are ignored.
    GcSetServerLanguage(3);
    EXPECT_EQ(GcAuthGetLanguage(), 3u);
    GcSetServerLanguage(11);
    EXPECT_EQ(GcAuthGetLanguage(), 3u);
    // -3 keeps the district region.
    GcSetDistrictRegion(4);
    GcSetDistrictRegion(-3);
    EXPECT_EQ(GcGetDistrictRegion(), 4);
    // No link: its state (no address known) and no login status.
    int32_t status = 0;
    EXPECT_EQ(GcGetAuthStatus(&status), 26);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(GcSetOnlineStatus(1), 26);
    EXPECT_EQ(GcSendLoginChoice(0x101), 26);
    EXPECT_EQ(GcIsAuthConnected(), 0);
    GcAuthSetLanguage(0);
}
