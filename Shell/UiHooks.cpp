#include "Shell/UiHooks.h"

#include "Base/rtl/Log.h"

namespace {

void NoLanguageStart() { LogMsg(LOG_LEVEL_NOTICE, u"Ui: no language module; the text language stays as it is"); }

void NoContexts() {}

const ShellUiHooks  kNone = {NoContexts, NoLanguageStart, NoContexts};
const ShellUiHooks* s_hooks = &kNone;

}  // namespace

void ShellSetUiHooks(const ShellUiHooks* hooks) { s_hooks = hooks ? hooks : &kNone; }
const ShellUiHooks& ShellUi() { return *s_hooks; }
