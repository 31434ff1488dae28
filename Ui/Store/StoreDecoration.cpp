/*
 * Supplies message handlers that add borders to other frames, and a complete procedure for a
 * fixed-size notice box. The two border handlers draw on paint messages and then pass them on, so
 * the frame beneath still does its own painting. Neither handler keeps state: the border picture
 * comes from the handler's flags, and the hover state is asked for at each paint.
 */
#include "Ui/Store/StoreDecoration.h"

#include <algorithm>

#include "Base/rtl/File.h"
#include "Engine/Controls/CtlText.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlChrome.h"

namespace {
constexpr uint32_t kBorder[2] = {200552, 200554}, kHoverBorder = 296963, kNoticePicture = 366331;
constexpr uint32_t kNoticeMet = 80522, kNoticeOther = 88096, kNoticeTextStyle = 0x24000, kNoticeFont = 8;
constexpr float    kNoticeSide = 128, kNoticeInset = 5;

FrameRect ClientOf(const FrameContentRecord& c) { return {c.client[0], c.client[1], c.client[2], c.client[3]}; }
}  // namespace

// The bottom edge moves down and the top edge up, as y grows upward. A content rectangle {100,
// 100, 300, 200} gives {87, 74, 311, 216}.
FrameRect StoreDecorationRect(const FrameRect& r) { return {r.left - 13, r.bottom - 26, r.right + 11, r.top + 16}; }
FrameRect StoreHoverRect(const FrameRect& r) { return {r.left - 4, r.bottom - 4, r.right + 4, r.top + 4}; }

uint32_t StoreFrameDecoration(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_INSETS_QUERY) {
        uichrome::SetInsets(wparam, 5, 5, 5, 5);
        return 0;
    }
    if (rec->msg == FRAME_MSG_PAINT && wparam) {
        const auto& c = *reinterpret_cast<const FrameContentRecord*>(wparam);
        // Both low layer bits must be set, so a paint pass that carries just one of them draws no
        // border.
        if ((c.layers & 3) == 3) {
            char16_t name[4];
            FileNameFromId(kBorder[rec->flags & 1], name);
            FrameAddBorderImageThirds(rec->frame, StoreDecorationRect(ClientOf(c)), name, {128, 128}, 7, 0, 1,
                                      nullptr);
        }
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t StoreHoverHighlight(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_PAINT && wparam) {
        const auto& c = *reinterpret_cast<const FrameContentRecord*>(wparam);
        if ((c.layers & 0x20) && FrameIsMouseOver(rec->frame)) {
            char16_t name[4];
            FileNameFromId(kHoverBorder, name);
            FrameAddBorderImageThirds(rec->frame, StoreHoverRect(ClientOf(c)), name, {32, 32}, 14, 26, 5, nullptr);
        }
    } else if (rec->msg == FRAME_MSG_HOVER) {
        // The highlight is decided during painting, so a hover change has to cause a repaint;
        // otherwise the border would appear or vanish only at the next unrelated one.
        FrameInvalidate(rec->frame);
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t StoreNoticeBoxProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const uint32_t r   = FrameCallNext(rec, wparam, lparam);
        // A null creation parameter counts as 0 and picks kNoticeOther.
        const bool     met = wparam && *reinterpret_cast<const uint32_t*>(wparam) != 0;
        const FrameId  t   = FrameCreate(rec->frame, kNoticeTextStyle, STORE_NOTICE_TEXT, CtlTextProc, 0, u"TxtNotice");
        FrameSendMessage(t, CTL_TEXT_SET_STYLE, kNoticeFont, 0);
        CtlTextSetText(t, TextEncodeId(met ? kNoticeMet : kNoticeOther));
        return r;
    }
    case FRAME_MSG_PAINT:
        if (wparam) {
            const auto&    c = *reinterpret_cast<const FrameContentRecord*>(wparam);
            char16_t       name[4];
            const uint32_t source[4] = {0, 0, 128, 128};
            FileNameFromId(kNoticePicture, name);
            if (c.layers & 1) FrameAddImageFile(rec->frame, ClientOf(c), name, {128, 128}, source, 0, 0, 0, nullptr);
        }
        break;
    case FRAME_MSG_CLIENT_RECT:
        if (wparam) {
            const auto& info = *reinterpret_cast<const FrameClientInfo*>(wparam);
            if (const FrameId t = FrameGetChild(rec->frame, STORE_NOTICE_TEXT))
                FrameSetRect(t, FramePoint{kNoticeInset, kNoticeInset},
                             FrameSize{std::max(0.0f, info.width - 2 * kNoticeInset),
                                       std::max(0.0f, info.height - 2 * kNoticeInset)});
        }
        break;
    case FRAME_MSG_SIZE_QUERY:
        if (wparam) {
            // The next handler answers first, and its size is then overwritten. In the reverse
            // order its answer could replace the fixed 128 x 128.
            const uint32_t r = FrameCallNext(rec, wparam, lparam);
            if (float* a = reinterpret_cast<const FrameSizeQuery*>(wparam)->answer) {
                a[0] = kNoticeSide;
                a[1] = kNoticeSide;
            }
            return r;
        }
        break;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
