#include "Ui/Pregame/UiChSelector.h"

#include "Client/Net/GcAppMsg.h"
#include "Ui/Pregame/PlaceholderGameWorld.h"
#include "Ui/Pregame/UiChSummary.h"

namespace {

constexpr uint32_t kRegionPicture[UI_CH_REGION_LAST + 1] = {
    164400, 164406, 164414, 164418, 164410, 164402, 164422, 164404, 164420,
    164408, 164416, 164412, 256676, 256674, 256670, 256672, 256678, 283980,
    283986, 283982, 283984, 293931, 256674, 283984, 164412, 164400, 164400,
};

}  // namespace

uint32_t UiChRegionPicture(uint32_t region) {
    return kRegionPicture[region > UI_CH_REGION_LAST ? UI_CH_REGION_DEFAULT : region];
}

uint32_t UiChSelectorRegion(const GcCharacterSummary& summary) {
    if (summary.dataSize > sizeof summary.data) return UI_CH_REGION_DEFAULT;
    CUiChSummary decoded;
    if (!UiChSummaryDecode(&decoded, summary.dataSize, summary.data, nullptr)) return UI_CH_REGION_DEFAULT;
    // Map ids from 877 up (877 itself means "no map") are not in the table.
    if (decoded.mapId >= MISSION_MAP_COUNT) return UI_CH_REGION_DEFAULT;
    const uint32_t region = ConstMissionGet(decoded.mapId)->region;
    return region > UI_CH_REGION_LAST ? UI_CH_REGION_DEFAULT : region;
}

// ---------------------------------------------------------------- the selector frame

#include <cstring>

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Pregame/UiCardSelect.h"
#include "Ui/Pregame/UiChModel.h"

namespace {

constexpr uint32_t kSlotTextureFlags = 32, kSlotMaterialFlags = 384, kRegionMaterialFlags = 448;

bool SameName(const char16_t* a, const char16_t* b) {
    for (uint32_t i = 0; i < 20; ++i) {
        if (a[i] != b[i]) return false;
        if (!a[i]) return true;
    }
    return true;
}

HGrMaterial FileMaterial(uint32_t fileId, uint32_t textureFlags, uint32_t materialFlags) {
    char16_t name[4];
    FileNameFromId(fileId, name);
    HGrTexture t = GrTextureCreateFromFile(name, textureFlags);
    ASSERT(t != nullptr);
    const int32_t op = 0;
    HGrMaterial m = GrMaterialCreate(1, &t, &op, nullptr, nullptr, nullptr, materialFlags, 0);
    HandleClose(t);
    return m;
}

}  // namespace

struct UiChSelectorEntry {
    HGrMaterial        background = nullptr;  // the region picture
    CUiChModel*        model = nullptr;       // one reference
    GcCharacterSummary summary{};
    uint32_t           region = UI_CH_REGION_DEFAULT;

    UiChSelectorEntry(const GcCharacterSummary& s, CUiChModel* m) : model(m), summary(s) {
        if (model) HandleObjectAddRef(model);
        region = UiChSelectorRegion(summary);
        background = FileMaterial(UiChRegionPicture(region), 0, kRegionMaterialFlags);
    }
    ~UiChSelectorEntry() {
        if (model) HandleObjectRelease(model);
        if (background) HandleClose(background);
    }
    UiChSelectorEntry(const UiChSelectorEntry&) = delete;
    UiChSelectorEntry& operator=(const UiChSelectorEntry&) = delete;
};

namespace {

class CUiChSelector : public CUiFrame {
public:
    CUiChSelector() { slotPicture = FileMaterial(UI_CH_SLOT_PICTURE, kSlotTextureFlags, kSlotMaterialFlags); }
    ~CUiChSelector() override {
        Clear();
        if (slotPicture) HandleClose(slotPicture);
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result);
    void OnCreate(uintptr_t w) override;
    void OnDestroy() override;
    void OnChildNotify(uintptr_t w) override;
    void OnEnable(uintptr_t w) override;

private:
    FrameId Cards() const { return FrameGetChild(frame, 0); }
    int32_t Find(const char16_t* name) const {
        for (uint32_t i = 0; i < entries.count; ++i)
            if (entries[i] && SameName(entries[i]->summary.name, name)) return int32_t(i);
        return -1;
    }
    void Clear() {
        for (uint32_t i = 0; i < entries.count; ++i) delete entries[i];
        ArrayTruncate(&entries, 0);
    }

