// Model module: the settings other subsystems change around the models.
#pragma once
#include <cstdint>

void     ModelKeepSharedData(int keep);
void     ModelSuppressImpostors(int on);  // 1 = +1, 0 = -1
void     ModelForceFullDetail(int on);    // 1 = +1, 0 = -1
void     ModelShutdown();

int      ModelGetKeepSharedData();
uint32_t ModelGetSuppressImpostorCount();
uint32_t ModelGetForceFullDetailCount();
