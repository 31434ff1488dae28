// The quest log's right-hand contents: the objective line, the selected
// quest's details view (objective lines parsed from its decoded objectives
// text, the location line and the description; the details are asked for
// when they have not arrived) and the current mission's live objective
// lines.
#include <algorithm>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/TokenTable.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliQuest.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBullet.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Quest/Quest.h"

namespace {

constexpr uint32_t kChildStyle = 0x300;
constexpr float    kBulletGap = 4;
// Text flags of a completed line's text (message 79).
constexpr uint32_t kDoneTextFlags = 128;

// One table for all parsing, built on first use and null while it does not exist.
TokenTable* s_keywords = nullptr;

// The colour travels as the address of the parameter, which is valid only while the message is
// being handled.
void SetMlColour(FrameId text, uint32_t colour) {
    if (text) FrameSendMessage(text, CTL_TEXTML_SET_TEXT_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
}

// A missing or disabled child counts as zero height; this is how a switched-off location line
// gives up its space.
float MeasuredHeight(FrameId child, float width) {
    if (!child || !FrameIsEnabled(child)) return 0;
    return FrameMeasure(child, {width, 0}).height;
}

// ------------------------------------------------------------ objective line
class CQuestTask : public CUiFrame {
public:
    // The children come first because SetCompleted and SetText address them by id: 1 is the text,
    // 0 the bullet. The style is consulted only here; afterwards the presence of child 0 decides
    // whether the line is indented.
    void OnCreate(uintptr_t w) override {
        const auto* p = reinterpret_cast<const QuestTaskParam*>(w);
        ASSERT(p != nullptr);
        FrameCreate(frame, kChildStyle, 1, CtlTextMlProc, 0, u"TxtTask");
        if (!FrameTestStyle(frame, QUEST_TASK_STYLE_NO_BULLET)) FrameCreate(frame, 0, 0, UiCtlBulletProc, 0, u"Bullet");
        SetCompleted(p->completed != 0);
        SetText(p->text);
    }
    void OnRect(uintptr_t w) override {
        const auto* c = reinterpret_cast<const FrameClientInfo*>(w);
        if (!c) return;
        const float x = BulletWidth();
        if (const FrameId bullet = FrameGetChild(frame, 0)) {
            // The bullet sits 2 units below the top edge, which is why OnQuerySize asks for at
            // least its size plus 2.
            FrameSetPosTopDown(bullet, {0, 2});
            FrameSetSize(bullet, {UI_BULLET_SIZE, UI_BULLET_SIZE});
        }
        if (const FrameId text = FrameGetChild(frame, 1)) {
            FrameSetPosTopDown(text, {x, 0});
            // The width is held at zero when the line is narrower than the bullet column.
            FrameSetSize(text, {std::max(0.0f, c->width - x), c->height});
        }
    }
    // The text is measured at the width left beside the bullet, so that its wrapping matches what
    // OnRect will give it. The answer is the column plus the text's width, and the taller of text
    // and bullet.
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        const float x = BulletWidth(), width = std::max(0.0f, q->availWidth - x);
        const FrameSize text = FrameMeasure(FrameGetChild(frame, 1), {width, 0});
        q->answer[0] = x + text.width;
        q->answer[1] = std::max(text.height, FrameGetChild(frame, 0) ? UI_BULLET_SIZE + 2 : 0.0f);
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        switch (rec->msg) {
        case QUEST_TASK_MSG_SET_COMPLETED: SetCompleted(w != 0); break;
        case QUEST_TASK_MSG_SET_TEXT: SetText(reinterpret_cast<const uint16_t*>(w)); break;
        default: return false;
        }
        *result = 0;
        return true;
    }

private:
    float BulletWidth() const { return FrameGetChild(frame, 0) ? UI_BULLET_SIZE + kBulletGap : 0; }
    // Keeps the three signs of completion together: text colour, text flags and the bullet's
    // value. A line without a bullet shows it by the text alone.
    void  SetCompleted(bool done) {
        const FrameId text = FrameGetChild(frame, 1);
        SetMlColour(text, done ? QUEST_COLOUR_DONE : QUEST_COLOUR_OPEN);
        if (text) FrameSendMessage(text, CTL_TEXTML_SET_TEXT_FLAGS, done ? kDoneTextFlags : 0, 0);
        if (const FrameId bullet = FrameGetChild(frame, 0)) FrameSendMessage(bullet, UI_BULLET_SET_VALUE, done, 0);
    }
    void SetText(const uint16_t* text) {
        ASSERT(text != nullptr && *text != 0);
        CtlTextMlSetText(FrameGetChild(frame, 1), text);
        // A new text may wrap to a different height, so the layout has to be worked out again.
        FrameInvalidateLayout(frame);
    }
};

// ------------------------------------------------------------ quest details
enum : uint32_t { kDetailsLines = 0, kDetailsDescription = 1, kDetailsLocation = 2 };
// Marks this view's decode requests, so that OnText ignores decoded text carrying another cookie.
constexpr uint32_t kObjectivesCookie = 1;

// Shows one quest, fixed at creation. Fill pushes the client's data into the children, but the
// objectives take a detour: FrameDecodeText is asked to decode them, and the result comes back
// through OnText, which builds the lines. When the details are not there yet, the view requests
// them and fills itself on QUEST_NOTE_DETAILS.
class CQuestChallenge : public CUiFrame {
public:
    // Only the id is kept from the key, which need not outlive the call. The order matters: Fill
    // needs the children to exist, and the broadcast is registered before the details are
    // requested, so that their arrival cannot be missed.
    void OnCreate(uintptr_t w) override {
        const auto* key = reinterpret_cast<const QuestKey*>(w);
        ASSERT(key != nullptr && key->kind == QUEST_KEY_QUEST);
        quest_ = key->id;
        FrameRegisterBroadcast(frame, FRAME_MSG_FONT_SET);
        FrameRegisterBroadcast(frame, QUEST_NOTE_DETAILS);
        FrameCreate(frame, kChildStyle, kDetailsLines, CtlFrameListProc, 0, u"ListTasks");
        if (const FrameId location = FrameCreate(frame, kChildStyle, kDetailsLocation, CtlTextProc, 0,
                                                 u"TxtLocation")) {
            const uint32_t colour = QUEST_COLOUR_LABEL;
            FrameSendMessage(location, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
        }
        FrameCreate(frame, kChildStyle, kDetailsDescription, CtlTextMlProc, 0, u"TxtDescription");
        if (!Fill()) CharCliQuestRequestDetails(quest_);
    }
    void OnDestroy() override {
        FrameUnregisterBroadcast(frame, FRAME_MSG_FONT_SET);
        FrameUnregisterBroadcast(frame, QUEST_NOTE_DETAILS);
    }
    // Has the objectives decoded again under the new font, which makes OnText rebuild the lines.
    // Does nothing once the quest has left the log or while its details are absent.
    void OnFontChanged(uintptr_t) override {
        if (CharCliQuestFind(quest_) == nullptr) return;
        const CharCliText16* details[3] = {};
        uint32_t             map = 0;
        if (CharCliQuestGetDetails(quest_, details, &map) && details[1] && *details[1])
            FrameDecodeText(frame, details[1], kObjectivesCookie);
    }
    void OnText(uintptr_t w) override {
        const auto* d = reinterpret_cast<const FrameDecodedTextRecord*>(w);
        if (!d || d->cookie != kObjectivesCookie) return;
        const FrameId list = FrameGetChild(frame, kDetailsLines);
        if (!list) return;
        // The old lines must go first, since the new ones take child ids from 0 again.
        FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, 0, 0);
        // The lines take their order as child ids, so that each can be found.
        uint32_t child = 0;
        for (const QuestObjective& o : QuestParseObjectives(d->text ? d->text : u"")) {
            // The decoded piece is plain text, while an objective line expects encoded text, so it
            // is wrapped as a literal. The parameter lives on the stack, and the line reads it
            // while it is being created.
            const QuestTaskParam p{TextEncodeIdArgs(QUEST_TEXT_LITERAL, TEXT_PARAM_STR1, o.text.c_str(), TEXT_PARAM_END),
                                   o.completed ? 1u : 0u};
            CtlFrameListAddItem(list, 0, child++, QuestTaskProc, reinterpret_cast<uintptr_t>(&p));
        }
        FrameInvalidateLayout(frame);
    }
    // Stacks lines, location and description, each as tall as it measures at the full width. With
    // a font height of 10, lines of 40 and a location of 12, the location starts at 50 and the
    // description at 72; with the location disabled the description starts at 50.
    void OnRect(uintptr_t w) override {
        const auto* c = reinterpret_cast<const FrameClientInfo*>(w);
        if (!c) return;
        const float   font = FrameGetFontHeight(frame);
        float         y = 0;
        const FrameId children[] = {FrameGetChild(frame, kDetailsLines), FrameGetChild(frame, kDetailsLocation),
                                    FrameGetChild(frame, kDetailsDescription)};
        for (uint32_t i = 0; i < 3; ++i) {
            const FrameId child = children[i];
            if (!child) continue;
            const float h = MeasuredHeight(child, c->width);
            FrameSetPosTopDown(child, {0, y});
            FrameSetSize(child, {c->width, h});
            y += h;
            // The gap after the lines is unconditional; the one after the location is added only
            // when the location takes up height.
            if (i == 0 || (i == 1 && h > 0)) y += font;
        }
    }
    // Adds up the heights and gaps that OnRect lays out, so a change to one needs the same change
    // in the other. With the numbers used there and a description of 30, this gives 40 + 10 + 30 =
    // 80, and 102 with the location shown.
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        const float   font = FrameGetFontHeight(frame);
        const FrameId location = FrameGetChild(frame, kDetailsLocation);
        float         h = MeasuredHeight(FrameGetChild(frame, kDetailsLines), q->availWidth) + font +
                  MeasuredHeight(FrameGetChild(frame, kDetailsDescription), q->availWidth);
        if (location && FrameIsEnabled(location)) h += font + MeasuredHeight(location, q->availWidth);
        q->answer[0] = q->availWidth;
        q->answer[1] = h;
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        if (rec->msg == QUEST_VIEW_MSG_GET_KEY) {
            if (auto* out = reinterpret_cast<QuestKey*>(w)) *out = QuestKey{QUEST_KEY_QUEST, quest_};
            *result = 0;
            return true;
        }
        if (rec->msg == QUEST_NOTE_DETAILS) {
            const auto* id = reinterpret_cast<const uint32_t*>(w);
            // The notification may concern another quest, so the id is compared before the view
            // refills.
            if (id && *id == quest_ && !Fill())
                LogMsgA(LOG_LEVEL_ERROR, "Quest %u: details announced but not loaded", quest_);
        }
        return false;
    }

private:
    uint32_t quest_ = 0;

