// Placeholders of HUD parts the input actions use (see PlaceholderGmHud.h).
#include "Ui/Game/PlaceholderGmHud.h"

#include "Base/rtl/Assert.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Engine/AgentView/AvSelect.h"
#include "Ui/Game/GmCoreAction.h"

uint32_t GmSkUseSkill(uint32_t agent, uint32_t slot) {
    ASSERT(slot < 8 && agent == CharCliGetControlledAgent());
    return uint32_t(CharCliSkillUseSlot(agent, slot, AvGetTargetOrCandidate(), GmCoreActionCallKeyDown() ? 1 : 0));
}

const GmHeroCommander* GmHeroCommanderBySlot(uint32_t) { return nullptr; }
const GmHeroCommander* GmHeroCommanderFind(uint32_t) { return nullptr; }
