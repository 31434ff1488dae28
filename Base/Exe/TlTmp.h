/*
 * Appends timed marks to a fixed array; an atomic counter hands out the slots, and indexes past
 * the end are dropped.
 */
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
struct TlEv { int64_t t; const char* what; uint32_t id; };
inline TlEv g_tl[1 << 16];
inline std::atomic<uint32_t> g_tlN{0};
inline void TlMark(const char* what, uint32_t id) {
    uint32_t k = g_tlN++;
    if (k < (1u << 16)) g_tl[k] = {std::chrono::steady_clock::now().time_since_epoch().count(), what, id};
}