    Array<UiChSelectorEntry*> entries{64};
    HGrMaterial               slotPicture = nullptr;
    UiCardSelectParams        params{0.4f, 0.4f, 0.0f, 1.0f, 1.0f, 8};
};

void CUiChSelector::OnCreate(uintptr_t) {
    FrameCreate(frame, 0x80, 0, UiCardSelectProc, reinterpret_cast<uintptr_t>(&params), nullptr);
}

void CUiChSelector::OnDestroy() { Clear(); }

void CUiChSelector::OnEnable(uintptr_t w) {
    if (w && Cards()) FrameSendMessage(Cards(), UI_CARD_MSG_RESTART, 0, 0);
}

void CUiChSelector::OnChildNotify(uintptr_t w) {
    const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
    if (n->childId != 0 || n->code != UI_CARD_NOTIFY_SELECT) return;
    const auto* card = reinterpret_cast<const UiCardNotifyRecord*>(n->wparam);
    ASSERT(card->index < entries.count);
    const UiChSelectorEntry* e = entries[card->index];
    UiChSelectorNotifyRecord out{e ? e->summary.name : nullptr, card->flag, card->index};
    FrameNotifyParent(frame, UI_CH_SELECTOR_NOTIFY_SELECT, reinterpret_cast<uintptr_t>(&out), 0);
}

bool CUiChSelector::Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    *result = 0;
    switch (rec->msg) {
        case UI_CH_SELECTOR_MSG_ADD: {
            const auto* a = reinterpret_cast<const UiChSelectorAddRecord*>(w);
            *ArrayAppend(&entries, 1) = a && a->summary ? new UiChSelectorEntry(*a->summary, a->model) : nullptr;
            const UiCardAddRecord card{1, slotPicture, 0, 0, 1, 1};
            FrameSendMessage(Cards(), UI_CARD_MSG_ADD, reinterpret_cast<uintptr_t>(&card), 0);
            return true;
        }
        case UI_CH_SELECTOR_MSG_CLEAR:
            FrameSendMessage(Cards(), UI_CARD_MSG_CLEAR, 0, 0);
            Clear();
            return true;
        case UI_CH_SELECTOR_MSG_SELECT: {
            const auto* name = reinterpret_cast<const char16_t*>(w);
            const int32_t index = name ? Find(name) : -1;
            if (!name || index >= 0) FrameSendMessage(Cards(), UI_CARD_MSG_SELECT, uintptr_t(index), 0);
            return true;
        }
        case UI_CH_SELECTOR_MSG_GET_INDEX: {
            int32_t selected = -1;
            FrameSendMessage(Cards(), UI_CARD_MSG_GET_SELECTED, 0, reinterpret_cast<uintptr_t>(&selected));
            if (auto* out = reinterpret_cast<int32_t*>(w)) *out = selected;
            *result = uint32_t(selected);
            return true;
        }
        case UI_CH_SELECTOR_MSG_REMOVE: {
            const int32_t index = Find(reinterpret_cast<const char16_t*>(w));
            if (index < 0) return true;
            delete entries[uint32_t(index)];
            entries[uint32_t(index)] = nullptr;
            const UiCardPictureRecord p{uint32_t(index), slotPicture};
            FrameSendMessage(Cards(), UI_CARD_MSG_SET_PICTURE, reinterpret_cast<uintptr_t>(&p), 0);
            return true;
        }
        case UI_CH_SELECTOR_MSG_RENAME: {
            const auto* r = reinterpret_cast<const UiChSelectorRenameRecord*>(w);
            const int32_t index = Find(r->oldName);
            if (index >= 0) std::memcpy(entries[uint32_t(index)]->summary.name, r->newName, sizeof r->newName);
            return true;
        }
        default: return false;
    }
}

}  // namespace

uint32_t UiChSelectorProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CUiChSelector>::Proc(rec, wparam, lparam);
}
