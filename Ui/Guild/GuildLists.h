// Helpers the guild window's category lists share. UI thread only.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/Frame.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlGroupHeader.h"
#include "Ui/Controls/UiCtlInstance.h"

// A frame list's items and their child ids, taken before a walk that may
// remove some of them.
inline std::vector<std::pair<FrameId, uint32_t>> GuildListItems(FrameId list) {
    std::vector<std::pair<FrameId, uint32_t>> out;
    if (!list) return out;
    FrameId  item = 0;
    uint32_t child = 0;
    CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &item, &child);
    while (item) {
        out.emplace_back(item, child);
        const uint32_t at = child;
        item = 0;
        CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_NEXT, at, &item, &child);
    }
    return out;
}

// A category frame's children (the roster's and the alliance page's
// categories number theirs the same way): a group header, the invite name
// entry, the rows and a hint. They stack top down as header, hint, entry,
// rows, all but the header indented; a disabled child is hidden and takes
// no room.
enum : uint32_t {
    GUILD_LIST_CAT_HEADER = 0,
    GUILD_LIST_CAT_INVITE = 1,
    GUILD_LIST_CAT_ROWS = 2,
    GUILD_LIST_CAT_HINT = 3,
};
inline constexpr uint32_t kGuildCategoryOrder[] = {GUILD_LIST_CAT_HEADER, GUILD_LIST_CAT_HINT,
                                                   GUILD_LIST_CAT_INVITE, GUILD_LIST_CAT_ROWS};
inline constexpr float    kGuildCategoryIndent = 16;
constexpr uint32_t        kGuildCategoryHintStyle = 0x300;

// The room below a category child at font height `font`.
inline float GuildCategoryGap(uint32_t id, float font) {
    switch (id) {
    case GUILD_LIST_CAT_HEADER: return font / 2;
    case GUILD_LIST_CAT_INVITE: return font;
    default: return 0;
    }
}

// Lays out the category's children across `width`.
inline void GuildCategoryArrange(FrameId category, float width) {
    const float font = FrameGetFontHeight(category);
    float       y = 0;
    for (uint32_t id : kGuildCategoryOrder) {
        const FrameId child = FrameGetChild(category, id);
        if (!child) continue;
        const bool on = FrameIsEnabled(child);
        FrameShow(child, on);
        if (!on) continue;
        const float x = id == GUILD_LIST_CAT_HEADER ? 0 : kGuildCategoryIndent;
        const float h = FrameMeasure(child, {width - x, 0}).height;
        FrameSetPosTopDown(child, {x, y});
        FrameSetSize(child, {width - x, h});
        y += h + GuildCategoryGap(id, font);
    }
}

// The height the category's children take across `width`.
inline float GuildCategoryHeight(FrameId category, float width) {
    const float font = FrameGetFontHeight(category);
    float       h = 0;
    for (uint32_t id : kGuildCategoryOrder) {
        const FrameId child = FrameGetChild(category, id);
        if (!child || !FrameIsEnabled(child)) continue;
        const float x = id == GUILD_LIST_CAT_HEADER ? 0 : kGuildCategoryIndent;
        h += FrameMeasure(child, {width - x, 0}).height + GuildCategoryGap(id, font);
    }
    return h;
}

// Opens or collapses the category: all but the header follow `open`.
inline void GuildCategoryExpand(FrameId category, bool open) {
    for (uint32_t id : {GUILD_LIST_CAT_HINT, GUILD_LIST_CAT_INVITE, GUILD_LIST_CAT_ROWS})
        if (const FrameId child = FrameGetChild(category, id)) FrameEnable(child, open);
    FrameInvalidateLayout(category);
}

// Shows hint text `text` in the category (0: no hint, the hint goes), the
// hint enabled as the category is open.
inline void GuildCategorySetHint(FrameId category, uint32_t text, bool open) {
    FrameId hint = FrameGetChild(category, GUILD_LIST_CAT_HINT);
    if (!text && hint) FrameDestroy(hint);
    if (!text) return;
    if (!hint) hint = FrameCreate(category, kGuildCategoryHintStyle, GUILD_LIST_CAT_HINT, CtlTextMlProc, 0, u"TxtHint");
    if (hint) {
        CtlTextMlSetText(hint, TextEncodeId(text));
        FrameEnable(hint, open);
    }
}

// A category frame: its children laid out and measured as above, opened or
// collapsed as a bit of the window state says and as its header is toggled.
class CGuildCategoryFrame : public CUiFrame {
public:
    void OnRect(uintptr_t w) override {
        if (const auto* c = reinterpret_cast<const FrameClientInfo*>(w)) GuildCategoryArrange(frame, c->width);
    }
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        q->answer[0] = q->availWidth;
        q->answer[1] = GuildCategoryHeight(frame, q->availWidth);
    }

protected:
    void Expand(bool open) { GuildCategoryExpand(frame, open); }
    // Opens the header and the category unless bit `bit` of `collapsed` is set.
    void Restore(uint32_t collapsed, uint32_t bit) {
        const bool shut = collapsed & (1u << bit);
        if (const FrameId header = FrameGetChild(frame, GUILD_LIST_CAT_HEADER))
            FrameSendMessage(header, UI_GROUP_HEADER_SET_OPEN, shut ? 0 : 1, 0);
        Expand(!shut);
    }
    // Whether `n` is the header's toggle: then bit `bit` of `collapsed`
    // follows it and the category opens or collapses.
    bool Toggled(const FrameNotifyRecord& n, uint32_t& collapsed, uint32_t bit) {
        if (n.childId != GUILD_LIST_CAT_HEADER || n.code != UI_GROUP_HEADER_TOGGLED) return false;
        collapsed = n.wparam ? collapsed & ~(1u << bit) : collapsed | (1u << bit);
        Expand(n.wparam != 0);
        return true;
    }
};

// A list of categories: its one child (0), a frame list of the categories,
// fills it and gives it its height.
class CGuildCategoryListFrame : public CUiFrame {
public:
    void OnRect(uintptr_t w) override {
        const auto* c = reinterpret_cast<const FrameClientInfo*>(w);
        if (const FrameId list = List(); c && list) {
            FrameSetPosTopDown(list, {0, 0});
            FrameSetSize(list, {c->width, c->height});
        }
    }
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        const FrameId list = List();
        q->answer[0] = q->availWidth;
        q->answer[1] = list ? FrameMeasure(list, {q->availWidth, 0}).height : 0;
    }

protected:
    FrameId List() const { return FrameGetChild(frame, 0); }
};
