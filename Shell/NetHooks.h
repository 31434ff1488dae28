// The login layer's operations the start-up and the preferences call. The
// login layer sits above the shell, so the program that links it (the
// client's main) sets this table; without it the shell runs with no login
// server: start-up goes on, the account preference blob is kept here as the
// stored copy it would become, and the territory is 0.
#pragma once
#include <cstdint>

template <class T> struct Array;

struct ShellNetHooks {
    uint32_t (*init)(uint32_t serverPort);
    void     (*shutdown)();
    void     (*setAuthServer)(const char16_t* address);
    int      (*uploadPrefs)(uint32_t size, const uint8_t* data);
    void     (*getStoredPrefs)(Array<uint8_t>* out);
    int32_t  (*getTerritory)();
    void     (*frame)();  // once per frame: sends what is due
};

// Null restores the table without a login layer.
void ShellSetNetHooks(const ShellNetHooks* hooks);
const ShellNetHooks& ShellNet();