    // Returns false without touching the children when the quest or its details are not there.
    // True means the details were loaded, even if single texts among them are empty.
    bool Fill() {
        // The quest may have left the log while the view waits.
        if (CharCliQuestFind(quest_) == nullptr) return false;
        const CharCliText16* details[3] = {};
        // Starts out as no map; the range check below keeps such a value from being used to look
        // up a mission.
        uint32_t             map = CHARCLI_NO_MAP;
        if (!CharCliQuestGetDetails(quest_, details, &map)) return false;
        const CharCliText16* place = details[2] && *details[2] ? details[2] : nullptr;
        const MissionDef*    def = map < MISSION_MAP_COUNT ? ConstMissionGet(map) : nullptr;
        const uint16_t*      mapName = def && def->nameTextId ? TextEncodeId(def->nameTextId) : nullptr;
        const uint16_t*      line = nullptr;
        // Chooses the location line by what is known: place and map name together use the longer
        // text, either one alone the shorter, and with neither the line stays null.
        if (mapName && place)
            line = TextEncodeIdArgs(QUEST_TEXT_LOCATION_ON_MAP, TEXT_PARAM_SEG1, place, TEXT_PARAM_SEG2, mapName,
                                    TEXT_PARAM_END);
        else if (mapName || place)
            line = TextEncodeIdArgs(QUEST_TEXT_LOCATION, TEXT_PARAM_SEG1, mapName ? mapName : place, TEXT_PARAM_END);
        if (const FrameId location = FrameGetChild(frame, kDetailsLocation)) {
            if (line) CtlTextSetText(location, line);
            // Disabling the frame takes it out of both layout functions, so no blank row remains.
            FrameEnable(location, line != nullptr);
        }
        // Decoding delivers its result to OnText, which clears the old lines itself. Without
        // objectives no decoding is started, so the list is cleared here.
        if (details[1] && *details[1]) FrameDecodeText(frame, details[1], kObjectivesCookie);
        else if (const FrameId list = FrameGetChild(frame, kDetailsLines))
            FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, 0, 0);
        const FrameId description = FrameGetChild(frame, kDetailsDescription);
        if (details[0] && *details[0]) {
            CtlTextMlSetText(description, details[0]);
        } else {
            // Replaces whatever description stood there before, since leaving the child alone
            // would keep the old text on display.
            CtlTextMlSetText(description, TextEncodeId(QUEST_TEXT_EMPTY));
            LogMsgA(LOG_LEVEL_ERROR, "No description text found for challenge %u", quest_);
        }
        FrameInvalidateLayout(frame);
        return true;
    }
};

