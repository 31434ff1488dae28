/*
 * Draws a small status widget of the game view: a cell picked from the ping figures, an icon over
 * it while a background download is active, and a tooltip with frame rate, ping, server address
 * and downloaded amount. DnStatProc routes the frame's messages to two rhythms: each time advance
 * runs the download tracking and the icon, and a one-second timer fetches the pings. Both end in
 * RefreshTip, which repaints or sets the tooltip when something differs. State is kept per frame
 * through the frame's user data, while the active flag, the tracking flag, the image list and the
 * service table are shared by all instances.
 */
#include "Ui/Game/Hud/DnStat.h"

#include <cmath>
#include <limits>
#include <string>

#include "Base/Exe/ExeAddr.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Net/DnApi.h"
#include "Client/Net/DnTrack.h"
#include "Client/Net/GcAccount.h"
#include "Client/State/MsCli.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrTexture.h"
#include "Shell/Text.h"
#include "Engine/Frame/FrNonclient.h"
#include "Ui/Controls/UiTip.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/Hud/StClock.h"

namespace {

constexpr float    kSize = 16, kShowSeconds = 3, kTimerSeconds = 1;
constexpr uint32_t kTimer = 0;
constexpr uint32_t kPingFast = 250, kPingSlow = 750;
constexpr uint32_t kMouseSet = 0x10, kMouseClear = 0x28;
constexpr uint32_t kIconStyle = 0x100, kIconTextureFlags = 0x10, kIconMaterialFlags = 992;
constexpr int32_t  kIconOp = 7;
constexpr uint32_t kIconStageFlags = 384;
constexpr uint32_t kPerfFrameCounter = 4, kPerfKindSecond = 3;
constexpr uint32_t kPlaceCentre = 2;

bool s_active = true;     // the background-download flag
bool s_tracking = false;  // a widget started the tracking

// Created on the procedure's first use and closed when its last frame is gone, so no single widget
// owns it.
HFrameImageList s_pings = nullptr;

// Starts from 0 and drops the call's return value, since the byte count is all the widget needs.
uint32_t RealBytes() {
    uint32_t bytes = 0;
    DnPollComplete(&bytes);
    return bytes;
}
void RealPings(uint32_t* latest, uint32_t* average) { GcGetPingStats(latest, average); }
const DnStatServices kReal = {DnIsDownloading, RealBytes, DnTrackBegin, DnTrackEnd, RealPings};
const DnStatServices* s_services = &kReal;
const DnStatServices& Services() { return *s_services; }

// Clears the flag before the service call, so the shared state already reads as ended while
// trackEnd runs.
void EndTracking() {
    s_tracking = false;
    Services().trackEnd();
}

struct DnStat {
    FrameId  frame = 0;
    uint32_t averagePing = 0, latestPing = 0;
    uint32_t shownBytes = 0;
    bool     iconShown = false;
    uint32_t pingCell = DN_STAT_CELL_NONE;
    // Infinity keeps the "changed within 3 seconds" test false until a first change; adding frame
    // times leaves it infinite.
    float    sinceChange = std::numeric_limits<float>::infinity();
    std::u16string tip;  // the tooltip's encoded text as last set
};

DnStat* Of(const FrameMsgRecord* rec) { return rec->userData ? reinterpret_cast<DnStat*>(*rec->userData) : nullptr; }

void RefreshTip(DnStat* s) {
    // Zero-filled because a first byte of 0 is what makes DnStatTooltipText leave the address line
    // out.
    uint8_t address[24] = {};
    MsCliGetGameServerAddress(address);
    const DnStatFigures f{GrPerfGetStat(kPerfFrameCounter, kPerfKindSecond), s->latestPing, s->averagePing,
                          s->shownBytes, address};
    const uint32_t cell = DnStatPingCell(s->latestPing, s->averagePing);
    if (cell != s->pingCell) {
        s->pingCell = cell;
        FrameInvalidate(s->frame);
    }
    // Set again only when it says something new: a new tooltip is a change
    // of the screen, and a still screen would be drawn again each second.
    const uint16_t* text = DnStatTooltipText(f);
    std::u16string words;
    for (const uint16_t* w = text; w && *w; ++w) words.push_back(char16_t(*w));
    // The second test compares the frame's actual tooltip with what the words call for, so one
    // that was removed elsewhere is set again even when the words are the same.
    if (words == s->tip && FrameHasTooltip(s->frame) == !words.empty()) return;
    s->tip = words;
    if (!words.empty()) {
        UiTipSetText(s->frame, 0, text);
        FrameSetTooltipPlacement(s->frame, 12, 3, {0, 0});
    } else {
        FrameClearTooltip(s->frame);
    }
}

// The icon starts disabled to match iconShown = false; Update enables it later. When the image or
// material is missing, the child stays without a picture and the widget works on.
void MakeIcon(DnStat* s) {
    const FrameId icon = FrameCreate(s->frame, kIconStyle, DN_STAT_CHILD_ACTIVITY, CtlImgProc, 0, nullptr);
    FrameEnable(icon, false);
    char16_t name[4];
    FileNameFromId(DN_STAT_ACTIVITY_FILE, name);
    HGrTexture texture = GrTextureCreateFromFile(name, kIconTextureFlags);
    if (!texture) {
        LogMsgA(LOG_LEVEL_ERROR, "DnStat: the activity icon's image %u is missing", DN_STAT_ACTIVITY_FILE);
        return;
    }
    HGrMaterial material =
        GrMaterialCreate(1, &texture, &kIconOp, &kIconStageFlags, nullptr, nullptr, kIconMaterialFlags, 0);
    // Closed before the material is checked, so the texture handle is released on both paths.
    HandleClose(texture);
    if (!material) return;
    CtlImgSetImage(icon, material, {kSize, kSize}, {1, 1}, {0, 0});
    HandleClose(material);
}

void Create(FrameMsgRecord* rec) {
    auto* s = new DnStat;
    s->frame = rec->frame;
    *rec->userData = reinterpret_cast<uintptr_t>(s);
    FrameSetMouseMask(s->frame, kMouseSet, kMouseClear);
    // The starting count is the baseline: bytes fetched before the widget existed do not count as
    // a change in Update, though the tooltip reports them.
    s->shownBytes = Services().bytesDone();
    FrameRegisterBroadcast(s->frame, FRAME_MSG_TIME_ADVANCED);
    MakeIcon(s);
    FrameSetTimer(s->frame, kTimer, kTimerSeconds);
    RefreshTip(s);
}

// Runs the download icon. A download seen while nothing is tracked starts tracking and shows the
// icon; it stays while the download goes on, and until more than 3 seconds have passed since the
// byte count last changed. With the flag off, show stays false and the icon goes down on the next
// pass.
void Update(DnStat* s, float dt) {
    s->sinceChange += dt;
    bool changed = false, show = false;
    if (s_active) {
        bool outstanding = false;
        if (!s_tracking && Services().isDownloading()) {
            outstanding = true;
            s_tracking = true;
            s->sinceChange = 0;
            Services().trackBegin(0, 0);
        }
        if (s_tracking) {
            // Skipped when tracking began in this same pass, because the answer is already known.
            if (!outstanding) outstanding = Services().isDownloading() != 0;
            const uint32_t bytes = Services().bytesDone();
            changed = bytes != s->shownBytes;
            show = changed || s->sinceChange <= kShowSeconds || outstanding;
            if (changed) s->shownBytes = bytes;
        }
    }
    if (show != s->iconShown) {
        s->iconShown = show;
        if (const FrameId icon = FrameGetChild(s->frame, DN_STAT_CHILD_ACTIVITY)) FrameEnable(icon, show);
        // Tracking ends with the icon, on the step from shown to hidden; a later download can then
        // start it afresh.
        if (!show && s_tracking) EndTracking();
    }
    if (changed) {
        // Reset after show was worked out; the change itself already kept the icon up for this
        // pass.
        s->sinceChange = 0;
        RefreshTip(s);
    }
}

void Timer(DnStat* s) {
    // Set again at each expiry to keep the one-second rhythm going.
    FrameSetTimer(s->frame, kTimer, kTimerSeconds);
    Services().pingStats(&s->latestPing, &s->averagePing);
    RefreshTip(s);
}

void Draw(const DnStat* s, const FrameContentRecord* c) {
    // Without ping figures the cell is DN_STAT_CELL_NONE and nothing is drawn.
    if (s->pingCell >= DN_STAT_CELL_NONE || !(c->layers & 1) || !s_pings) return;
    FrameAddImageListCell(s->frame, {c->client[0], c->client[1], c->client[2], c->client[3]}, s_pings, s->pingCell,
                          0, nullptr);
}

}  // namespace

