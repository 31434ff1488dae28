/*
 * Runs the cinematic overlay: letterbox bars, skip button, vote count, subtitle, title and a
 * full-screen colour. A single Cine record lives as long as the overlay frame, and the helpers
 * find the parts as its children by id, so the frame tree itself tells what is on the screen. The
 * client's broadcasts enter through GmCineFrameProc and go to OnNote, which creates, changes or
 * removes children; Relayout then places them using the size from the last client-rect message.
 * Begin and End bracket a cinematic, and a start without a record puts up a black waiting screen.
 */
#include "Ui/Game/Hud/GmCine.h"

#include <algorithm>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/State/CiCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProc.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlSize.h"
#include "Ui/Game/GmLabel.h"

namespace {
constexpr const char* kSource = "GmCinematicEffects";
constexpr uint32_t    kSkipStyle = 0x222100, kBarStyle = 0x100, kScreenStyle = 0x80, kVotesStyle = 0x101,
                      kSubtitleStyle = 0x100;
constexpr uint32_t    kMaterialFlags = 992, kScreenArgument = 18;
constexpr uint32_t    kSubtitleTextStyle = 11, kSubtitleTextFlags = 16;
constexpr uint32_t    kBlack = 0xFF000000u, kBlackStageOp = 7;
constexpr uint32_t    kBindFlags = 41, kKeyModifiers = 6;
constexpr uint32_t    kFadeDestroys = 1, kFadeAtOnce = 4;
constexpr float       kEndFadeSeconds = 0.5f;
constexpr float       kWaitTitleSeconds = 5000.0f;  // until the end
constexpr uint32_t    kNotifyActivated = 6;  // a button's activation
// Used to register, to unregister and to filter in GmCineFrameProc, so a message handled in OnNote
// reaches it only if it is listed here too.
constexpr uint32_t    kNotes[] = {CICLI_UI_VOTES,     CICLI_UI_START,     CICLI_UI_SUBTITLE, CICLI_UI_TITLE,
                                  CICLI_UI_LETTERBOX, CICLI_UI_END,       CICLI_UI_HIDE_SKIP, CICLI_UI_FADE_OUT,
                                  CICLI_UI_FADE_TO,   0x10000089u};

// The size stays 0 by 0 until the first client-rect message. withRecord is false while the waiting
// screen is up, which tells End to remove the waiting title.
struct Cine {
    FrameId        frame = 0;
    FrameSize      size{0, 0};
    bool           withRecord = false;
    CiCliCinematic record{};
};
Cine* s_cine = nullptr;

FrameId Child(uint32_t id) { return s_cine ? FrameGetChild(s_cine->frame, id) : 0; }

// Needs a live s_cine. The layers order the overlay: the colour screen at -1, the bars at 1, and
// the button and texts at 2, above the bars they stand on. Layer 0 leaves the frame's layer alone.
FrameId Make(uint32_t style, uint32_t id, FrameProc proc, int32_t layer) {
    const FrameId f = FrameCreate(s_cine->frame, style, id, proc, 0, nullptr);
    if (f && layer) FrameSetLayer(f, layer);
    return f;
}

void Layout(float w, float h);
void Relayout();

// A one-texel colour in a one-stage material on an image control; nothing
// without a graphics device (the frame then shows no colour).
void Paint(FrameId image, uint32_t colour, int32_t stageOp) {
    if (!image || GrDeviceGetDefaultId() == 0xFFFFFFFFu) return;
    HGrTexture texture = GrTexCreateSolid(colour);
    if (!texture) return;
    const uint32_t stageFlags = kScreenArgument;
    HGrMaterial material = GrMaterialCreate(1, &texture, &stageOp, &stageFlags, nullptr, nullptr, kMaterialFlags, 0);
    // This function's own handle is closed before the material is tested, so that it is also
    // released when the material could not be made.
    HandleClose(texture);
    if (!material) return;
    CtlImgSetImage(image, material, {1, 1}, {1, 1}, {0, 0});
    HandleClose(material);
}

void SetLetterbox(bool on) {
    if (on) {
        // The bars are made and destroyed as a pair, so the low one answers for both. Switching on
        // twice or off twice changes nothing.
        if (Child(GM_CINE_BAR_LOW)) return;
        ASSERT_AT(!Child(GM_CINE_BAR_HIGH), kSource, 183);
        for (uint32_t id : {GM_CINE_BAR_LOW, GM_CINE_BAR_HIGH}) Paint(Make(kBarStyle, id, CtlImgProc, 1), kBlack, 0);
    } else {
        const FrameId low = Child(GM_CINE_BAR_LOW);
        if (!low) return;
        const FrameId high = Child(GM_CINE_BAR_HIGH);
        ASSERT_AT(high, kSource, 166);
        FrameDestroy(low);
        FrameDestroy(high);
    }
    Relayout();
}

void FadeTo(uint32_t colour, uint32_t stageOp, float seconds) {
    FrameId screen = Child(GM_CINE_SCREEN);
    if (!screen) {
        screen = Make(kScreenStyle, GM_CINE_SCREEN, CtlImgProc, -1);
        if (!screen) return;
        // A new screen starts transparent, so a timed fade does not begin with a flash of full
        // colour.
        FrameSetAlpha(screen, 0);
        Relayout();
    }
    Paint(screen, colour, int32_t(stageOp));
    // A timed fade starts from transparent even when the screen was already there, whereas 0
    // seconds or less shows the colour at once.
    if (seconds > 0) FrameFade(screen, 0, 1.0f, seconds, 0);
    else {
        FrameSetAlpha(screen, 1.0f);
        FrameFade(screen, 1.0f, 1.0f, 0, kFadeAtOnce);
    }
}

void FadeOutScreen(float seconds) {
    // The screen is destroyed by the fade when it ends, not by this call. With no screen there is
    // nothing to do.
    if (const FrameId screen = Child(GM_CINE_SCREEN)) FrameFade(screen, 1.0f, 0, seconds, kFadeDestroys);
}

void ClearSubtitle() {
    if (!s_cine) return;
    // The timer goes together with the text; left running, it would later remove a subtitle that
    // had replaced this one.
    FrameKillTimer(s_cine->frame, 0);
    if (const FrameId sub = Child(GM_CINE_SUBTITLE)) FrameDestroy(sub);
}

void ShowSubtitle(const CiCliSubtitle& s) {
    ClearSubtitle();
    const FrameId sub = Make(kSubtitleStyle, GM_CINE_SUBTITLE, CtlTextMlProc, 2);
    if (!sub) return;
    FrameSetTextStyle(sub, kSubtitleTextStyle);
    FrameSendMessage(sub, CTL_TEXT_SET_STYLE, kSubtitleTextFlags, 0);
    CtlTextMlSetText(sub, s.text);
    // The client counts in milliseconds and the timer in seconds: 2500 becomes 2.5. When timer 0
    // fires, the frame procedure calls ClearSubtitle.
    FrameSetTimer(s_cine->frame, 0, float(s.milliseconds) / 1000.0f);
    Relayout();
}

void SetVotes(const CiCliVotes& v) {
    const FrameId votes = Child(GM_CINE_VOTES);
    // The label exists only between Begin and End, so a count that arrives outside a cinematic is
    // dropped.
    if (!votes) return;
    CtlTextSetText(votes, TextEncodeIdArgs(GM_CINE_TEXT_VOTES, TEXT_PARAM_NUM1, v.votes, TEXT_PARAM_NUM2, v.players,
                                           TEXT_PARAM_END));
    // With 0 votes the label goes back to the disabled state Begin gave it.
    FrameEnable(votes, v.votes != 0);
    Relayout();
}

// The title label (child 4) with its two texts for a time (0: the label's
// default).
void Title(const uint16_t* title, const uint16_t* second, float seconds) {
    const GmLabelShowParams p{title, second, 0, seconds, 0};
    GmLabelShow(s_cine->frame, GM_CINE_TITLE, p);
}

void Begin(const CiCliCinematic* record) {
    // A start requires that the previous cinematic was taken down by End; a second start in a row
    // trips these checks.
    ASSERT_AT(!Child(GM_CINE_SKIP), kSource, 562);
    ASSERT_AT(!Child(GM_CINE_VOTES), kSource, 572);
    if (const FrameId skip = Make(kSkipStyle, GM_CINE_SKIP, CtlBtnProc, 2))
        CtlBtnSetText(skip, TextEncodeId(GM_CINE_TEXT_SKIP));
    if (const FrameId votes = Make(kVotesStyle, GM_CINE_VOTES, CtlTextProc, 2)) FrameEnable(votes, false);
    SetLetterbox(true);
    s_cine->withRecord = record != nullptr;
    s_cine->record = record ? *record : CiCliCinematic{};
    // Without a record the overlay waits: black at once, with a title whose time is so long that
    // in practice End removes it.
    if (!record) {
        FadeTo(kBlack, kBlackStageOp, 0);
        Title(TextEncodeId(GM_CINE_TEXT_WAIT_TITLE), TextEncodeId(GM_CINE_TEXT_WAIT_LINE), kWaitTitleSeconds);
    }
    Relayout();
}

void End() {
    const FrameId skip = Child(GM_CINE_SKIP), votes = Child(GM_CINE_VOTES);
    // An end with no cinematic on the screen (one the view's other users
    // broadcast, or a second end) has nothing to take down.
    if (!skip && !votes) {
        LogMsgA(LOG_LEVEL_NOTICE, "Cinematic: an end with no cinematic on the screen; ignored");
        return;
    }
    if (skip) FrameDestroy(skip);
    if (votes) FrameDestroy(votes);
    SetLetterbox(false);
    ClearSubtitle();
    FadeOutScreen(kEndFadeSeconds);
    // Only the waiting title is removed here. A title shown during a cinematic with a record is
    // left to run out its own time.
    if (!s_cine->withRecord)
        if (const FrameId title = Child(GM_CINE_TITLE)) FrameDestroy(title);
    s_cine->withRecord = false;
}

void BindKey() {
    // The flag is tested here and again on the key press, so a binding made earlier has no effect
    // once the flag is off.
    if (MsCliTestInstanceFlag4()) FrameBindKey(s_cine->frame, GM_CINE_KEY_LETTERBOX, kBindFlags);
}

// The children's places for an overlay of w x h.
void Relayout() { Layout(s_cine->size.width, s_cine->size.height); }
// Each child is optional, so this can run at any moment of a cinematic. Coordinates grow upwards:
// the low bar sits at 0 and the high one at h - b.
void Layout(float w, float h) {
    const float b = GmCineLetterboxSize(w, h);
    if (const FrameId low = Child(GM_CINE_BAR_LOW)) FrameSetRect(low, {0, 0}, {w, b});
    if (const FrameId high = Child(GM_CINE_BAR_HIGH)) FrameSetRect(high, {0, h - b}, {w, b});
    if (const FrameId screen = Child(GM_CINE_SCREEN)) FrameSetRect(screen, {0, 0}, {w, h});
    if (const FrameId skip = Child(GM_CINE_SKIP)) {
        const FrameSize s = FrameMeasure(skip, {w, b});
        // The button stands in the bottom right corner and is measured against the height of the
        // low bar.
        FrameSetRect(skip, {w - s.width, 0}, s);
    }
    if (const FrameId votes = Child(GM_CINE_VOTES)) {
        const FrameSize s = FrameMeasure(votes, {w, b});
        // Centred in the high bar: at 800 by 600 the bars are about 83.8 high, so the text's
        // middle lies at y = 558.1.
        FrameSetRect(votes, {w / 2 - s.width / 2, h - b / 2 - s.height / 2}, s);
    }
    if (const FrameId sub = Child(GM_CINE_SUBTITLE)) {
        // Subtitles may use 80 percent of the width, 640 of 800, and are centred in the low bar.
        const FrameSize s = FrameMeasure(sub, {0.8f * w, b});
        FrameSetRect(sub, {w / 2 - s.width / 2, b / 2 - s.height / 2}, s);
    }
}

void OnNote(uint32_t msg, uintptr_t w) {
    switch (msg) {
    case CICLI_UI_VOTES:
        if (w) SetVotes(*reinterpret_cast<const CiCliVotes*>(w));
        break;
    // The one payload passed on without a null test, because null has a meaning here: a start with
    // the waiting screen.
    case CICLI_UI_START: Begin(reinterpret_cast<const CiCliCinematic*>(w)); break;
    case CICLI_UI_SUBTITLE:
        if (w) ShowSubtitle(*reinterpret_cast<const CiCliSubtitle*>(w));
        break;
    case CICLI_UI_TITLE:
        if (w) {
            const auto* t = reinterpret_cast<const CiCliTitle*>(w);
            Title(t->title, t->second, float(t->milliseconds) / 1000.0f);
        }
        break;
    case CICLI_UI_LETTERBOX:
        if (w) SetLetterbox(*reinterpret_cast<const uint32_t*>(w) != 0);
        break;
    case CICLI_UI_END: End(); break;
    case CICLI_UI_HIDE_SKIP:
        // Hidden rather than destroyed, since End takes the button as a sign that a cinematic is
        // up.
        if (const FrameId skip = Child(GM_CINE_SKIP)) FrameShow(skip, false);
        break;
    case CICLI_UI_FADE_OUT:
        if (w) FadeOutScreen(*reinterpret_cast<const float*>(w));
        break;
    case CICLI_UI_FADE_TO:
        if (w) {
            const auto* f = reinterpret_cast<const CiCliFadeTo*>(w);
            FadeTo(f->colour, f->stageOp, f->seconds);
        }
        break;
    case 0x10000089u:
        // Clears the old bindings first, so that the flag's present value alone decides whether
        // the key is bound.
        FrameUnbindAllKeys(s_cine->frame);
        BindKey();
        break;
    default: break;
    }
}
}  // namespace

