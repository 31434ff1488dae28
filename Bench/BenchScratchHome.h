// A benchmark's own home: the configuration folder made fresh under /tmp
// (`folder` is a mkdtemp template, kept for the process), an empty data
// archive in it as the default archive, the in-process test start-up and the
// preferences loaded from that home.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "Base/rtl/File.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Shell/InTestInit.h"

inline void BenchUseScratchHome(char* folder) {
    if (mkdtemp(folder)) setenv("XDG_CONFIG_HOME", folder, 1);
    const std::string dat = std::string(folder) + "/Vy.dat";
    const std::u16string wide(dat.begin(), dat.end());
    uint32_t error = 0;
    if (HArchive archive = FileOpenArchive(wide.c_str(), 3, &error, nullptr)) FileSetDefaultArchive(archive);
    InTestEnsureInit();
    PrResetForTest();
    PrLoad();
}
