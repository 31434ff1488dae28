/*
 * Shows a territory's licence agreement in a scrolling list, one child frame per laid-out line,
 * and reports acceptance with its version, or refusal, to the parent once. Load reads the text
 * file when the dialog is created and again on a font change. Layout then breaks the text into
 * lines when UiEulaProc sees the client rectangle, and only then does the accept button appear. If
 * the text cannot be loaded, a timer message shows an error box and declines. UiEulaNeeded tells a
 * caller beforehand whether to ask at all.
 */
#include "Ui/Pregame/UiEula.h"

#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Const/Const.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrText.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Pregame/UiError.h"

namespace {

constexpr uint32_t kTextTitle = 82, kTextAccept = 83, kTextDecline = 84;
constexpr uint32_t kLineLayer = 6;
// The result code the error box shows when no text can be shown: the generic text.
constexpr uint32_t kNoTextCode = 0;

// One laid-out line of the text: where it starts, its length and height.
struct EulaLine {
    // Points into text measured elsewhere and is not terminated at the line's end, so it has to be
    // used together with `count`.
    const char16_t* text;
    uint32_t        count;
    float           height;
};

// The frame's user data is a pointer to an EulaLine owned by the dialog's lines_. That element
// must stay at its address for as long as the line frame exists.
uint32_t LineProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, w, l);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: *rec->userData = w; break;
    case FRAME_MSG_PAINT: {
        const auto* line = reinterpret_cast<const EulaLine*>(*rec->userData);
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        if (!line || !(c->layers & (1u << kLineLayer))) break;
        const FrameRect r{c->client[0], c->client[1], c->client[2], c->client[3]};
        FrameAddText(frame, line->text, line->count, r, FRAME_TEXT_SINGLE, -1, 0, 0, nullptr, nullptr, kLineLayer);
        break;
    }
    case FRAME_MSG_SIZE_QUERY: {
        const auto* line = reinterpret_cast<const EulaLine*>(*rec->userData);
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
        q->answer[0] = q->availWidth;
        // Answers with the measured height plus 2 and takes the full width offered. The message
        // ends here, so no later procedure can change the answer.
        q->answer[1] = (line ? line->height : 0) + 2;
        return 0;
    }
    case FRAME_MSG_DESTROY: *rec->userData = 0; break;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

class CUiEula : public CCtlDialog {
public:
    ~CUiEula() override { Free(); }
    void Init(uintptr_t creation) { territory_ = uint32_t(creation); }
    void OnCreate(Ui::CCtlLayout*) override {
        const FrameId title = FrameCreate(frame, 0, EULA_TITLE, CtlTextProc, 0, u"TxtTitle");
        CtlTextSetText(title, TextEncodeId(kTextTitle));
        FrameSetTextStyle(title, 8);
        const CtlViewContent content{0, CtlFrameListProc, 0};
        FrameCreate(frame, 0x20000, EULA_TEXT, CtlViewProc, reinterpret_cast<uintptr_t>(&content), u"TxtEula");
        const FrameId accept = FrameCreate(frame, 0x24000, EULA_ACCEPT, UiCtlBtnProc, 0, u"BtnAccept");
        CtlBtnSetText(accept, TextEncodeId(kTextAccept));
        FrameShow(accept, false);  // until a text is laid out
        const FrameId decline = FrameCreate(frame, 0x22000, EULA_DECLINE, UiCtlBtnProc, 0, u"BtnDecline");
        CtlBtnSetText(decline, TextEncodeId(kTextDecline));
        FrameApplyForm(frame, u"ActDlgEula");
        FrameRegisterBroadcast(frame, FRAME_MSG_FONT_SET);
        // Comes last because Load reaches the text view and the accept button through their child
        // ids, so both have to exist.
        Load();
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        switch (rec->msg) {
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->code == FRAME_NOTIFY_FIRST_USER && (n->childId == EULA_ACCEPT || n->childId == EULA_DECLINE))
                Answer(n->childId == EULA_ACCEPT);
            break;
        }
        case FRAME_MSG_FONT_SET:
            // The text again, and the lines at the next placement.
            Load();
            FrameInvalidateLayout(frame);
            break;
        case FRAME_MSG_TIMER:
            // Fail can run inside OnCreate, so the error box and the refusal wait for this
            // message. The box is a child of the dialog's parent, not of the dialog that is about
            // to be answered.
            if (failed_) {
                failed_ = false;
                UiErrorShowCode(FrameGetParent(frame), EULA_ERROR_BOX, kNoTextCode);
                Answer(false);
            }
            return true;
        default: break;
        }
        return false;
    }

    // Message 51 (the template routes it to the layout object only).
    void Layout(float width) {
        if (!text_) return;
        ClearLines();
        const FrameId list = CtlViewGetContent(FrameGetChild(frame, EULA_TEXT));
        if (!list) return;
        const char16_t* t = text_;
        uint32_t n = chars_;
        if (n && t[0] == 0xFEFF) ++t, --n;
        Array<FrameTextLine> lines;
        FrameTextResults results{};
        results.flags = FRAME_RESULT_LINES;
        results.lines = &lines;
        // Keeps the width at 1 or more when the frame is narrower than the margin.
        const float w = width - EULA_LINE_MARGIN > 1 ? width - EULA_LINE_MARGIN : 1;
        // The rectangle reaches ten million units down from 0, so its height does not limit the
        // number of lines.
        FrameMeasureText(frame, t, n, FrameRect{0, -1e7f, w, 0}, 0, -1, 0, &results);
        // The line frames keep pointers to the vector's elements. All lines are therefore stored
        // first and the frames added in a second loop, since growing the vector in between could
        // move them.
        lines_.reserve(lines.count);
        for (uint32_t i = 0; i < lines.count; ++i) {
            const FrameTextLine& l = lines.data[i];
            lines_.push_back({l.text, l.drawn, l.rect.top - l.rect.bottom});
        }
        for (uint32_t i = 0; i < lines_.size(); ++i)
            CtlFrameListAddItem(list, 0, i, LineProc, reinterpret_cast<uintptr_t>(&lines_[i]));
        if (!answered_ && !lines_.empty())
            if (const FrameId a = FrameGetChild(frame, EULA_ACCEPT)) FrameShow(a, true);
    }

