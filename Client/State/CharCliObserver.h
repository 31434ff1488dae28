// The observer focus ranking: while a match is watched, the sides
// (allegiances) ordered by how many of their characters are near the focus,
// broadcast every five seconds.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Agent/AgTimer.h"

struct CharCliSideScore {
    float    score;
    uint32_t allegiance;
};

struct CharCliObserverStore final : public AgTimerNode {
    ~CharCliObserverStore() override;
    void Fire(uint32_t due) override;

    std::vector<CharCliSideScore> sides;  // sorted by allegiance between updates
    uint32_t                      timerFlags = 0;  // bit 0 update scheduled
    uint32_t                      updateDue = 0;
    uint32_t                      focusAgent = 0;
    uint32_t                      focusMarker = 0;
};

constexpr uint32_t CHARCLI_OBSERVER_PERIOD = 5000;

void CharCliObserverSetFocusAgent(uint32_t agent);
void CharCliObserverSetFocusMarker(uint32_t marker);
void CharCliObserverUpdate();
void CharCliObserverClear();
void CharCliObserverMsgRegister(uint32_t channel);
