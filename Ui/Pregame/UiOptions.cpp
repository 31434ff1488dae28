// Registers the option pages (see UiOptions.h).
#include "Ui/Pregame/UiOptions.h"

#include "Ui/Controls/DlgOptions.h"
#include "Ui/Pregame/DlgCustomize.h"
#include "Ui/Pregame/DlgKey.h"
#include "Ui/Pregame/DlgOptGeneral.h"
#include "Ui/Pregame/DlgOptGr.h"
#include "Ui/Pregame/DlgOptSound.h"

// Pairs each of five page ids of the options window with the dialog procedure that runs the page,
// so a further page needs its own call here as well as an id.
void UiOptionsRegisterPages() {
    DlgOptionsSetPage(DLG_OPTIONS_PAGE_GENERAL, DlgOptGeneralProc);
    DlgOptionsSetPage(DLG_OPTIONS_PAGE_GRAPHICS, DlgOptGrProc);
    DlgOptionsSetPage(DLG_OPTIONS_PAGE_SOUND, DlgOptSoundProc);
    DlgOptionsSetPage(DLG_OPTIONS_PAGE_KEYS, DlgKeyProc);
    DlgOptionsSetPage(DLG_OPTIONS_PAGE_CUSTOMIZE, DlgCustomizeProc);
}