// Switching off ends the tracking at once, but the icon is lowered by the next Update. Switching
// on starts nothing until Update sees a download.
void StoreSetActive(bool active) {
    s_active = active;
    if (!active && s_tracking) EndTracking();
}
bool StoreIsActive() { return s_active; }
bool DnStatIsTracking() { return s_tracking; }

// The pointer is kept, not copied, so the table must outlive its use; null puts the real services
// back.
void DnStatSetServices(const DnStatServices* services) { s_services = services ? services : &kReal; }

// The latest ping picks the cell and the average matters just for "no figures": 249 gives 0, 250
// gives 1, 750 gives 2, and a latest of 0 with an average of 300 gives 0.
uint32_t DnStatPingCell(uint32_t latest, uint32_t average) {
    if (!latest && !average) return DN_STAT_CELL_NONE;
    return latest < kPingFast ? 0 : latest < kPingSlow ? 1 : 2;
}

const uint16_t* DnStatTooltipText(const DnStatFigures& f) {
    const TextWord* text = TextEncodeIdArgs(DN_STAT_TEXT_FRAME_RATE, TEXT_PARAM_NUM1, f.frameRate, TEXT_PARAM_END);
    // Puts two line breaks before each further line, so an omitted figure leaves no gap.
    auto add = [&text](const TextWord* line) {
        text = TextConcatId(text, DN_STAT_TEXT_LINE_BREAK);
        text = TextConcatId(text, DN_STAT_TEXT_LINE_BREAK);
        text = TextConcat(text, line);
    };
    if (f.latestPing || f.averagePing)
        add(TextEncodeIdArgs(DN_STAT_TEXT_PING, TEXT_PARAM_NUM1, f.latestPing, TEXT_PARAM_NUM2, f.averagePing,
                             TEXT_PARAM_END));
    if (f.serverAddress && f.serverAddress[0]) {
        char16_t address[32];
        ExeAddrFormat(reinterpret_cast<const SockAddr*>(f.serverAddress), address, 32, 0);
        add(TextEncodeIdArgs(DN_STAT_TEXT_ADDRESS, TEXT_PARAM_STR1, address, TEXT_PARAM_END));
    }
    if (f.downloadedBytes) {
        // Below 1024000 bytes the shift gives at most 999 KB. From there a unit is 1024000 bytes
        // with one decimal, cut off rather than rounded: 1536000 gives 1 and 15 % 10 = 5.
        if (f.downloadedBytes < 1024000u)
            add(TextEncodeIdArgs(DN_STAT_TEXT_KB, TEXT_PARAM_NUM1, f.downloadedBytes >> 10, TEXT_PARAM_END));
        else
            add(TextEncodeIdArgs(DN_STAT_TEXT_MB, TEXT_PARAM_NUM1, f.downloadedBytes / 1024000u, TEXT_PARAM_NUM2,
                                 (f.downloadedBytes / 102400u) % 10, TEXT_PARAM_END));
    }
    return text;
}

