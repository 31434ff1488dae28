// Placeholders of the game windows that later work builds, one procedure
// per window of the window registry: each is a plain titled window of a
// fixed size that keeps the parameter it was opened with, so that the
// registry can open, close, reopen and place it. The work that builds a
// window removes its procedure from here. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Frame/Frame.h"

// The size a placeholder window asks for.
constexpr float GM_PLACEHOLDER_WINDOW_WIDTH = 320;
constexpr float GM_PLACEHOLDER_WINDOW_HEIGHT = 240;

// The creation parameter of a placeholder window (message 9), 0 for a
// frame that is none of them.
uintptr_t GmPlaceholderWindowParameter(FrameId window);

// The user messages (70 and up) the placeholder windows received while a
// test records, oldest first; switching recording on or off empties the
// list, which keeps only the newest 256.
struct GmPlaceholderWindowMessage {
    uint32_t  childId, msg;
    uintptr_t wparam;
};
void GmPlaceholderWindowRecord(bool on);
const std::vector<GmPlaceholderWindowMessage>& GmPlaceholderWindowMessages();

uint32_t AttribFrameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t AtnWindowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t FeatBoardProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmFriendsListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmHairStyleProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmHelpGuideProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmMercenaryRosterProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t ObGameSelectProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t PtBattleGuideProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t PtMinionRosterProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t PtSearchProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t PvpItemListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t ScoreChartProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmSelectMissionProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t TemplatesCodeProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t TemplatesLoadProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t TemplatesManageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t TemplatesSaveProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmVoteProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The row procedure of a window that a library above the game view builds
// and binds at start-up (GmWindowBindProc), until it is bound: the same
// plain placeholder window.
uint32_t GmPlaceholderUnboundProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
