#include "Ui/Controls/PlaceholderGmSkServices.h"

#include <algorithm>
#include <map>
#include <string>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Array.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProc.h"
#include "Ui/Controls/GmCtlSkImage.h"

namespace {

constexpr uint32_t kSkillCount = GM_SK_IMAGE_SKILL_MAX + 1;

std::map<uint32_t, GmSkPlaceholderSkillBytes>& Skills() {
    static std::map<uint32_t, GmSkPlaceholderSkillBytes> m;
    return m;
}
std::map<uint32_t, GmSkPlaceholderAgent>& Agents() {
    static std::map<uint32_t, GmSkPlaceholderAgent> m;
    return m;
}
uint32_t g_targetOrHover = 0;

// One equipment record per agent: its address stands for the record.
constexpr uint32_t kEquipmentRecords = 64;
uint8_t g_equipment[kEquipmentRecords];

}  // namespace

const GmSkPlaceholderSkillBytes* GmSkPlaceholderSkillGet(uint32_t skill) {
    static const GmSkPlaceholderSkillBytes none{};
    const auto it = Skills().find(skill);
    return it == Skills().end() ? &none : &it->second;
}
void GmSkPlaceholderSkillSet(uint32_t skill, const GmSkPlaceholderSkillBytes& bytes) {
    ASSERT(skill < kSkillCount);
    Skills()[skill] = bytes;
}
void GmSkPlaceholderSkillReset() { Skills().clear(); }

namespace {
const GmSkPlaceholderAgent& Described(uint32_t agent) {
    static const GmSkPlaceholderAgent none{};
    const auto it = Agents().find(agent);
    return it == Agents().end() ? none : it->second;
}
const GmSkTargetSource kDescribed{[] { return g_targetOrHover; },
                                  [](uint32_t a) { return a && Agents().count(a) ? 1 : 0; },
                                  [](uint32_t a) { return Described(a).relation; },
                                  [](uint32_t a) { return Described(a).status; },
                                  [](uint32_t a) { return Described(a).stateFlags; }};
}  // namespace
const GmSkTargetSource* GmSkPlaceholderTargetSource() { return &kDescribed; }
void AvPlaceholderSetTargetOrHover(uint32_t agent) { g_targetOrHover = agent; }
void AvPlaceholderSetAgent(uint32_t agent, const GmSkPlaceholderAgent& view) {
    ASSERT(Agents().size() < 1024 || Agents().count(agent));
    Agents()[agent] = view;
}
void AvPlaceholderResetAgents() {
    Agents().clear();
    g_targetOrHover = 0;
}

const void* GmItemGetAgentEquipment(uint32_t agent) {
    return agent ? &g_equipment[agent % kEquipmentRecords] : nullptr;
}

// ---------------------------------------------------------------- drop menus

namespace {

struct Menu {
    std::vector<UiCtlDropMenuItem> items;  // texts are not kept
    uint32_t                       icon = 0;
    bool                           open = false;
};
std::map<FrameId, Menu>& Menus() {
    static std::map<FrameId, Menu> m;
    return m;
}

uint32_t MenuFaceProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_SIZE_QUERY) {
        auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
        q->answer[0] = q->answer[1] = 23;
        return 0;
    }
    return FrameCallNext(rec, wparam, lparam);
}

void CloseMenu(FrameId menu, Menu& m) {
    m.open = false;
    for (uint32_t i = 0; i < m.items.size(); ++i)
        if (const FrameId f = FrameGetChild(menu, 1 + i)) FrameDestroy(f);
}

}  // namespace

uint32_t UiCtlDropMenuButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        Menus()[frame] = Menu{};
        FrameCreate(frame, 0x300, 0, MenuFaceProc, 0, nullptr);
        break;
    case FRAME_MSG_DESTROY: Menus().erase(frame); break;
    case FRAME_MSG_MOUSE_DOWN: UiCtlDropMenuPlaceholderOpen(frame); return 0;
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
        q->answer[0] = q->answer[1] = 23;
        return 0;
    }
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
        if (const FrameId face = FrameGetChild(frame, 0)) FrameSetRect(face, {0, 0}, {info->width, info->height});
        // An open menu's items hang below the face, one per row.
        const Menu& m = Menus()[frame];
        for (uint32_t i = 0; i < m.items.size(); ++i)
            if (const FrameId f = FrameGetChild(frame, 1 + i))
                FrameSetRect(f, {0, -23.0f * float(i + 1)}, {160, 23});
        return 0;
    }
    case 70: {
        ASSERT(wparam);
        Menu& m = Menus()[frame];
        ASSERT(m.items.size() < 64);
        UiCtlDropMenuItem item = *reinterpret_cast<const UiCtlDropMenuItem*>(wparam);
        item.text = nullptr;
        m.items.push_back(item);
        return 0;
    }
    case 73: *reinterpret_cast<FrameId*>(wparam) = FrameGetChild(frame, 0); return 0;
    case 74: {
        Menu& m = Menus()[frame];
        CloseMenu(frame, m);
        m.items.clear();
        return 0;
    }
    case 75: Menus()[frame].icon = uint32_t(wparam); FrameInvalidate(frame); return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

void UiCtlDropMenuPlaceholderOpen(FrameId menu) {
    auto it = Menus().find(menu);
    ASSERT(it != Menus().end());
    CloseMenu(menu, it->second);
    it->second.items.clear();
    FrameNotifyParent(menu, 6, 0, 0);
    it = Menus().find(menu);
    if (it == Menus().end()) return;
    it->second.open = true;
    for (uint32_t i = 0; i < it->second.items.size(); ++i) {
        const UiCtlDropMenuItem& item = it->second.items[i];
        if (item.proc) FrameCreate(menu, 0, 1 + i, item.proc, item.icon, nullptr);
    }
    FrameInvalidateLayout(menu);
}

void UiCtlDropMenuPlaceholderPick(FrameId menu, uint32_t value) {
    auto it = Menus().find(menu);
    ASSERT(it != Menus().end());
    CloseMenu(menu, it->second);
    FrameNotifyParent(menu, 7, value, 0);
}

bool UiCtlDropMenuPlaceholderIsOpen(FrameId menu) {
    const auto it = Menus().find(menu);
    return it != Menus().end() && it->second.open;
}

std::vector<uint32_t> UiCtlDropMenuPlaceholderValues(FrameId menu) {
    std::vector<uint32_t> v;
    const auto it = Menus().find(menu);
    if (it != Menus().end())
        for (const UiCtlDropMenuItem& item : it->second.items) v.push_back(item.value);
    return v;
}

uint32_t UiCtlDropMenuPlaceholderIcon(FrameId menu) {
    const auto it = Menus().find(menu);
    return it == Menus().end() ? 0 : it->second.icon;
}

uint32_t UiCtlDropMenuEntryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlTextProc;
    return FrameCallNext(rec, wparam, lparam);
}

void UiCtlDropMenuSetChrome(FrameClassInfo* info) {
    if (!*info->baseProc) *info->baseProc = CtlDefProc;
}