private:
    void Free() {
        // The data is released through the file it came from, so this must precede closing the
        // handle. Nulling both lets the destructor call Free again after a failed load without
        // effect.
        if (text_) FileFreeData(file_, text_);
        if (file_) HandleClose(file_);
        text_ = nullptr;
        file_ = nullptr;
        chars_ = 0;
    }
    void Fail(const char* why, uint32_t value) {
        LogMsgA(LOG_LEVEL_ERROR, "EULA: %s (%u); the agreement cannot be shown and is declined", why, value);
        Free();
        if (const FrameId a = FrameGetChild(frame, EULA_ACCEPT)) FrameShow(a, false);
        // The timer is set once per pending failure, and not at all after an answer has gone out.
        if (!answered_ && !failed_) {
            failed_ = true;
            FrameSetTimer(frame, 0, 0.0f);
        }
    }
    void Load() {
        Free();
        ClearLines();
        // This check must come before ConstEulaGet and UiEulaFileId, which are given the territory
        // as an index without a further test.
        if (territory_ >= CONST_EULA_TERRITORIES) return Fail("territory outside the table", territory_);
        version_ = ConstEulaGet(territory_)->version;
        const uint32_t id = UiEulaFileId(territory_, TextGetLanguage());
        uint32_t error = 0;
        file_ = FileOpenArchiveId(id, FILE_FLAG_READ, &error);
        if (!file_) return Fail("text file cannot be opened", id);
        uint32_t bytes = 0;
        text_ = FileReadText(file_, &bytes);
        chars_ = bytes / 2;
        const char16_t* t = text_;
        uint32_t n = chars_;
        // Only the local pointer skips the byte order mark; text_ must stay the pointer
        // FileReadText returned, because Free hands it back. A file holding nothing but the mark
        // counts as empty and fails.
        if (t && n && t[0] == 0xFEFF) ++t, --n;
        if (!t || n == 0) return Fail("text file cannot be read", id);
    }
    void ClearLines() {
        // The frames go before the vector, because each of them points to one of its elements.
        if (const FrameId list = CtlViewGetContent(FrameGetChild(frame, EULA_TEXT)))
            FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, 0, 0);
        lines_.clear();
    }
    void Answer(bool accept) {
        if (answered_) return;
        // Set before the parent is told, so a second click or a late timer cannot answer again.
        // The notification comes last, and no member is used after it in case the parent destroys
        // the dialog.
        answered_ = true;
        for (uint32_t id : {EULA_ACCEPT, EULA_DECLINE})
            if (const FrameId b = FrameGetChild(frame, id)) FrameShow(b, false);
        if (accept) FrameNotifyParent(frame, EULA_ACCEPTED, version_, 0);
        else FrameNotifyParent(frame, EULA_DECLINED, 0, 0);
    }

    uint32_t              territory_ = 0;
    uint32_t              version_ = 0;
    HFile                 file_ = nullptr;
    char16_t*             text_ = nullptr;
    uint32_t              chars_ = 0;
    std::vector<EulaLine> lines_;
    bool                  answered_ = false;
    bool                  failed_ = false;
};

}  // namespace

uint32_t UiEulaFileId(uint32_t territory, uint32_t language) {
    // A language outside the table falls back to file 0. The territory is not checked here and
    // must be below CONST_EULA_TERRITORIES.
    return ConstEulaGet(territory)->file[language < CONST_EULA_LANGUAGES ? language : 0];
}

bool UiEulaNeeded(int32_t territory, uint32_t accepted, uint32_t* version) {
    *version = 0;
    if (territory < 0) return false;
    if (uint32_t(territory) >= CONST_EULA_TERRITORIES) {
        LogMsgA(LOG_LEVEL_ERROR, "EULA: account territory %d outside the table; no agreement asked", territory);
        return false;
    }
    *version = ConstEulaGet(uint32_t(territory))->version;
    // Only the low byte of `accepted` is compared: with version 3, an accepted value of 0x103
    // counts as agreed and 0x102 does not. Version 0 means there is nothing to ask. *version is
    // filled in even when the answer is false.
    return *version != 0 && *version != (accepted & 0xFF);
}

uint32_t UiEulaProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t result = CtlInstance<CUiEula>::Proc(rec, wparam, lparam);
    // The instance handles the message first, which may destroy the frame, so both the frame and
    // the stored instance are checked before Layout is called on it.
    if (rec->msg == FRAME_MSG_CLIENT_RECT && rec->frame && FrameIsValid(rec->frame) && rec->userData &&
        *rec->userData)
        CtlInstance<CUiEula>::Get(rec)->Layout(reinterpret_cast<const FrameClientInfo*>(wparam)->width);
    return result;
}
