// The pre-game screens' pages of the options window, registered with the
// window (Ui/Controls/DlgOptions.h) when the UI starts.
#pragma once

void UiOptionsRegisterPages();
