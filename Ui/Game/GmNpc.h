// The NPC and gadget dialogue window (registry row 25 "NPCInteract"): the
// speaker's name, the dialogue body in a scrolling view with one button per
// answer (the text's anchors first, then the server's answers), buttons on
// the bottom edge for answers of icon kind 12, and exactly one answer sent
// back through the character client (or the gadget client's message 89).
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Broadcast 0x100000a3 and the window's creation parameter.
struct NpcDialogRecord {
    uint32_t        speakerKind;  // 0 gadget, 1 character
    uint32_t        agent;
    const uint16_t* body;         // encoded markup; null or empty: no dialogue
};
// Broadcast 0x100000a0 for every answer of the server; also built for the
// text's anchors.
struct NpcAnswerRecord {
    uint32_t        kind;   // icon kind 0..28 (29 none)
    const char16_t* label;  // literal text
    uint32_t        answer;
    uint32_t        extra;  // the skill of kind 27, the web link id of kind 28
};

enum : uint32_t {
    GM_NPC_NOTE_DIALOG = 0x100000A3u,
    GM_NPC_NOTE_ANSWER = 0x100000A0u,
    GM_NPC_NOTE_LINK_DECLINED = 0x1000017Bu,
    GM_NPC_NOTE_LINK_OPENED = 0x1000017Cu,
    GM_NPC_CHILD_NAME = 0,
    GM_NPC_CHILD_BOTTOM = 1,  // the window's bottom buttons
    GM_NPC_CHILD_VIEW = 2,
    GM_NPC_BODY_CHILD_TEXT = 0,
    GM_NPC_BODY_CHILD_ANSWER = 1,
    GM_NPC_BODY_CHILD_ANCHOR = 2,
    GM_NPC_MSG_SEND = 70,       // to the body: wParam the answer id
    GM_NPC_ANSWER_CLOSE = 128,  // closes the window, sends nothing
    GM_NPC_KIND_BOTTOM = 12,
    GM_NPC_KIND_SKILL = 27,
    GM_NPC_KIND_LINK = 28,
    GM_NPC_KIND_NONE = 29,
    GM_NPC_ICON_FILE_A = 144536,
    GM_NPC_ICON_FILE_B = 144537,
    GM_NPC_MIN_WIDTH = 272,
    GM_NPC_MAX_VIEW_HEIGHT = 350,
    GM_NPC_BUTTON_MAX_WIDTH = 250,
    GM_NPC_BOTTOM_MIN_WIDTH = 100,
};

// The icon of an answer kind: list 0 (A, 32 x 32 cells) or 1 (B, 16 x 16)
// and the normal cell; false for a kind without an image icon (12, 27 and
// any kind outside the table).
bool     GmNpcAnswerIcon(uint32_t kind, uint32_t* list, uint32_t* cell);
// The icon kind of a text anchor's answer id.
uint32_t GmNpcAnchorKind(uint32_t answer);

uint32_t GmNpcProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmNpcBodyProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmNpcAnswerProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The web links of kind-28 answers open through the pre-game services'
// opener (which asks the player first), bound at start-up.
void GmNpcBindLinkOpener(void (*open)(uint32_t linkId));

// The game view's answer to 0x100000a3: a record with a body closes rows 25
// and 55 and opens row 25 with it, remembering the speaker; one without
// closes row 25.
void GmViewOpenNpcDialog(FrameId view, const NpcDialogRecord* record);
void GmViewNpcSubscribe(FrameId view, bool on);
bool GmViewNpcMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