// ------------------------------------------------------------ mission objectives
constexpr uint32_t kLineBullet = 0x1, kLineDone = 0x2;

// Mirrors the client's mission lines: creation copies those already present, then three broadcasts
// keep them current. A line's id in the client is also its child id in the list, so a notification
// finds its line directly.
class CQuestMission : public CUiFrame {
public:
    void OnCreate(uintptr_t) override {
        const CtlViewContent content{0, CtlFrameListProc, 0};
        FrameCreate(frame, kChildStyle, 0, CtlViewProc, reinterpret_cast<uintptr_t>(&content), u"ViewTasks");
        uint32_t cursor = 0;
        // The cursor carries the position from call to call, and -1 ends the walk.
        for (int32_t id; (id = CharCliQuestMissionEnum(&cursor)) != -1;) {
            CharCliMissionLine line{};
            if (CharCliMissionLineGet(uint32_t(id), &line)) Add(uint32_t(id), line.text, line.flags);
        }
        for (uint32_t n : kNotes) FrameRegisterBroadcast(frame, n);
    }
    void OnDestroy() override {
        for (uint32_t n : kNotes) FrameUnregisterBroadcast(frame, n);
    }
    void OnRect(uintptr_t w) override {
        const auto* c = reinterpret_cast<const FrameClientInfo*>(w);
        if (const FrameId view = FrameGetChild(frame, 0); view && c) {
            FrameSetPosTopDown(view, {0, 0});
            FrameSetSize(view, {c->width, c->height});
        }
    }
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        const FrameSize s = FrameMeasure(FrameGetChild(frame, 0), {q->availWidth, q->availHeight});
        q->answer[0] = s.width;
        q->answer[1] = s.height;
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        switch (rec->msg) {
        case QUEST_VIEW_MSG_GET_KEY:
            if (auto* out = reinterpret_cast<QuestKey*>(w)) *out = QuestKey{QUEST_KEY_MISSION, 0xFFFFFFFFu};
            *result = 0;
            return true;
        case QUEST_NOTE_LINE_ADDED: {
            struct Added {
                uint32_t        id;
                const char16_t* text;
                uint32_t        value;
            };
            // Only the id is taken from the record; text and flags are fetched from the client,
            // just as at creation.
            if (const auto* a = reinterpret_cast<const Added*>(w)) {
                CharCliMissionLine line{};
                if (CharCliMissionLineGet(a->id, &line)) Add(a->id, line.text, line.flags);
            }
            break;
        }
        case QUEST_NOTE_LINE_DONE:
            // Here the parameter is the line's id itself, not a pointer to a record. An id that
            // has no item in the list is ignored.
            if (const FrameId item = Item(uint32_t(w))) FrameSendMessage(item, QUEST_TASK_MSG_SET_COMPLETED, 1, 0);
            break;
        case QUEST_NOTE_LINE_TEXT:
            if (const FrameId item = Item(uint32_t(w))) {
                CharCliMissionLine line{};
                // An empty text is skipped because the line's SetText asserts that it gets a
                // non-empty one; the old text then stays.
                if (CharCliMissionLineGet(uint32_t(w), &line) && line.text && *line.text)
                    FrameSendMessage(item, QUEST_TASK_MSG_SET_TEXT, reinterpret_cast<uintptr_t>(line.text), 0);
            }
            break;
        default: break;
        }
        return false;
    }

