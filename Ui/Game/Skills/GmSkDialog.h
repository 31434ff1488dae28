// What the skill tome, placement and capture dialogs share: reading and
// filling their skill list, the row of buttons at their bottom right, and
// the removal of a dialog that was opened with data it refuses. UI thread
// only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Ui/Controls/GmCtlSkList.h"

// Entry flags of a skill the player already owns: dimmed, and tagged so
// that it cannot be chosen.
constexpr uint32_t GM_SKDLG_ENTRY_OWNED = GM_SKLIST_ENTRY_FLAG_DIMMED | GM_SKLIST_ENTRY_FLAG_TAG903;

// The list's selected skill and its entry flags, {0, 0} for none.
GmSkListEntryRecord GmSkDialogSelection(FrameId list);
void                GmSkDialogAdd(FrameId list, uint32_t skill, uint32_t flags);

// Places the two buttons at the bottom right of a window's client area of
// width w: `right` at the right edge, `left` beside it, each at least
// minWidth wide; a button that is hidden keeps its place. Returns the
// height of the row.
float GmSkDialogButtonRow(FrameId window, uint32_t right, uint32_t left, float w, float minWidth);

// Destroys the window on the next frame tick: a window cannot go while its
// creation runs.
void GmSkDialogCloseSoon(FrameId window);
