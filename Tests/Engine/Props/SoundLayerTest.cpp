// The ambient sound layer: the Sound chunk's reader over the generator's
// payloads, and the two channels' sounds (started, balanced, stopped and
// faded) as the sound system's calls show them.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Props/SoundLayer.h"

namespace {

// The generator's payloads: one byte, the number of names "snd0".., then the payload.
struct Payload {
    std::vector<uint8_t> bytes;
    std::u16string       names;
};
Payload Corpus(const std::string& name) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Fuzz/SoundData/corpus/" + name, std::ios::binary);
    std::vector<uint8_t> all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_FALSE(all.empty()) << name;
    Payload p;
    if (all.empty()) return p;
    for (uint32_t i = 0; i < all[0]; ++i) {
        const std::string n = "snd" + std::to_string(i);
        p.names.append(n.begin(), n.end());
        p.names.push_back(0);
    }
    p.names.push_back(0);
    p.bytes.assign(all.begin() + 1, all.end());
    return p;
}
SoundLayer* Import(const Payload& p) {
    return SoundImport(uint32_t(p.bytes.size()), p.bytes.data(), p.names.c_str());
}

std::string Narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; ++s) out.push_back(char(*s));
    return out;
}

// The sound system's side: every call, and the sounds now playing by handle.
struct Call {
    std::string what, name;
    uint32_t    value;  // flags or fade in milliseconds
    float       volume;
};
std::vector<Call> gCalls;
std::map<uintptr_t, std::string> gPlaying;
std::map<uintptr_t, float> gVolume;
uintptr_t gNext = 1;
bool gRefuse = false;

class SoundLayerTest : public ::testing::Test {
protected:
    SoundLayerTest() {
        gCalls.clear(), gPlaying.clear(), gVolume.clear(), gRefuse = false;
        SoundLayerCalls& c = SoundLayerSound();
        c.play = [](const char16_t* name, uint32_t flags) -> HandleRecord* {
            gCalls.push_back({"play", Narrow(name), flags, 0});
            if (gRefuse) return nullptr;
            const uintptr_t h = gNext++;
            gPlaying[h] = Narrow(name);
            return reinterpret_cast<HandleRecord*>(h);
        };
        c.stop = [](HandleRecord* s, uint32_t ms) {
            gCalls.push_back({"stop", gPlaying[uintptr_t(s)], ms, 0});
        };
        c.setVolume = [](HandleRecord* s, float v) { gVolume[uintptr_t(s)] = v; };
        c.close = [](HandleRecord* s) {
            gPlaying.erase(uintptr_t(s));
            gVolume.erase(uintptr_t(s));
        };
    }
    ~SoundLayerTest() override {
        SoundDestroy(layer);
        EXPECT_TRUE(gPlaying.empty()) << "every handle closed";
        EXPECT_EQ(SoundNamePoolCount(), 0u);
        SoundLayerRestoreCalls();
    }
    void Walk(float x, float y) { SoundUpdate(layer, Vec3{x, y, 0}); }
    // The volumes now playing, by sound name (summed over handles).
    std::map<std::string, float> Heard() const {
        std::map<std::string, float> out;
        for (const auto& [h, name] : gPlaying) out[name] += gVolume.count(h) ? gVolume.at(h) : -1;
        return out;
    }
    size_t Count(const std::string& what, uint32_t value) const {
        size_t n = 0;
        for (const Call& c : gCalls) n += c.what == what && c.value == value;
        return n;
    }
    SoundLayer* layer = nullptr;
};

}  // namespace

