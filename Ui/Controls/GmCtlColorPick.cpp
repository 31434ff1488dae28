#include "Ui/Controls/GmCtlColorPick.h"

#include <unordered_map>
#include <vector>

#include "Base/rtl/Assert.h"

namespace {

struct Pick {
    FrameId               frame;
    std::vector<uint32_t> choices;
    uint32_t              rows;
    int32_t               selected;
};

std::unordered_map<FrameId, Pick*>& Live() {
    static std::unordered_map<FrameId, Pick*> m;
    return m;
}

Pick* Find(FrameId f) {
    const auto it = Live().find(f);
    return it == Live().end() ? nullptr : it->second;
}

void Select(Pick* p, int32_t index) {
    if (index < -1 || index >= int32_t(p->choices.size())) return;
    p->selected = index;
    for (uint32_t i = 0; i < p->choices.size(); ++i)
        if (const FrameId s = FrameGetChild(p->frame, i)) FrameInvalidate(s);
}

// One swatch: a click chooses its colour; the selected one is outlined.
uint32_t SwatchProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_MOUSE_DOWN: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(wparam);
        Pick*       p = Find(FrameGetParent(frame));
        if (!p || (m && m->button != FRAME_BUTTON_LEFT)) return 0;
        const int32_t index = int32_t(FrameGetChildId(frame));
        Select(p, index);
        FrameNotifyParent(p->frame, GM_COLOR_PICK_NOTIFY_CHOSEN, uintptr_t(index), 0);
        return 0;
    }
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        const Pick* p = Find(FrameGetParent(frame));
        if (p && (c->layers & 1u) && int32_t(FrameGetChildId(frame)) == p->selected)
            FrameAddOutline(frame, {0, 0, c->width, c->height}, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, nullptr);
        break;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

}  // namespace

uint32_t GmCtlColorPickProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    Pick* p = Find(frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const auto* params = reinterpret_cast<const GmCtlColorPickParams*>(wparam);
        ASSERT(params && (params->choices || !params->count));
        p = new Pick{frame, std::vector<uint32_t>(params->choices, params->choices + params->count),
                     params->rows ? params->rows : 1, -1};
        Live()[frame] = p;
        for (uint32_t i = 0; i < params->count; ++i) FrameCreate(frame, 0, i, SwatchProc, 0, nullptr);
        Select(p, params->selected);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        Live().erase(frame);
        delete p;
        return 0;
    case GM_COLOR_PICK_MSG_SELECT:
        if (p) Select(p, int32_t(uint32_t(wparam)));
        return 0;
    case FRAME_MSG_CLIENT_RECT:
        if (p) {
            // Columns enough for every colour in the rows, top row first.
            const uint32_t n = uint32_t(p->choices.size()), cols = (n + p->rows - 1) / p->rows;
            const float    h = reinterpret_cast<const FrameClientInfo*>(wparam)->height;
            for (uint32_t i = 0; i < n; ++i) {
                const float x = float(cols ? i % cols : 0) * (GM_COLOR_PICK_SWATCH + GM_COLOR_PICK_GAP);
                const float y = h - float(cols ? i / cols + 1 : 1) * (GM_COLOR_PICK_SWATCH + GM_COLOR_PICK_GAP);
                FrameSetRect(FrameGetChild(frame, i), {x, y}, {GM_COLOR_PICK_SWATCH, GM_COLOR_PICK_SWATCH});
            }
        }
        break;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

int32_t GmCtlColorPickGetSelected(FrameId frame) {
    const Pick* p = Find(frame);
    return p ? p->selected : -1;
}
