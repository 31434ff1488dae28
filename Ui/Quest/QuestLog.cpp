// The quest log window: the list of the log's quests (and the mission
// entry), the selected entry's details below it, the abandon button and its
// confirmation, kept in step with the character client's notifications.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliQuest.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/MsCli.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiTip.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Quest/Quest.h"

namespace {

constexpr uint32_t kPaneStyle = 0x20100, kLabelStyle = 0x90100, kLabelTextStyle = 8, kConfirmStyle = 0x89000;
// RefreshAbandon tests the two bits in this order, so a quest with both set (0x18) is treated as
// one with 0x10 alone.
constexpr uint32_t kQuestFlagNoAbandonMap = 0x10, kQuestFlagNoAbandon = 0x8;
// The pixel measures OnRect and OnQuerySize work with; kGap separates the rows and also the
// details label from the button.
constexpr float    kAbandonWidth = 100, kWindowWidth = 360, kWindowHeight = 480, kGap = 4;
// The confirmation box keeps the key it asks about.
constexpr uint32_t kConfirmStoreKey = 81, kConfirmReadKey = 80;

// The confirmation box: a message box that keeps one key.
uint32_t ConfirmKeyProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // Kind and id are 32 bits each, so a key fits one 64-bit word; a larger QuestKey would lose
    // data in the packing below.
    static_assert(sizeof(QuestKey) == 8, "the kept key");
    if (rec->msg == kConfirmStoreKey || rec->msg == kConfirmReadKey) {
        // The key lives in the handler's binding slot, packed into a word
        // (its kind plus one above the id, so that 0 is "none").
        if (rec->msg == kConfirmStoreKey) {
            // Kind 1 with id 70 is kept as 0x2_00000046 and comes back as 2 - 1 = 1 and 70. Even
            // kind 0 with id 0 gives a word other than 0, so it stays distinct from an empty slot.
            const QuestKey k = *reinterpret_cast<const QuestKey*>(w);
            *rec->userData = (uintptr_t(k.kind + 1) << 32) | k.id;
        } else if (auto* out = reinterpret_cast<QuestKey*>(w)) {
            *out = *rec->userData ? QuestKey{uint32_t(*rec->userData >> 32) - 1, uint32_t(*rec->userData)}
                                  : QUEST_KEY_EMPTY;
        }
        // Both messages end here, so the box's other handlers do not get to interpret these
        // private numbers.
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

// Empties a view without replacing it: the content hangs below the clip child, so destroying the
// clip's children is enough. Shown then finds no child there and reports the empty key.
void ClearView(FrameId view) {
    if (const FrameId clip = FrameGetChild(view, CTL_VIEW_CHILD_CLIP)) FrameDestroyChildren(clip);
    if (FrameIsValid(view)) FrameInvalidateLayout(view);
}

// The window object holds no selection state of its own. The list knows the selected key and the
// details view knows the shown one; Selected and Shown ask them by message each time, so there is
// no copy here that could fall out of step.
class CQuestLog : public CUiFrame {
public:
    // The children have to exist before the first Add or Show, as both look them up by child id
    // and do nothing when the child is not there.
    void OnCreate(uintptr_t) override {
        if (const FrameId abandon = FrameCreate(frame, kPaneStyle, QUEST_LOG_CHILD_ABANDON, UiCtlBtnProc,
                                                reinterpret_cast<uintptr_t>(TextEncodeId(QUEST_TEXT_ABANDON)),
                                                u"BtnAbandon"))
            FrameSetHandlerFlags(abandon, UiCtlBtnProc, UI_BTN_FLAT, UI_BTN_FLAT);
        const CtlViewContent list{0, QuestListProc, 0};
        FrameCreate(frame, kPaneStyle, QUEST_LOG_CHILD_LIST, CtlViewProc, reinterpret_cast<uintptr_t>(&list),
                    u"ViewList");
        Label(QUEST_LOG_CHILD_LIST_LABEL, QUEST_TEXT_LIST_LABEL, u"TxtList");
        Label(QUEST_LOG_CHILD_DETAILS_LABEL, QUEST_TEXT_DETAILS_LABEL, u"TxtDetails");
        FrameCreate(frame, kPaneStyle, QUEST_LOG_CHILD_DETAILS, CtlViewProc, 0, u"ViewDetails");

        // The enumeration runs from a cursor of 0 until it returns -1. The mission entry is added
        // after the quests, under the fixed id 0xFFFFFFFF that the other mission keys in this
        // class use too.
        uint32_t cursor = 0;
        for (int32_t id; (id = CharCliQuestEnum(&cursor)) != -1;) Add({QUEST_KEY_QUEST, uint32_t(id)});
        uint32_t   lines = 0;
        const bool mission = CharCliQuestMissionEnum(&lines) != -1;
        if (mission) Add({QUEST_KEY_MISSION, 0xFFFFFFFFu});
        uint32_t   active = 0, point[4] = {}, map = 0;
        const bool inLog = CharCliQuestGetActive(&active, point, &map) == 1;
        // The first two words of the point hold float bits, hence the memcpy instead of a numeric
        // conversion.
        float      x, y;
        std::memcpy(&x, &point[0], 4);
        std::memcpy(&y, &point[1], 4);
        // The marker counts as absent when both coordinates are positive infinity; a point such as
        // (infinity, 12) still counts as one.
        const bool marker = !(std::isinf(x) && x > 0 && std::isinf(y) && y > 0);
        // Picks the first selection. An active quest with a marker wins; one without a marker
        // gives way to the mission if there is one. With no active quest the mission is taken, and
        // with neither nothing is selected.
        if (inLog && (marker || !mission)) Show({QUEST_KEY_QUEST, active}, true);
        else if (mission) Show({QUEST_KEY_MISSION, 0xFFFFFFFFu}, true);
        // Needed here as well, since Show may not have run at all, and the button must match an
        // empty selection too.
        RefreshAbandon();
        // Registered last, so that no notification reaches Handle through these registrations
        // while the children and the first selection are still being set up.
        for (uint32_t n : kNotes) FrameRegisterBroadcast(frame, n);
    }
    void OnDestroy() override {
        for (uint32_t n : kNotes) FrameUnregisterBroadcast(frame, n);
    }
    // Answers with a fixed preferred size of 360 by 480, whatever space is offered; a query
    // without an answer buffer is ignored.
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        q->answer[0] = kWindowWidth;
        q->answer[1] = kWindowHeight;
    }
    // Stacks the rows from the top down, y being the top of the next one. With a client area of
    // 360 x 480 and a list label 16 high, the list starts at 20 and gets floor(460 * 0.4) = 184,
    // so the abandon row starts at 208. If that row is 24 high, the details view starts at 236 and
    // gets the remaining 244.
    void OnRect(uintptr_t w) override {
        const auto* c = reinterpret_cast<const FrameClientInfo*>(w);
        if (!c) return;
        float         y = 0;
        const FrameId label = Child(QUEST_LOG_CHILD_LIST_LABEL);
        if (label) {
            const float h = FrameMeasure(label, {c->width, 0}).height;
            FrameSetPosTopDown(label, {0, 0});
            FrameSetSize(label, {c->width, h});
            y = h + kGap;
        }
        const float listH = std::floor(std::max(0.0f, c->height - y) * 0.4f);
        if (const FrameId list = Child(QUEST_LOG_CHILD_LIST)) {
            FrameSetPosTopDown(list, {0, y});
            FrameSetSize(list, {c->width, listH});
        }
        y += listH + kGap;
        const FrameId abandon = Child(QUEST_LOG_CHILD_ABANDON);
        // Room is kept for the button when it is enabled, whether or not it is shown.
        // RefreshAbandon therefore invalidates the layout after changing that state.
        const bool    button = abandon && FrameIsEnabled(abandon);
        float         rowH = 0;
        if (button) {
            rowH = FrameMeasure(abandon, {kAbandonWidth, 0}).height;
            FrameSetPosTopDown(abandon, {c->width - kAbandonWidth, y});
            FrameSetSize(abandon, {kAbandonWidth, rowH});
        }
        if (const FrameId details = Child(QUEST_LOG_CHILD_DETAILS_LABEL)) {
            // The label gives up the button's width and the gap: 360 - 104 = 256 beside a button,
            // the full 360 without one.
            const float width = std::max(0.0f, c->width - (button ? kAbandonWidth + kGap : 0));
            const float h = FrameMeasure(details, {width, 0}).height;
            // Centres the label on a taller button: heights 24 and 16 move it down by 4. A label
            // taller than the button stays at the row's top and sets the row height instead.
            FrameSetPosTopDown(details, {0, y + std::max(0.0f, rowH - h) / 2});
            FrameSetSize(details, {width, h});
            rowH = std::max(rowH, h);
        }
        y += rowH + kGap;
        if (const FrameId view = Child(QUEST_LOG_CHILD_DETAILS)) {
            FrameSetPosTopDown(view, {0, y});
            // Takes what is left below the rows, held at 0 when the window is too low for them.
            FrameSetSize(view, {c->width, std::max(0.0f, c->height - y)});
        }
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        switch (n->childId) {
        case QUEST_LOG_CHILD_ABANDON:
            if (n->code == 6) OpenConfirmation();
            break;
        case QUEST_LOG_CHILD_CONFIRM:
            // The quest to abandon is read back from the box, not from the list, because the
            // selection may have moved to another quest since the box was opened.
            if (n->code == DLG_MSG_RESULT_BUTTON5) {
                QuestKey key = QUEST_KEY_EMPTY;
                FrameSendMessage(n->frame, kConfirmReadKey, reinterpret_cast<uintptr_t>(&key), 0);
                // Holds because OpenConfirmation returns before making a box for any other kind of
                // key.
                ASSERT(key.kind == QUEST_KEY_QUEST);
                // The quest may have left the log while the box was open.
                if (CharCliQuestFind(key.id)) CharCliQuestSendMsg18(key.id);
            }
            break;
        case QUEST_LOG_CHILD_LIST:
            // Losing the selection blanks the details but leaves the client's active quest as it
            // is.
            if (n->code == QUEST_LIST_NOTIFY_UNSELECTED) {
                Show(QUEST_KEY_EMPTY, false);
            } else if (n->code == QUEST_LIST_NOTIFY_SELECTED) {
                // The notification carries a pointer to the key. Show is called with select false
                // because the list has already made the selection; sending it back would repeat
                // it.
                const QuestKey key = *reinterpret_cast<const QuestKey*>(n->wparam);
                Show(key, false);
                // The mission entry is not a quest, so selecting it leaves no quest active.
                if (key.kind == QUEST_KEY_MISSION) {
                    CharCliQuestClearActive();
                } else if (key.kind == QUEST_KEY_QUEST) {
                    uint32_t active = 0;
                    // The active quest is set only when it differs. Selecting the quest that is
                    // already active, as OnCreate does, thus causes no further call.
                    if (!CharCliQuestGetActive(&active, nullptr, nullptr) || active != key.id)
                        CharCliQuestSetActive(key.id);
                }
            }
            break;
        default: break;
        }
    }
    // Acts on the four notes of kNotes and returns false in every case, so a note is not claimed
    // as handled here.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        switch (rec->msg) {
        // A new quest is listed first and then selected, because the selection goes by key and
        // needs the entry to be there.
        case QUEST_NOTE_ADDED: {
            const uint32_t id = *reinterpret_cast<const uint32_t*>(w);
            Add({QUEST_KEY_QUEST, id});
            Show({QUEST_KEY_QUEST, id}, true);
            break;
        }
        case QUEST_NOTE_REMOVED: {
            // Here the id is the parameter itself, whereas the added and select notes pass a
            // pointer to it.
            const uint32_t id = uint32_t(w);
            const QuestKey key{QUEST_KEY_QUEST, id};
            if (const FrameId list = Child(QUEST_LOG_CHILD_LIST))
                FrameSendMessage(list, QUEST_LIST_MSG_REMOVE, reinterpret_cast<uintptr_t>(&key), 0);
            if (const FrameId box = Child(QUEST_LOG_CHILD_CONFIRM)) {
                QuestKey asked = QUEST_KEY_EMPTY;
                FrameSendMessage(box, kConfirmReadKey, reinterpret_cast<uintptr_t>(&asked), 0);
                // A confirmation for the removed quest has lost its subject and is closed; one
                // that asks about another quest stays open.
                if (asked == key) FrameDestroy(box);
            }
            // The list entry is gone by now, so the button is set from whatever selection the list
            // has left.
            if (FrameIsValid(frame)) RefreshAbandon();
            break;
        }
        case QUEST_NOTE_SELECT: Show({QUEST_KEY_QUEST, *reinterpret_cast<const uint32_t*>(w)}, true); break;
        // A mission line brings in the mission entry but does not take the selection away from a
        // quest; the mission is selected only if nothing is. The same key is sent for every such
        // note, also when the list already holds it.
        case QUEST_NOTE_LINE_ADDED: {
            Add({QUEST_KEY_MISSION, 0xFFFFFFFFu});
            if (Selected().kind == QUEST_KEY_NONE) Show({QUEST_KEY_MISSION, 0xFFFFFFFFu}, true);
            break;
        }
        default: break;
        }
        return false;
    }