private:
    // Registering and unregistering walk the same array, so a notification added here is covered
    // by both.
    static constexpr uint32_t kNotes[] = {QUEST_NOTE_LINE_ADDED, QUEST_NOTE_LINE_DONE, QUEST_NOTE_LINE_TEXT};
    FrameId List() const { return FrameGetChild(frame, 0); }
    FrameId Item(uint32_t id) const { return List() ? CtlFrameListGetItem(List(), id) : 0; }
    // An id already in the list is not added twice, which matters when a line is announced again.
    // The two flag bits are independent: 3 gives a completed line with a bullet, 2 a completed
    // line without one, and 0 an open line without one.
    void    Add(uint32_t id, const uint16_t* text, uint32_t flags) {
        // A line without a text has nothing to show (the server sent an empty one).
        if (!List() || !text || !*text || Item(id)) return;
        const QuestTaskParam p{text, (flags & kLineDone) ? 1u : 0u};
        CtlFrameListAddItem(List(), (flags & kLineBullet) ? 0 : QUEST_TASK_STYLE_NO_BULLET, id, QuestTaskProc,
                            reinterpret_cast<uintptr_t>(&p));
    }
};

}  // namespace

// Repeated calls are harmless, as an existing table is kept. The ids matter to the parser, which
// treats 1 as completed and everything else as open.
void QuestKeywordsInit() {
    if (s_keywords) return;
    static constexpr TokenPair kPairs[] = {{u"{s}", 0}, {u"{sc}", 1}};
    s_keywords = new TokenTable();
    TokenTableInit(s_keywords, 2, kPairs);
}

