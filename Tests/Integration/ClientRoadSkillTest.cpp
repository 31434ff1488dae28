// The skill bar in the loopback world's explorable area, through the client
// program itself: the game server gives the player's agent a bar of two
// skills once it is in and answers each use of one with its recharge. The
// first slot's key uses its skill; pressed again while that skill
// recharges, it asks for nothing; the second slot's key uses the second.
#include "Tests/Integration/RoadRun.h"

#include "Client/State/PlaceholderCharSvc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Set-1 scan codes of the keys 1 and 2, the first two slots' keys.
constexpr uint32_t kScan1 = 0x02, kScan2 = 0x03;
// The request of a skill used from the bar {skill, copy, target, call}.
constexpr uint32_t kUseSkill = 76;

std::vector<uint32_t> SkillsUsed(ts::LoginWorld& world) {
    std::lock_guard<std::mutex> g(world.lock);
    std::vector<uint32_t> out;
    for (const ts::Request& q : world.game)
        if (q.code == kUseSkill && !q.numbers.empty()) out.push_back(q.numbers[0]);
    return out;
}

TEST(ClientRoadSkill, TheSlotKeysUseTheBarsSkillsAndARechargingSkillWaits) {
    roadrun::Options o;
    o.env = {"VELMORA_GFX=headless"};
    o.salt = 43;
    o.instanceMap = MISSION_MAP_LOOPBACK_EXPLORABLE;
    o.world = std::make_shared<ts::LoginWorld>();
    ts::LoginWorld& world = *o.world;
    world.skillBar = {11, 12};
    world.skillRechargeSeconds = 600;
    o.limitMs = 120000;
    int phase = 0;
    o.drive = [&](const std::string&, const std::string& shots) {
        switch (phase) {
        case 0:
            if (roadrun::SendInput(shots, roadrun::PressLines(kScan1))) ++phase;
            return false;
        case 1: {
            // Once the recharge went out for the first use: 1 again (the
            // skill still recharges), then 2, in one request, in order.
            uint32_t answered;
            {
                std::lock_guard<std::mutex> g(world.lock);
                answered = world.skillsUsed;
            }
            if (answered >= 1 && roadrun::SendInput(shots, roadrun::PressLines(kScan1) + roadrun::PressLines(kScan2)))
                ++phase;
            return false;
        }
        default:
            return roadrun::GameRequests(world, kUseSkill) >= 2;
        }
    };
    const roadrun::Result r = roadrun::Run(o);
    EXPECT_TRUE(r.ok) << r.err;
    EXPECT_EQ(phase, 2) << r.err;
    EXPECT_EQ(SkillsUsed(world), (std::vector<uint32_t>{11, 12})) << r.err;
    roadrun::Finish(r);
}

}  // namespace
