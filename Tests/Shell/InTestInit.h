// The installer strings of the shell's install tests, set once per process
// whichever test runs first.
#pragma once
#include "Shell/InInstall.h"

inline const char* const* InTestStrings() {
    static const char* const strings[IN_STRING_COUNT] = {
        "Velmora", "&Location", "&Folders", "Select installation folder", "Invalid folder name",
        "Error: unable to create folder.", "OK", "Cancel", "C:\\Program Files", "Velmora Web Site",
        "Velmora Support Web Site", "https://www.velmora.example/", "https://support.velmora.example/",
        "Not enough space: %u MB needed, %u MB free", "Uninstall Successful"};
    return strings;
}

inline void InTestEnsureInit() {
    static bool done = [] {
        InInit(InTestStrings(), nullptr);
        return true;
    }();
    (void)done;
}
