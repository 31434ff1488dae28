// The pre-game screens' operations the shell's start-up calls. The screens
// sit above the shell, so the program that links them (the client's main)
// sets this table; without it the shell starts with no language module (no
// string files are registered and the text language stays the one the shell
// gave the text system) and no UI contexts.
#pragma once

struct ShellUiHooks {
    // UI init's first step: the contexts that live as long as the UI (the
    // district counts).
    void (*contextsCreate)();
    // UI init's language step: chooses the text and audio languages and
    // registers every language row's string files with the text cache.
    void (*languageStart)();
    // UI shut-down: destroys the contexts (nothing when none exist: the
    // client may quit before its UI started).
    void (*contextsDestroy)();
};

// Null restores the table without the pre-game screens.
void ShellSetUiHooks(const ShellUiHooks* hooks);
const ShellUiHooks& ShellUi();
