// Registers the option pages (see UiOptions.h).
#include "Ui/Pregame/UiOptions.h"

#include "Ui/Controls/DlgOptions.h"
#include "Ui/Pregame/DlgCustomize.h"
#include "Ui/Pregame/DlgOptGr.h"
#include "Ui/Pregame/DlgKey.h"

void UiOptionsRegisterPages() {
    DlgOptionsSetPage(DLG_OPTIONS_PAGE_GRAPHICS, DlgOptGrProc);
    DlgOptionsSetPage(DLG_OPTIONS_PAGE_KEYS, DlgKeyProc);
    DlgOptionsSetPage(DLG_OPTIONS_PAGE_CUSTOMIZE, DlgCustomizeProc);
}
