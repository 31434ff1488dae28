// The sounds of the client's data archive (Tools/Data/MkData/sounds.py) through
// the client's own sound system, on the mixer's WAV sink with the test
// driving the sound clock: the data's category file loads, every interface
// sound plays once and ends, and every ambient script plays its loop on
// past the loop's own length among the background sounds, as the map's
// sound layer plays it; and the map sound layer the data maker gives a map
// plays the wind, the water and the birds where they are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "Engine/Props/SoundLayer.h"
#include "Tests/Engine/Sound/SndWavHarness.h"

namespace {

constexpr uint32_t kCategoryFile = 175192;

std::u16string ArchiveName(uint32_t id) {
    char16_t name[4];
    FileNameFromId(id, name);
    return name;
}

class MkDataSounds : public sndwav::WavRun {
protected:
    void SetUp() override {
        const std::string command =
            std::string(VY_PYTHON3) + " '" VY_SOURCE_DIR "/Tools/Data/MkData/mkdata.py' client '" + scratch.Path("Vy.dat") + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        Start("unused.wav");
        SndLoadCategories(ArchiveName(kCategoryFile).c_str());
    }
    // RMS of the run's output from `fromMs` to `toMs` after its start, in
    // full-scale units.
    double Rms(const Wav& w, uint32_t fromMs, uint32_t toMs) const {
        const double frames = double(toMs - fromMs) * 44.1;
        return std::sqrt(Energy(w, fromMs, toMs) / (2 * frames)) / 32768.0;
    }
    void Run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            Frame(10);
            SndThreadSyncForTests();
        }
    }
};

TEST_F(MkDataSounds, InterfaceSoundsPlayOnceAndAmbientLoopsGoOnAmongTheBackgroundSounds) {
    // Interface sounds as the screens play them (a fire-and-forget
    // interface sound), each heard, then ended within half a second.
    struct OneShot { const char* what; uint32_t id; } shots[] = {
        {"card highlight", 175324}, {"card appears", 175326}, {"button click", 175328},
        {"choice", 175330}, {"body slider", 175332}, {"name box", 175334},
        {"radar ping", 63533}, {"radar quest marker", 122702}, {"blurb", 144773},
        {"guild joined", 134892},
    };
    struct Heard { const char* what; uint32_t from, to; };
    std::vector<Heard> heard;
    for (const OneShot& s : shots) {
        const uint32_t from = Elapsed();
        HSound h = SndPlay(ArchiveName(s.id).c_str(), 0x2042);
        Settle();
        Run(500);
        EXPECT_FALSE(h && SndIsPlaying(h)) << s.what << " still plays";
        if (h) HandleClose(h);
        heard.push_back({s.what, from, from + 500});
    }
    // Ambient scripts as the map's sound layer plays them (flags 0), each
    // past its loop's length: still playing and heard at the end. Muting
    // the effects leaves them; muting the background silences them.
    struct Loop { const char* what; uint32_t script, loopMs; } loops[] = {
        {"wind", 900111, 8000}, {"water", 900112, 4000}, {"birds", 900113, 6000}};
    struct Stretch { const char* what; uint32_t from, to; bool sounds; };
    std::vector<Stretch> stretches;
    for (const Loop& l : loops) {
        HSound h = SndPlay(ArchiveName(l.script).c_str(), 0);
        ASSERT_NE(h, nullptr) << l.what;
        Settle();
        Run(l.loopMs + 1000);
        EXPECT_TRUE(SndIsPlaying(h)) << l.what << " ended";
        stretches.push_back({l.what, Elapsed() - 1000, Elapsed(), true});
        SndSetCategoryVolume(SND_CAT_EFFECTS, 0.0f);
        Run(500);
        stretches.push_back({l.what, Elapsed() - 300, Elapsed(), true});
        SndSetCategoryVolume(SND_CAT_BACKGROUND, 0.0f);
        Run(500);
        stretches.push_back({l.what, Elapsed() - 300, Elapsed(), false});
        SndSetCategoryVolume(SND_CAT_EFFECTS, 0.8f);
        SndSetCategoryVolume(SND_CAT_BACKGROUND, 0.8f);
        SndStop(h, 0);
        HandleClose(h);
        Run(300);
    }
    const Wav w = Finish();
    for (const Heard& h : heard) EXPECT_GT(Rms(w, h.from, h.to), 1e-3) << h.what << " was not heard";
    for (const Stretch& s : stretches) {
        const double rms = Rms(w, s.from, s.to);
        if (s.sounds) EXPECT_GT(rms, 1e-3) << s.what << " from " << s.from << " ms is silent";
        else EXPECT_LT(rms, 1e-5) << s.what << " from " << s.from << " ms plays with the background muted";
    }
}

// The names of the sounds a channel keeps playing.
std::set<std::u16string> Playing(const SoundChannel& channel) {
    std::set<std::u16string> names;
    for (uint32_t i = 0; i < channel.entries.count; ++i) {
        const SoundChannelEntry& e = channel.entries[i];
        if (e.sound && SndIsPlaying(e.sound)) names.insert(e.name);
    }
    return names;
}

TEST_F(MkDataSounds, TheMapSoundLayerPlaysTheWindTheWaterAndTheBirdsWhereTheyAre) {
    // A lake of radius 500 at the origin and a wood of radius 400 at
    // (3000, 0), as a map's "Sound" chunk with its dependency names.
    const std::string payloadPath = scratch.Path("sound.bin"), namesPath = scratch.Path("names.bin");
    const std::string script =
        "import sys; sys.path.insert(0, '" VY_SOURCE_DIR "/Tools/Data/MkData'); import sounds; "
        "p, n = sounds.map_sound_layer(water=[(0, 0, 500)], woods=[(3000, 0, 400)]); "
        "open(sys.argv[1], 'wb').write(p); "
        "open(sys.argv[2], 'wb').write(b''.join(bytes(u % 256 for c in name + [0] for u in (c, c // 256)) "
        "for name in n + [[]]))";
    ASSERT_EQ(std::system((std::string(VY_PYTHON3) + " -c \"" + script + "\" '" + payloadPath + "' '" + namesPath + "'")
                              .c_str()),
              0);
    auto read = [](const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(f), {}};
    };
    const std::string payload = read(payloadPath), nameBytes = read(namesPath);
    std::u16string names;
    for (size_t i = 0; i + 1 < nameBytes.size(); i += 2)
        names.push_back(char16_t(uint8_t(nameBytes[i]) | uint8_t(nameBytes[i + 1]) << 8));
    SoundLayer* layer = SoundImport(uint32_t(payload.size()), payload.data(), names.c_str());
    ASSERT_NE(layer, nullptr);
    const std::u16string wind = ArchiveName(900111), water = ArchiveName(900112), birds = ArchiveName(900113);
    struct Case {
        const char*              where;
        float                    x, y;
        std::set<std::u16string> blended, exclusive;
    } cases[] = {
        {"on the lake", 0, 0, {water}, {}},
        {"in the wood", 3000, 0, {wind}, {birds}},
        {"in the open", 10000, 0, {wind}, {}},
    };
    for (const Case& c : cases) {
        for (uint32_t t = 0; t < 500; t += 10) {
            SoundUpdate(layer, Vec3{c.x, c.y, 0});
            Settle();
            Frame(10);
        }
        EXPECT_EQ(Playing(layer->blended), c.blended) << c.where;
        EXPECT_EQ(Playing(layer->exclusive), c.exclusive) << c.where;
    }
    SoundDestroy(layer);
    Finish();
}

}  // namespace