// Asks the frame for its state through the first user message, which writes the pointer into s. A
// null answer returns false and leaves the outputs untouched; either output may be null.
bool DnStatGetState(FrameId frame, uint32_t* pingCell, bool* iconShown) {
    const DnStat* s = nullptr;
    FrameSendMessage(frame, FRAME_MSG_FIRST_USER, 0, reinterpret_cast<uintptr_t>(&s));
    if (!s) return false;
    if (pingCell) *pingCell = s->pingCell;
    if (iconShown) *iconShown = s->iconShown;
    return true;
}

uint32_t DnStatProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    DnStat* s = Of(rec);
    switch (rec->msg) {
    case FRAME_MSG_PROC_FIRST_USE: {
        char16_t name[4];
        FileNameFromId(DN_STAT_PING_FILE, name);
        s_pings = FrameImageListCreateNamed(0, 7, 0, 16, 16, 64, 16, name, 3);
        break;
    }
    case FRAME_MSG_LAST_FRAME_GONE:
        if (s_pings) HandleClose(s_pings);
        s_pings = nullptr;
        break;
    case FRAME_MSG_PAINT:
        if (s && wparam) Draw(s, reinterpret_cast<const FrameContentRecord*>(wparam));
        break;
    case FRAME_MSG_CREATE: Create(rec); break;
    case FRAME_MSG_DESTROY:
        // Deleting null is harmless if no state was stored; zeroing the user data makes later
        // messages find none.
        delete s;
        *rec->userData = 0;
        break;
    case FRAME_MSG_CLIENT_RECT:
        if (const FrameId icon = FrameGetChild(rec->frame, DN_STAT_CHILD_ACTIVITY); icon && wparam) {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
            FrameRect r{0, 0, info->width, info->height};
            FramePlaceRequest q{0x1 | 0x8, kSize, kSize, 0, 0, 0, 0};
            FramePlace(icon, kPlaceCentre, &r, &q);
        }
        break;
    case FRAME_MSG_SIZE_QUERY: {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(wparam);
        q->answer[0] = kSize, q->answer[1] = kSize;
        // Returns without calling the next handler, so the fixed size stands as this procedure's
        // answer.
        return 0;
    }
    case FRAME_MSG_TIMER:
        if (s && wparam && reinterpret_cast<const FrameTimerInfo*>(wparam)->timerId == kTimer) Timer(s);
        break;
    case FRAME_MSG_TIME_ADVANCED:
        if (s && wparam) Update(s, reinterpret_cast<const FrameTimeRecord*>(wparam)->rawSeconds);
        break;
    case FRAME_MSG_FIRST_USER:
        if (lparam) *reinterpret_cast<const DnStat**>(lparam) = s;
        return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// Each title is set only if its child was created, so a failed clock does not stop the net status
// widget.
void GmViewCreateStatusWidgets(FrameId view) {
    if (const FrameId clock = GmViewCreateChild(view, 2048, GM_VIEW_CHILD_CLOCK, 9, StClockProc, 0, u"StClock"))
        FrameSetTitle(clock, TextEncodeId(GM_VIEW_CLOCK_TITLE));
    if (const FrameId net = GmViewCreateChild(view, 0, GM_VIEW_CHILD_NET_STATUS, 0, DnStatProc, 0, u"DnStat"))
        FrameSetTitle(net, TextEncodeId(GM_VIEW_NET_STATUS_TITLE));
}
