// The adaptive-music add-on with the stand-in library of AddonDouble: the
// machine-wide setting, the checks before any code is loaded, the stream
// numbers, the data loop, and music served by the add-on on the audio-kit
// device.
#include "Engine/Sound/SndAddon.h"

#include "Base/Os/OsReg.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndInternal.h"
#include "Engine/Sound/SndMusic.h"
#include "Platform/Audio/PlatAudio.h"
#include "Platform/Os/PlatReg.h"
#include "Tests/Support/TestScratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::u16string> g_errors;
void Capture(int32_t level, const char16_t* text) {
    if (level >= 1) g_errors.emplace_back(text);
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class SndAddonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry hives become files in the scratch folder, so the tests do not touch the
        // machine's own settings.
        PlatRegSetHiveFile(PLAT_REG_USER, (scratch.Dir() + "/user-registry").c_str(), false);
        PlatRegSetHiveFile(PLAT_REG_MACHINE, (scratch.Dir() + "/machine-registry").c_str(), false);
        // The ownership check must accept the user running the tests, since that user owns the
        // copied library; TearDown puts back owner 0.
        SndAddonSetTrustedOwnerForTests(getuid());
        g_errors.clear();
        LogAddSink(Capture);
        folder = scratch.Dir() + "/addon";
        std::filesystem::create_directory(folder);
        // The mode is set outright because the umask decides the mode of a new folder, and the
        // checks before loading depend on that mode.
        chmod(folder.c_str(), 0755);
    }
    void TearDown() override {
        SndAddonUnload();
        LogRemoveSink(Capture);
        SndAddonSetTrustedOwnerForTests(0);
        PlatRegSetHiveFile(PLAT_REG_USER, nullptr, false);
        PlatRegSetHiveFile(PLAT_REG_MACHINE, nullptr, false);
    }
    static void Setting(OsRegKey root, const std::u16string& value) {
        OsRegKey key = OsRegCreateKey(root, u"Software\\Sonaris", KEY_ALL_ACCESS);
        // A failed assertion here returns from this helper only; the calling test runs on.
        ASSERT_NE(key, nullptr);
        OsRegWriteString(key, u"MusicPath", value.c_str());
        OsRegCloseKey(key);
    }
    // The stand-in library, as the add-on's folder holds it.
    void Install() {
        const std::string to = folder + "/sn_Velmora.so";
        std::filesystem::copy_file(VY_MUSIC_ADDON_DOUBLE, to, std::filesystem::copy_options::overwrite_existing);
        chmod(to.c_str(), 0755);
    }
    static bool Logged(const std::u16string& text) {
        for (const std::u16string& e : g_errors)
            if (e.find(text) != std::u16string::npos) return true;
        return false;
    }
    TestScratch scratch{"sndaddon"};
    std::string folder;
};