void QuestKeywordsRelease() {
    delete s_keywords;
    // Resetting the pointer lets a later parse build the table anew instead of using freed memory.
    s_keywords = nullptr;
}

// Cuts the text at each opening brace and lets the keyword before a piece decide its state.
// "{s}Find the key{sc}Open the gate" gives "Find the key" as open and "Open the gate" as
// completed. An empty text gives an empty list.
std::vector<QuestObjective> QuestParseObjectives(const char16_t* text) {
    ASSERT(text != nullptr);
    QuestKeywordsInit();
    std::vector<QuestObjective> out;
    const char16_t*             at = text;
    while (*at) {
        // Stays -1 when no keyword matches, so text ahead of the first keyword becomes an open
        // piece.
        int32_t id = -1;
        TokenTableMatch(s_keywords, &at, &id);
        // A keyword at the very end has no text after it and yields no piece.
        if (!*at) break;
        // Starting one past the current character makes every round consume at least one, so a
        // brace that opens no known keyword cannot stall the loop; it stays in the text of its
        // piece.
        const char16_t* end = at + 1;
        while (*end && *end != u'{') ++end;
        out.push_back({std::u16string(at, end), id == 1});
        at = end;
    }
    return out;
}

uint32_t QuestTaskProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CQuestTask>::Proc(rec, wparam, lparam);
}
uint32_t QuestChallengeProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CQuestChallenge>::Proc(rec, wparam, lparam);
}
uint32_t QuestMissionProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CQuestMission>::Proc(rec, wparam, lparam);
}
