#include "Client/Net/Alert.h"

#include "Base/Os/OsWindow.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/Const/Const.h"
#include "Client/Net/DnDlg.h"
#include "Engine/Gr/GrDevice.h"
#include "Shell/Url.h"

#include <cstdio>
#include <cstring>

namespace {

AlertHook s_hook;
AlertLinkOpener s_opener = UrlOpenLink;

const uint32_t kFace = DnRgb(236, 233, 216);
const uint32_t kBlack = DnRgb(0, 0, 0);

// A web link: underlined text, in the hover colour while the mouse is on
// it, with a dotted frame around the text while it has the focus.
class AlertCtlLink : public DnCtl {
public:
    AlertCtlLink(int32_t i, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t normal, uint32_t hover,
                 uint32_t textFlags, const char* text)
        : DnCtl(i, l, t, r, b, 0x19), normalColour(normal), hoverColour(hover), textFlags(textFlags | 0x40) {
        SetData(text, uint32_t(std::strlen(text) + 1));
    }
    void Draw(DnCanvas* c) override {
        const char* text = reinterpret_cast<const char*>(data.data());
        const uint32_t colour = (flags & DN_CTL_HOVERED) ? hoverColour : normalColour;
        const uint32_t w = DnCanvasText(c, left, top, right, bottom, colour, textFlags, text);
        if (flags & DN_CTL_FOCUSED) DnCanvasDottedFrame(c, left - 2, top, left + int32_t(w) + 2, bottom);
    }
    uint32_t normalColour, hoverColour, textFlags;
};

class AlertDlg : public DnDlg {
public:
    void OnCommand(int32_t id) override {
        if (id == 1) {
            // A full-screen game window would cover the browser: it goes to
            // the task bar first. The alert runs between frames, never
            // inside a scene.
            if (GrDeviceIsCreated()) GrDeviceMinimizeWindow(nullptr);
            s_opener(linkKind);
        } else if (id == 2 || id == 3) {
            answer = id == 2 ? 1 : 0;
            done = true;
            OsWindowDestroy(this);
        }
    }
    uint32_t linkKind = 0;
    uint32_t answer = 0;
    bool     done = false;
};

uint32_t Run(AlertDlg* w) {
    w->RepaintIfDirty();
    // The window is shown and drawn: standard error says so, as the road's
    // other steps do, so a run from outside knows the player is being asked.
    std::fprintf(stderr, "Vy: an alert window is up\n");
    if (s_hook) s_hook(w);
    while (!w->done && OsWindowGetHandle(w)) {
        if (!OsWindowPump(1)) break;
        if (!w->done) w->RepaintIfDirty();
    }
    const uint32_t answer = w->answer;
    DnDlgDestroy(w);
    return answer;
}

bool Headless(const char* first, const char* second) {
    if (s_hook || !DnDlgHeadless()) return false;
    LogMsgA(LOG_LEVEL_ERROR, "%s%s%s", first, second ? " " : "", second ? second : "");
    std::fprintf(stderr, "Velmora: %s%s%s\n", first, second ? " " : "", second ? second : "");
    return true;
}

}  // namespace

void AlertSetHook(AlertHook hook) { s_hook = hook; }
void AlertSetLinkOpener(AlertLinkOpener opener) { s_opener = opener ? opener : UrlOpenLink; }

void AlertShowMessage(const char* message, uint32_t linkKind) {
    ASSERT(message);
    if (Headless(message, nullptr)) return;
    char link[260];
    UrlBuildLink(linkKind, sizeof link, link);
    AlertDlg w;
    w.linkKind = linkKind;
    DnDlgCreate(&w, ConstTxtEmbGet(52), 600, 200, 0);
    DnDlgAdd(&w, DnCtlSolid(0, 0, 600, 200, kFace), DnCtlText(16, 16, 584, 128, kBlack, 0x10, message),
             DnCtlButton(2, 262, 167, 338, 190, kFace, kBlack, 0x19 | DN_CTL_MAY_DEFAULT, ConstTxtEmbGet(55)),
             new AlertCtlLink(1, 16, 128, 584, 144, DnRgb(0, 51, 153), DnRgb(255, 51, 0), 0, link), nullptr);
    Run(&w);
}

uint32_t AlertAskYesNo(const char* first, const char* second, uint32_t linkKind) {
    ASSERT(first && second);
    if (Headless(first, second)) return 0;
    char link[260];
    UrlBuildLink(linkKind, sizeof link, link);
    AlertDlg w;
    w.linkKind = linkKind;
    DnDlgCreate(&w, ConstTxtEmbGet(52), 600, 200, 0);
    DnDlgAdd(&w, DnCtlSolid(0, 0, 600, 200, kFace), DnCtlText(16, 16, 584, 96, kBlack, 0x10, first),
             DnCtlText(16, 128, 584, 144, kBlack, 0x10, second),
             DnCtlButton(2, 220, 167, 296, 190, kFace, kBlack, 0x19 | DN_CTL_MAY_DEFAULT, ConstTxtEmbGet(53)),
             DnCtlButton(3, 304, 167, 380, 190, kFace, kBlack, 0x19, ConstTxtEmbGet(54)),
             new AlertCtlLink(1, 16, 96, 584, 128, DnRgb(0, 51, 153), DnRgb(255, 51, 0), 0, link), nullptr);
    return Run(&w);
}
