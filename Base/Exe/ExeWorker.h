// Operating-system queries that the installer asks beside the worker pool.
#pragma once
#include <cstdint>

// 1 when the operating system's major version is above 5.
uint32_t OsIsVistaOrLater();
// 1 when elevation control is on ("EnableLUA" in the machine hive).
uint32_t OsIsUacEnabled();
// 1 when the process runs with administrator rights.
uint32_t OsIsAdmin();
