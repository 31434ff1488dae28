// Character views with models of known sequences, for the playback, action
// queue and effect queue tests: agents in a plain world, the views running,
// the companions' calls recorded.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Client/State/CiCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AnimSet.h"
#include "Engine/AgentView/AvHelpers.h"
#include "Engine/AgentView/AvManager.h"
#include "Base/rtl/File.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/CharViewState.h"
#include "Engine/AgentView/AvSound.h"
#include "Engine/AgentView/AvTrigger.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Tests/Engine/Agent/AgTestWorld.h"
#include "Tests/Engine/AgentView/AvTestContext.h"
#include "Tests/Engine/AgentView/CharViewBody.h"

namespace cvtest {

inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}
inline void Sink(int32_t level, const char16_t* text) {
    std::string s;
    for (; *text; ++text) s.push_back(char(*text));
    if (level == LOG_LEVEL_ERROR) Log().push_back(s);
}
inline size_t LogCount(const std::string& part) {
    size_t n = 0;
    for (const std::string& l : Log()) n += l.find(part) != std::string::npos;
    return n;
}

inline uint32_t Seq(uint32_t base, char letter = 'u') { return AvSeqStanceId(base, letter); }

// A sequence line of a model description: id (also its key), duration and
// event key/time pairs.
inline std::string SeqLine(uint32_t id, float duration, std::vector<std::pair<uint32_t, float>> events = {}) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "seq 0x%08X 0x%08X %.6f", id, id, double(duration));
    std::string s = buf;
    for (auto [k, t] : events) {
        std::snprintf(buf, sizeof buf, " %u %.6f", k, double(t));
        s += buf;
    }
    return s + "\n";
}

constexpr uint32_t kIdle = 0x33E46F23, kCombatIdle = 0x3712868A, kSwing = 0x337C96C1, kSecondSwing = 0x3001DCFE,
                   kCombatIdle2 = 0x37128598, kWalk = 0x365BE353, kHit = 0x338019B5;

class QueueTest : public agtest::AgWorldFixture {
protected:
    AvTestContext context_;
    QueueTest() : AgWorldFixture(-10000, -10000, 10000, 10000) {}
    void SetUp() override {
        AgWorldFixture::SetUp();
        AvInit();
        Log().clear();
        LogAddSink(Sink);
        Heard().clear();
        AvSoundSetObserver(Hear);
    }
    void TearDown() override {
        AvSoundSetObserver(nullptr);
        LogRemoveSink(Sink);
        AvShutdown();
        ConstPlaceholderReset();
        CiCliTestSetRunning(0);
        AgWorldFixture::TearDown();
    }
    static void AddAgent(AgentId id, float x = 0, float y = 0) {
        agtest::AddCharacterAgent(id, x, y);
    }
    // A character of the model, in stance 0 with attack timing 1 x 1.
    CharView* Make(AgentId id, const std::string& description, uint8_t relation = 3) {
        AddAgent(id, float(id) * 100.0f, 0);
        CharView* v = CharViewCreate({id, AV_TYPE_CHAR, 0, relation, 0});
        EXPECT_NE(v, nullptr);
        if (!v) return nullptr;
        HModel m = ModelCreateFromDescription(description.data(), uint32_t(description.size()));
        EXPECT_NE(m, nullptr);
        avtest::GiveBody(v, m);
        ModelClose(m);
        CharViewSetAttackTiming(v, 1.0f, 1.0f);
        return v;
    }
    // The basic body: idle, combat idles, walking, hit reaction and a swing
    // whose hit comes at `hit` seconds of its 1-second sequence.
    static std::string Body(const std::string& name, float hit = 0.2f) {
        return "name " + name + "\nbounds 1 30 100 0\n" + SeqLine(Seq(kIdle), 2.0f) + SeqLine(Seq(kCombatIdle), 1.0f) +
               SeqLine(Seq(kCombatIdle2), 1.0f) + SeqLine(Seq(kWalk), 1.0f) + SeqLine(Seq(kHit), 0.5f) +
               SeqLine(Seq(kSwing), 1.0f, {{1, hit}}) + SeqLine(Seq(kSecondSwing), 1.0f, {{1, hit}});
    }
    // Footstep sounds for every surface class 1..12 and foot at the walking
    // gait: the file id names them, 50000 + 10 x class + foot.
    static std::string FootstepSounds() {
        std::string s;
        char        buf[64];
        for (uint32_t cls = 1; cls <= 12; ++cls)
            for (uint32_t foot = 0; foot < 2; ++foot) {
                std::snprintf(buf, sizeof buf, "sound 0x%08X %u\n", 0x46540000u | ((cls - 1) * 20 + 2 + foot),
                              50000 + 10 * cls + foot);
                s += buf;
            }
        return s;
    }
    // The footsteps heard since the last call, as 10 x class + foot.
    static std::vector<uint32_t>& Footsteps() {
        static std::vector<uint32_t> heard;
        return heard;
    }
    static void HearFootstep(const char16_t* file, uint32_t, const Vec3&) {
        uint32_t       stream = 0;
        const uint32_t id = FileIdDecodeName(file, &stream);
        if (id > 50000 && id < 50200) Footsteps().push_back(id - 50000);
    }
    // The view's pending timed events of the given kinds: (kind, seconds from now).
    static std::vector<std::pair<uint32_t, double>> Pending(CharView* v, std::vector<uint32_t> kinds) {
        std::vector<std::pair<uint32_t, double>> out;
        for (auto* t = static_cast<IAgentView::CTrigger*>(ListHead(&v->triggers)); t;
             t = static_cast<IAgentView::CTrigger*>(ListNext(&v->triggers, t)))
            for (uint32_t k : kinds)
                if (t->type == k) out.push_back({t->type, t->DueTime() - AvTriggerClock()});
        std::sort(out.begin(), out.end(), [](auto& a, auto& b) {
            return a.second != b.second ? a.second < b.second : a.first < b.first;
        });
        return out;
    }
    static float Health(const CharView* v) {
        return std::min(v->charCopy.meters[1].valueA, v->charCopy.meters[1].valueB);
    }
    // The sound files the agent sounds started, in order.
    static std::vector<std::u16string>& Heard() {
        static std::vector<std::u16string> heard;
        return heard;
    }
    static void Hear(const char16_t* file, uint32_t, const Vec3&) { Heard().emplace_back(file ? file : u""); }
};

}  // namespace cvtest