private:
    // OnCreate registers and OnDestroy unregisters from this one table, which keeps the two in
    // step. A further note needs an entry here and a case in Handle.
    static constexpr uint32_t kNotes[] = {QUEST_NOTE_ADDED, QUEST_NOTE_REMOVED, QUEST_NOTE_SELECT,
                                          QUEST_NOTE_LINE_ADDED};

    FrameId Child(uint32_t id) const { return FrameGetChild(frame, id); }

    void Label(uint32_t child, uint32_t text, const char16_t* name) {
        const FrameId label = FrameCreate(frame, kLabelStyle, child, CtlTextProc, 0, name);
        if (!label) return;
        FrameSetTextStyle(label, kLabelTextStyle);
        const uint32_t colour = QUEST_COLOUR_LABEL;
        FrameSendMessage(label, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
        CtlTextSetText(label, TextEncodeId(text));
    }

    void Add(const QuestKey& key) {
        if (const FrameId list = Child(QUEST_LOG_CHILD_LIST))
            FrameSendMessage(list, QUEST_LIST_MSG_ADD, reinterpret_cast<uintptr_t>(&key), 0);
    }

    // The key starts out empty, so a missing list reads the same as no selection.
    QuestKey Selected() const {
        QuestKey key = QUEST_KEY_EMPTY;
        if (const FrameId list = Child(QUEST_LOG_CHILD_LIST))
            FrameSendMessage(list, QUEST_LIST_MSG_GET_SELECTED, reinterpret_cast<uintptr_t>(&key), 0);
        return key;
    }

    // The key the details view shows ({2, -1} when it is empty).
    QuestKey Shown() const {
        // The view is asked for its key only when its clip has a child 0, that is, when it has
        // content to answer. Otherwise the preset empty key is returned.
        QuestKey      key = QUEST_KEY_EMPTY;
        const FrameId view = Child(QUEST_LOG_CHILD_DETAILS);
        const FrameId clip = view ? FrameGetChild(view, CTL_VIEW_CHILD_CLIP) : 0;
        if (clip && FrameGetChild(clip, 0))
            FrameSendMessage(view, QUEST_VIEW_MSG_GET_KEY, reinterpret_cast<uintptr_t>(&key), 0);
        return key;
    }

    // Brings the details view to the key, after selecting it in the list if asked to. The list's
    // notification leads back into this method with select false, and the comparison with Shown
    // stops the second pass from building the same content again.
    void Show(const QuestKey& key, bool select) {
        // The id is copied to a local because the window may go away during the messages below,
        // and the validity tests must not read a member of the object then.
        const FrameId self = frame;
        if (select)
            if (const FrameId list = Child(QUEST_LOG_CHILD_LIST))
                FrameSendMessage(list, QUEST_LIST_MSG_SELECT, reinterpret_cast<uintptr_t>(&key), 0);
        if (!FrameIsValid(self)) return;
        if (Shown() == key) return;
        const FrameId view = Child(QUEST_LOG_CHILD_DETAILS);
        if (!view) return;
        switch (key.kind) {
        case QUEST_KEY_QUEST:
            // A quest the log does not hold (its id from the server) gets no
            // details; the view goes blank.
            if (key.id <= QUEST_MAX_ID && CharCliQuestFind(key.id))
                CtlViewSetContent(view, CtlViewContent{0, QuestChallengeProc, reinterpret_cast<uintptr_t>(&key)});
            else
                ClearView(view);
            break;
        case QUEST_KEY_MISSION: CtlViewSetContent(view, CtlViewContent{0, QuestMissionProc, 0}); break;
        case QUEST_KEY_NONE: ClearView(view); break;
        default: ASSERT(!"a known key kind"); break;
        }
        if (FrameIsValid(self)) RefreshAbandon();
    }

    // Derives the button from the selected quest alone. No selection, the mission, a quest missing
    // from the log or flag 0x10 leave it disabled, hidden and without a tooltip.
    void RefreshAbandon() {
        const FrameId button = Child(QUEST_LOG_CHILD_ABANDON);
        if (!button) return;
        const QuestKey key = Selected();
        bool           enabled = false, shown = false;
        uint32_t       tip = 0;
        if (key.kind == QUEST_KEY_QUEST && CharCliQuestFind(key.id)) {
            CharCliQuestInfo info{};
            CharCliQuestGetInfo(key.id, &info);
            if (info.flags & kQuestFlagNoAbandonMap) {
            } else if (info.flags & kQuestFlagNoAbandon) {
                // Enabled but not shown: OnRect still keeps the button's place, and the tooltip
                // gives the reason.
                enabled = true;
                tip = QUEST_TEXT_CANNOT_ABANDON;
            } else if (MsCliGetInstanceType() != 0) {
                enabled = true;
                tip = QUEST_TEXT_ABANDON_INSTANCE;
            } else {
                // The one case in which the button is both enabled and shown; it needs no tooltip.
                enabled = shown = true;
            }
        }
        FrameEnable(button, enabled);
        FrameShow(button, shown);
        // A text id of 0 means no tooltip. The old one has to be cleared, or the reason given for
        // the previous quest would stay on the button.
        if (tip) {
            UiTipSetText(button, 0, TextEncodeId(tip));
            FrameSetTooltipPlacement(button, 4, 2, {0, 0});
        } else {
            FrameClearTooltip(button);
        }
        FrameInvalidateLayout(frame);
    }

    void OpenConfirmation() {
        // The button is hidden inside instances; a press there is refused.
        if (MsCliGetInstanceType() != 0) {
            LogMsgA(LOG_LEVEL_NOTICE, "Quest log: abandon pressed inside an instance");
            return;
        }
        // The key is taken at the moment of the press and travels with the box from here on.
        const QuestKey key = Selected();
        if (key.kind != QUEST_KEY_QUEST) return;
        // A second press replaces the open box; the old one goes first because both use the same
        // child id.
        if (const FrameId old = Child(QUEST_LOG_CHILD_CONFIRM)) FrameDestroy(old);
        const FrameId box = DlgMsg(frame, kConfirmStyle, QUEST_LOG_CHILD_CONFIRM,
                                   TextEncodeId(QUEST_TEXT_ABANDON_CONFIRM));
        if (!box) return;
        FrameAddHandler(box, UiCtlDlgProc, 0);
        // This handler must be on the box before the store message below, as it is what keeps the
        // key.
        FrameAddHandler(box, ConfirmKeyProc, 0);
        DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON5, QUEST_TEXT_ACCEPT);
        DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON2, QUEST_TEXT_CANCEL);
        FrameSendMessage(box, kConfirmStoreKey, reinterpret_cast<uintptr_t>(&key), 0);
    }
};

}  // namespace

uint32_t QuestLogProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CQuestLog>::Proc(rec, wparam, lparam);
}

// Other code reaches the quest log through the window id bound here; the class itself is local to
// this file.
void QuestBindGameWindows() {
    QuestKeywordsInit();
    GmWindowBindProc(GM_WINDOW_QUEST, QuestLogProc);
}