// The bars share the height left over by a picture 0.5405405 times as high as wide, and each takes
// between 1/16 and 1/4 of h. At 800 by 600 that is (600 - 432.4) / 2, about 83.8; at 1920 by 1080
// only 42.2 is left over, so the lower limit of 135 applies and each bar is 67.5.
float GmCineLetterboxSize(float w, float h) { return std::clamp(h - 0.5405405f * w, h / 8, h / 2) / 2; }

uint32_t GmCineFrameProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    const bool mine = s_cine && s_cine->frame == rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT_AT(!s_cine, kSource, 127);
        s_cine = new Cine;
        // Must be set before BindKey and FadeTo, which reach the overlay through s_cine.
        s_cine->frame = rec->frame;
        FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
        BindKey();
        if (rec->style & GM_CINE_STYLE_BLACK) FadeTo(kBlack, kBlackStageOp, 0);
        for (uint32_t m : kNotes) FrameRegisterBroadcast(rec->frame, m);
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_DESTROY:
        if (mine) {
            for (uint32_t m : kNotes) FrameUnregisterBroadcast(rec->frame, m);
            delete s_cine;
            s_cine = nullptr;
        }
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_KEY_DOWN: {
        const auto* key = reinterpret_cast<const FrameKeyRecord*>(w);
        if (mine && key && key->code == GM_CINE_KEY_LETTERBOX && key->modifiers == kKeyModifiers &&
            MsCliTestInstanceFlag4()) {
            SetLetterbox(!Child(GM_CINE_BAR_LOW));
            return 1;
        }
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (mine && n && n->childId == GM_CINE_SKIP && n->code == kNotifyActivated) {
            // Hiding the button at once keeps it from being clicked again while the request is
            // under way. The overlay itself stays until the end broadcast.
            FrameShow(n->frame, false);
            CiCliRequestSkip();
            return 0;
        }
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_CLIENT_RECT:
        if (mine && w) {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            // Kept because later changes, such as a new subtitle, lay out the children without a
            // client-rect message of their own.
            s_cine->size = {info->width, info->height};
            Layout(info->width, info->height);
        }
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_SIZE_QUERY:
        if (w) UiCtlSizeAccept(reinterpret_cast<FrameSizeQuery*>(w));
        return 0;
    case FRAME_MSG_TIMER:
        if (mine && w && reinterpret_cast<const FrameTimerInfo*>(w)->timerId == 0) ClearSubtitle();
        return 0;
    default:
        // Lower message numbers skip the search of kNotes, and a listed broadcast ends here
        // instead of going on to the next handler.
        if (mine && rec->msg >= FRAME_MSG_UI_NOTIFY) {
            for (uint32_t m : kNotes)
                if (m == rec->msg) {
                    OnNote(rec->msg, w);
                    return 0;
                }
        }
        return FrameCallNext(rec, w, l);
    }
}