// Each row differs from the last, loadable one in a single condition, so a failing row points at
// one check. The status tells a missing setting from a refused library, as SndAddonInit returns 0
// for both.
TEST_F(SndAddonTest, OnlyAMachineSettingAndALibraryNobodyElseCanChangeAreLoaded) {
    struct Case {
        const char*    what;
        bool           machine;      // the setting's hive
        std::string    value;        // empty: no setting
        bool           install;
        mode_t         fileMode, folderMode;
        uint32_t       status;
        const char16_t* log;
    };
    const std::vector<Case> cases = {
        {"no setting", true, "", true, 0755, 0755, SND_ADDON_NONE, nullptr},
        {"a setting in the user's hive only", false, "FOLDER", true, 0755, 0755, SND_ADDON_NONE, nullptr},
        {"a folder without the library", true, "FOLDER", false, 0755, 0755, SND_ADDON_FAILED, u"does not exist"},
        {"a relative folder", true, "addon", true, 0755, 0755, SND_ADDON_FAILED, u"absolute folder"},
        {"a library others may write", true, "FOLDER", true, 0777, 0755, SND_ADDON_FAILED, u"another user"},
        {"a folder others may write", true, "FOLDER", true, 0755, 0777, SND_ADDON_FAILED, u"folder may be changed"},
        {"the library", true, "FOLDER", true, 0755, 0755, SND_ADDON_READY, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row starts without library and settings; a machine setting left by the row before
        // could otherwise decide the result.
        std::filesystem::remove(folder + "/sn_Velmora.so");
        OsRegDeleteKey(HKEY_LOCAL_MACHINE, u"Software\\Sonaris");
        OsRegDeleteKey(HKEY_CURRENT_USER, u"Software\\Sonaris");
        if (c.install) {
            Install();
            chmod((folder + "/sn_Velmora.so").c_str(), c.fileMode);
        }
        chmod(folder.c_str(), c.folderMode);
        // FOLDER stands for the scratch path, known only at run time; any other value is written
        // as it is.
        if (!c.value.empty())
            Setting(c.machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, Wide(c.value == "FOLDER" ? folder : c.value));
        g_errors.clear();
        EXPECT_EQ(SndAddonInit(), c.status == SND_ADDON_READY ? 1 : 0);
        EXPECT_EQ(SndAddonGetStatus(), c.status);
        if (c.log) {
            EXPECT_TRUE(Logged(c.log));
        }
        SndAddonUnload();
        EXPECT_EQ(SndAddonGetStatus(), c.status == SND_ADDON_FAILED ? uint32_t(SND_ADDON_FAILED) : uint32_t(SND_ADDON_NONE))
            << "a failure stays shown after the unload";
        chmod(folder.c_str(), 0755);
    }
}

TEST_F(SndAddonTest, StreamNumbersAndTheDataLoop) {
    Install();
    Setting(HKEY_LOCAL_MACHINE, Wide(folder));
    ASSERT_EQ(SndAddonInit(), 1);
    const uint32_t block[6] = {1, 0, 0, 0, 0, 0};
    const uint32_t a = SndAddonStart(block);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(SndAddonGetStatus(), uint32_t(SND_ADDON_PLAYING));
    SndAddonStop(a);
    EXPECT_EQ(SndAddonGetStatus(), uint32_t(SND_ADDON_READY));
    EXPECT_EQ(SndAddonStart(block), 1u) << "after a stop numbering starts again";
    // A second start without a stop moves the numbering to 2 and makes 1 stale, which the lookups
    // below rely on.
    const uint32_t c = SndAddonStart(block);
    EXPECT_EQ(c, 2u);
    EXPECT_EQ(SndAddonGetVolume(1), 0) << "a stale number does not reach the add-on";
    EXPECT_EQ(SndAddonGetVolume(c), -300);
    SndWaveFormat f{};
    EXPECT_EQ(SndAddonGetFormat(1, &f), 0);
    EXPECT_EQ(SndAddonGetFormat(c, &f), 1);
    std::vector<uint8_t> buffer(250);
    // The loop asks again for what is still missing: after two pieces of 100 bytes 50 remain, of
    // which 48 are filled.
    EXPECT_EQ(SndAddonGetData(c, buffer.data(), 250), 248u) << "100 + 100 + 48: the add-on gives whole frames";
    EXPECT_EQ(SndAddonGetData(1, buffer.data(), 250), 0u);
    const uint32_t refused[6] = {1, 99, 0, 0, 0, 0};
    EXPECT_EQ(SndAddonStart(refused), 0u);

    // The add-on reads a copy taken at the start, at one address: the
    // game's later changes to its block do not reach a running stream.
    uint32_t game[6] = {1, 4, 77, 0, 0, 0};
    const uint32_t serial = SndAddonStart(game);
    ASSERT_NE(serial, 0u);
    // The pointer is kept across the stop and the next start, since the test's claim is that the
    // copy stays at this address and only its contents are replaced.
    const uint32_t* handed = SndAddonHandedBlockForTests();
    game[1] = 5;
    EXPECT_EQ(handed[1], 4u);
    EXPECT_EQ(handed[2], 77u);
    SndAddonStop(serial);
    ASSERT_NE(SndAddonStart(game), 0u);
    EXPECT_EQ(SndAddonHandedBlockForTests(), handed);
    EXPECT_EQ(handed[1], 5u);
}

// The clock handed to the engine in the music test: it stands still until the test moves it, which
// keeps the timing independent of the machine's speed.
uint32_t g_now = 100000;
uint32_t TestClock() { return g_now; }

TEST_F(SndAddonTest, TheAddonServesMusicUnlessTheStreamAsksForItsFile) {
    Install();
    Setting(HKEY_LOCAL_MACHINE, Wide(folder));
    SndSetClockForTests(TestClock);
    SndCategoryResetForTests();
    // The silent sink lets the mixer run without sound hardware; the test pulls the samples itself
    // through PlatAudioMix.
    SndSetMixerSink(PLAT_AUDIO_SINK_SILENCE, nullptr);
    SndSetDevice(SND_DEVICE_KIT);
    SndInit(1);  // starts the decode thread, which loads the add-on
    EXPECT_EQ(SndGetAddonMusicStatus(), uint32_t(SND_ADDON_READY));
    // 2205 stereo frames are 50 ms at 44100 Hz, the same 50 that each round adds to the clock.
    std::vector<int16_t> out(2205 * 2);
    auto frames = [&](int n) {
        double energy = 0;
        for (int i = 0; i < n; ++i) {
            g_now += 50;
            SndUpdate();
            // Waiting for the decode thread before mixing makes its work count in this round;
            // otherwise the measured energy would depend on thread timing.
            SndThreadSyncForTests();
            PlatAudioMix(out.data(), 2205);
            for (int16_t v : out) energy += double(v) * v;
        }
        return energy;
    };
    SndPlayDesc desc;
    desc.flags = SND_CAT_MUSIC;
    // The file does not exist, so an attempt to open it leaves a message; the lack of one shows
    // that the add-on supplied the music.
    HMusic served = SndMusicPlay(u"nofile.mp3", desc);
    frames(10);
    EXPECT_EQ(SndMusicCurrentStateForTests(), 2);
    EXPECT_EQ(SndGetAddonMusicStatus(), uint32_t(SND_ADDON_PLAYING));
    EXPECT_GT(frames(10), 0.0) << "the add-on's tone is heard";
    EXPECT_FALSE(Logged(u"failed to open")) << "no file was asked for";
    HandleClose(served);
    // Forty rounds, 2000 on the clock, leave the closed stream time to finish before the streams
    // are counted.
    frames(40);
    EXPECT_EQ(SndMusicStreamCountForTests(), 0u);
    EXPECT_EQ(SndGetAddonMusicStatus(), uint32_t(SND_ADDON_READY)) << "the ended task stopped the add-on's stream";

    desc.flags = SND_CAT_MUSIC | SND_MUSIC_FLAG_NO_ADDON;
    HMusic own = SndMusicPlay(u"nofile.mp3", desc);
    frames(2);
    EXPECT_TRUE(Logged(u"Music 'nofile.mp3' failed to open")) << "a stream flagged so plays its own file";
    HandleClose(own);

    // The step above logged the same text, which would satisfy the next check by itself.
    g_errors.clear();
    SndSetMusic(99, 0);  // the stand-in refuses this mode
    desc.flags = SND_CAT_MUSIC;
    HMusic refused = SndMusicPlay(u"nofile.mp3", desc);
    frames(2);
    EXPECT_TRUE(Logged(u"failed to open")) << "a refused stream falls back to its file";
    HandleClose(refused);
    SndSetMusic(0, 0);

    SndShutdown();
    EXPECT_EQ(SndGetAddonMusicStatus(), uint32_t(SND_ADDON_NONE)) << "the library goes with the decode thread";
    // The device, the categories and the clock are process-wide and would otherwise carry over
    // into later tests.
    SndSetDevice(SND_DEVICE_AUTO);
    SndCategoryResetForTests();
    SndSetClockForTests(nullptr);
}

}  // namespace