TEST_F(SoundLayerTest, TheReaderKeepsUsableEmittersAndRefusesBadPayloads) {
    const struct {
        const char* name;
        int32_t emitters;  // -1: refused
    } cases[] = {
        {"map", 2},                 // the one of inner radius 0 dropped
        {"walk", 6},
        {"no-emitters", 0},
        {"no-defaults", 0},
        {"equal-radii", 1},
        {"inner-zero", 0},
        {"inner-above-middle", 0},
        {"middle-above-outer", 0},
        {"huge-radii", 1},
        {"name-beyond", -1},
        {"emitter-name-beyond", -1},
        {"record-cut", -1},
        {"no-end", -1},
        {"bad-signature", -1},
        {"bad-version", -1},
        {"header-only", -1},
    };
    for (const auto& c : cases) {
        SoundLayer* l = Import(Corpus(c.name));
        if (c.emitters < 0) {
            EXPECT_EQ(l, nullptr) << c.name;
        } else {
            ASSERT_NE(l, nullptr) << c.name;
            EXPECT_EQ(int32_t(l->emitters.count), c.emitters) << c.name;
        }
        SoundDestroy(l);
        EXPECT_EQ(SoundNamePoolCount(), 0u) << c.name;
    }
    layer = Import(Corpus("map"));
    EXPECT_EQ(Narrow(layer->defaults.blendedName), "snd0");
    EXPECT_EQ(Narrow(layer->defaults.exclusiveName), "snd1");
    const SoundEmitter& e = layer->emitters[0];
    EXPECT_EQ(Narrow(e.blendedName), "snd2");
    EXPECT_EQ(e.exclusiveName, nullptr);
    EXPECT_EQ(e.innerSq, 300.0f * 300);
    EXPECT_EQ(e.middleSq, 600.0f * 600);
    EXPECT_EQ(e.outerSq, 1000.0f * 1000);
    EXPECT_EQ(Narrow(layer->emitters[1].exclusiveName), "snd3");
    EXPECT_EQ(layer->emitters[1].x, 2000.0f);
    // One shared copy of a name used twice.
    SoundLayer* walk = Import(Corpus("walk"));
    EXPECT_EQ(walk->emitters[0].blendedName, walk->emitters[4].blendedName);
    SoundDestroy(walk);
}

TEST_F(SoundLayerTest, TheChannelsBlendTheEmittersAndTheDefaults) {
    layer = Import(Corpus("walk"));
    // Far from every emitter: both map defaults at full volume, with their sound types.
    Walk(-5000, 0);
    EXPECT_EQ(Heard(), (std::map<std::string, float>{{"snd0", 1.0f}, {"snd1", 1.0f}}));
    EXPECT_EQ(gCalls[0].value, 0u);  // blended: the category's type
    EXPECT_EQ(gCalls[1].value, 3u);  // exclusive: type 3
    // Inside emitter 0's inner radius: its own sounds alone, the defaults faded out over a second.
    // Emitter 1 reaches here too, at gain (650² - 500² - 80²) / (650² - 100²); the
    // blended total of 1.4 leaves the default out and scales both.
    Walk(0, 0);
    const float g1 = (422500.0f - 256400) / (422500 - 10000), total = 1 + g1;
    const auto heard = Heard();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_NEAR(heard.at("snd2"), 1 / total, 1e-6f);
    EXPECT_NEAR(heard.at("snd3"), g1 / total, 1e-6f);
    EXPECT_EQ(heard.at("snd5"), 1.0f);
    EXPECT_EQ(Count("stop", 1000), 2u);
}

TEST_F(SoundLayerTest, GainsBalanceToATotalOfOneAndOnlyFourSound) {
    layer = SoundCreateEmpty();
    auto add = [&](const char16_t* name, float x, float inner, float outer) {
        ArrayAdd(&layer->emitters, SoundEmitter{SoundNameIntern(name), nullptr, x, 0, inner * inner,
                                                inner * inner, outer * outer});
    };
    // At the origin each of these two has gain 0.75: (outer² - d²) / (outer² - inner²).
    add(u"a", 50, 0, 100);   // (10000 - 2500) / 10000
    add(u"b", -50, 0, 100);
    Walk(0, 0);
    EXPECT_EQ(Heard(), (std::map<std::string, float>{{"a", 0.5f}, {"b", 0.5f}}));
    // Five at once: the weakest stays silent.
    SoundDestroy(layer);
    gCalls.clear();
    layer = SoundCreateEmpty();
    add(u"s1", 10, 0, 100), add(u"s2", 20, 0, 100), add(u"s3", 30, 0, 100), add(u"s4", 40, 0, 100);
    add(u"weak", 90, 0, 100);
    Walk(0, 0);
    EXPECT_EQ(Heard().count("weak"), 0u);
    EXPECT_EQ(Heard().size(), 4u);
    // Two emitters with one name: two entries, two sounds.
    SoundDestroy(layer);
    layer = SoundCreateEmpty();
    add(u"same", 0, 10, 100), add(u"same", 50, 10, 100);
    Walk(25, 0);
    EXPECT_EQ(gPlaying.size(), 2u);
    for (const auto& [h, name] : gPlaying) EXPECT_EQ(name, "same");
}

