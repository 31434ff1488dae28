/*
 * Registers the redirect and party window procedures with the game view.
 */
#include "Ui/Party/PtBind.h"

#include "Ui/Game/GmViewParty.h"
#include "Ui/Party/PtFrame.h"
#include "Ui/Party/PtRedirect.h"

void PtBindGameWindows() {
    GmViewSetRedirectProc(PtRedirectProc);
    GmViewSetPartyWindowProc(PtFrameProc);
}