TEST_F(SoundLayerTest, EqualRadiiGiveFullGainUpToTheEdge) {
    layer = Import(Corpus("equal-radii"));
    ASSERT_EQ(layer->emitters.count, 1u);
    for (float x : {0.0f, 499.0f, 500.0f}) {
        Walk(x, 0);
        ASSERT_EQ(gVolume.size(), 2u) << x;  // its sound on each channel
        for (const auto& [h, v] : gVolume) EXPECT_EQ(v, 1.0f) << x;
    }
    Walk(501, 0);
    EXPECT_TRUE(gPlaying.empty());
}

TEST_F(SoundLayerTest, BeyondTheMiddleRadiusTheExclusiveDefaultRisesToTheOuter) {
    layer = SoundCreateEmpty();
    layer->defaults.exclusiveName = SoundNameIntern(u"night");
    ArrayAdd(&layer->emitters, SoundEmitter{nullptr, SoundNameIntern(u"well"), 0, 0, 100 * 100, 300 * 300,
                                            500 * 500});
    const struct {
        float x;
        const char* name;
        float volume;
    } path[] = {
        {50, "well", 1.0f},
        {200, "well", (90000.0f - 40000) / (90000 - 10000)},
        {400, "night", (160000.0f - 90000) / (250000 - 90000)},
        {499, "night", (249001.0f - 90000) / (250000 - 90000)},
        {600, "night", 1.0f},
    };
    for (const auto& p : path) {
        Walk(p.x, 0);
        const auto heard = Heard();
        ASSERT_EQ(heard.size(), 1u) << p.x;
        EXPECT_EQ(heard.begin()->first, p.name) << p.x;
        // The volume is the amount over a total of at least 1.
        EXPECT_NEAR(heard.begin()->second, p.volume, 1e-5f) << p.x;
    }
}

TEST_F(SoundLayerTest, AChannelSwitchedOffFadesOutAndStartsFreshWhenOn) {
    layer = Import(Corpus("walk"));
    Walk(-5000, 0);
    ASSERT_EQ(gPlaying.size(), 2u);
    SoundSetChannels(layer, false, true);
    EXPECT_EQ(Count("stop", 500), 1u);
    EXPECT_EQ(gPlaying.size(), 1u);
    EXPECT_EQ(layer->exclusive.entries.count, 0u);
    Walk(-5000, 0);
    EXPECT_EQ(gPlaying.size(), 1u);  // nothing added while off
    SoundSetChannels(layer, true, true);
    Walk(-5000, 0);
    EXPECT_EQ(Heard(), (std::map<std::string, float>{{"snd0", 1.0f}, {"snd1", 1.0f}}));
    EXPECT_EQ(Count("play", 3), 2u);
}

TEST_F(SoundLayerTest, ASoundThatFailsToStartIsNotRetriedWhileItStays) {
    layer = Import(Corpus("no-emitters"));
    gRefuse = true;
    Walk(0, 0);
    Walk(0, 0);
    EXPECT_EQ(gCalls.size(), 2u);  // one attempt a channel
    gRefuse = false;
    Walk(0, 0);
    EXPECT_EQ(gCalls.size(), 2u);
}

// The volumes along a listener walk, for the numpy model of the layer
// (Tools/Data/MkMapFixtures/sound_layer_model.py; see CMakeLists.txt).
TEST_F(SoundLayerTest, CTEST_WalkDump) {
    const char* path = std::getenv("VY_SOUND_WALK");
    ASSERT_NE(path, nullptr);
    layer = Import(Corpus("walk"));
    ASSERT_NE(layer, nullptr);
    std::ofstream out(path);
    out.precision(9);
    for (int i = 0; i <= 600; ++i) {
        const float x = -900 + 5.5f * float(i), y = 120 * std::sin(float(i) * 0.05f);
        Walk(x, y);
        out << "frame " << x << ' ' << y;
        for (const SoundChannel* c : {&layer->blended, &layer->exclusive}) {
            out << " |";
            for (uint32_t k = 0; k < c->entries.count; ++k) {
                const SoundChannelEntry& e = c->entries[k];
                out << ' ' << e.key << ':' << (e.sound ? gVolume[uintptr_t(e.sound)] : -1.0f);
            }
        }
        out << '\n';
    }
}
