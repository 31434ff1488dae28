/*
 * Turns agent events into positioned one-shot sounds. A play function picks a file by a fixed id
 * or by a tag looked up in the model, then Start, Param and Finish carry the sound through
 * playing, parameters and release, in that order because Finish gives the handle up. Hits take a
 * longer path, through a random material bit, the model's tags and a table keyed by class and bit.
 * They also feed a sliding window of recent hits, whose total decides when an extra sound may join
 * in. AvSoundInit fills the table and empties the window and the set of logged models.
 */
#include "Engine/AgentView/AvSound.h"

#include <bit>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rand.h"
#include "Engine/AgentView/AvTrigger.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Sound/Snd.h"

namespace {

// The own variants add 0x2000 for the player's own agent.
constexpr uint32_t kAgentFlags = 0x41, kOwnAgentFlags = 0x2041;
// Used for the sounds that may be given script parameters after the start; this pair lacks the
// 0x40 of the one above.
constexpr uint32_t kParamFlags = 0x1, kOwnParamFlags = 0x2001;

const char kHitTableText[] =
#include "Engine/AgentView/AvSoundHitTable.inc"
    ;

struct KeyHash {
    size_t operator()(uint32_t k) const { return HashU32(k); }
};
// Keyed by class << 16 | material bit. Bits stop at 512, so the two parts cannot overlap: class 3
// with bit 16 is 0x30010.
std::unordered_map<uint32_t, uint32_t, KeyHash> g_hitTable;
AvSoundObserver                                 g_observer = nullptr;
AvSoundParamObserver                            g_paramObserver = nullptr;
// Models whose sound data was found faulty, logged once each.
std::unordered_set<const void*> g_loggedModels;

// The hit window: hits in the last four buckets of 1.5 s.
struct HitWindow {
    // The clock time at which buckets[0] begins; the other buckets follow at 1.5 s steps.
    double   start = 0.0;
    uint32_t buckets[4] = {};
    // Kept equal to the sum of the buckets, so a change to one must be made to the other.
    uint32_t total = 0;
    bool     started = false;
};
HitWindow g_window;
constexpr double kBucket = 1.5;

// The set is shared by all messages: once a model has logged one fault, a different fault of the
// same model stays silent too. The pointer serves as identity only.
void LogModelOnce(const void* model, const char* what) {
    if (!g_loggedModels.insert(model).second) return;
    LogMsgA(LOG_LEVEL_ERROR, "Agent sounds: %s; the model's sound plays nothing", what);
}

std::u16string FileName(uint32_t id) {
    char16_t name[4];
    FileNameFromId(id, name);
    return name;
}

// The observer is told before playing, so it sees the request even when no sound handle comes
// back.
HSound Start(const char16_t* file, uint32_t flags, const Vec3& at, float volume) {
    if (g_observer) g_observer(file, flags, at);
    return SndPlayAt(file, flags, at, volume);
}

void Param(HSound s, uint32_t key, uint32_t value) {
    if (g_paramObserver) g_paramObserver(key, value);
    if (s) SndSetParam(s, key, value);
}

// Detaching needs the handle still open, so it comes before the close.
void Finish(HSound s) {
    if (!s) return;
    SndDetach(s);
    HandleClose(s);
}

void PlayFile(uint32_t id, uint32_t flags, const Vec3& at, float volume) {
    const std::u16string name = FileName(id);
    Finish(Start(name.c_str(), flags, at, volume));
}

// One of the sounds the model offers under the tag, picked at random; empty
// when it offers none.
std::u16string PickModelSound(HModel model, uint32_t tag) {
    std::vector<std::u16string> list;
    ModelGetSounds(model, tag, &list);
    if (list.empty()) return {};
    // A single offer is taken without drawing a random number.
    const uint32_t pick = list.size() == 1 ? 0 : RandGet() % uint32_t(list.size());
    if (pick >= list.size()) {
        LogModelOnce(model, "sound pick out of range");
        return {};
    }
    return list[pick];
}

void CountHit() {
    const double now = AvTriggerClock();
    // After a gap of 12 s or more nothing counted can still matter, so the window restarts at now;
    // this also bounds the shifting loop below.
    if (!g_window.started || now - g_window.start >= 8 * kBucket) {
        g_window = HitWindow{};
        g_window.started = true;
        g_window.start = now;
    } else {
        // Drops the oldest bucket until now falls inside the four. With start 0 and now 7.0, one
        // shift moves start to 1.5, and 5.5 s lands in bucket 3.
        while (now - g_window.start >= 4 * kBucket) {
            g_window.total -= g_window.buckets[0];
            std::memmove(g_window.buckets, g_window.buckets + 1, sizeof(uint32_t) * 3);
            g_window.buckets[3] = 0;
            g_window.start += kBucket;
        }
    }
    const uint32_t bucket = uint32_t((now - g_window.start) / kBucket);
    // The clamp covers a quotient that rounds up to 4 at the window's end.
    ++g_window.buckets[bucket < 4 ? bucket : 3];
    ++g_window.total;
}

uint32_t ExtraSound(uint32_t cls) {
    switch (cls) {
        case 2: return 78952;
        case 3: return 78953;
        case 4: return 175227;
        case 5: return 205545;
        case 7: return 35027;
        default: return 0;
    }
}

uint32_t SingleSound(uint32_t cls) {
    static const uint32_t kSingle[7] = {111858, 107746, 111859, 107738, 111861, 107742, 111860};
    return cls >= 8 && cls <= 14 ? kSingle[cls - 8] : 0;
}

// Two tags per material bit, the second a fallback for the first: bit 4 has position 2 and uses
// entries 4 and 5.
const uint32_t kMaterialTags[20] = {
    0x301369CE, 0x314AC299, 0x34BCBF43, 0x33D97C67, 0x3002959E, 0x314AC299, 0x32F8E42D,
    0x4C0EC2AB, 0x3732DB6D, 0x32F8E42D, 0x33D97C67, 0x34BCBF43, 0x4C0EC2AB, 0x32F8E42D,
    0x314AC299, 0x301369CE, 0x300F55E9, 0x314AC299, 0x4C0EC2AB, 0x32F8E42D,
};

bool ParseNumber(const char*& p, const char* end, uint32_t* out) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p == end || *p < '0' || *p > '9') return false;
    uint64_t v = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        // Checking after each digit keeps v below 2^32 before the next multiplication, so the
        // 64-bit value cannot wrap however long the number is.
        v = v * 10 + uint32_t(*p - '0');
        if (v > 0xFFFFFFFFu) return false;
        ++p;
    }
    *out = uint32_t(v);
    return true;
}

}  // namespace

uint32_t AvSoundLoadHitTable(const char* text, uint32_t length) {
    g_hitTable.clear();
    const char* p = text;
    const char* end = text + length;
    uint32_t    line = 0, rows = 0;
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!eol) eol = end;
        ++line;
        const char* q = p;
        while (q < eol && (*q == ' ' || *q == '\t' || *q == '\r')) ++q;
        // Blank and comment lines are passed over but still counted, so logged line numbers match
        // the text.
        if (q < eol && *q != '#') {
            uint32_t cls, bit, file;
            const char* r = q;
            bool ok = ParseNumber(r, eol, &cls) && ParseNumber(r, eol, &bit) && ParseNumber(r, eol, &file);
            while (ok && r < eol && (*r == ' ' || *r == '\t' || *r == '\r')) ++r;
            // Trailing text rejects the row. The bit limit of 512 gives ten material positions, 0
            // to 9, as in kMaterialTags.
            ok = ok && r == eol && cls >= 1 && cls <= 7 && bit != 0 && bit <= 512 && std::has_single_bit(bit) &&
                 file != 0;
            if (ok) {
                // A repeated class and bit replaces the earlier file, yet both rows count in the
                // result.
                g_hitTable[cls << 16 | bit] = file;
                ++rows;
            } else {
                LogMsgA(LOG_LEVEL_ERROR, "Agent sounds: hit table line %u is not <class 1-7> <bit> <file>; skipped",
                        line);
            }
        }
        p = eol + 1;
    }
    return rows;
}

uint32_t AvSoundHitTableFile(uint32_t cls, uint32_t bit) {
    auto it = g_hitTable.find(cls << 16 | bit);
    return it == g_hitTable.end() ? 0 : it->second;
}

uint32_t AvSoundHitRate() {
    const double now = AvTriggerClock();
    if (!g_window.started || now - g_window.start >= 8 * kBucket) return 0;
    uint32_t total = g_window.total;
    // Leaves out expired buckets without shifting them, so asking changes nothing. At 7 s past
    // start, bucket 0 is dropped and bucket 1, at 5.5 s, still counts.
    for (uint32_t i = 0; i < 4 && now - (g_window.start + i * kBucket) >= 4 * kBucket; ++i)
        total -= g_window.buckets[i];
    return total;
}

void AvSoundSetObserver(AvSoundObserver observer, AvSoundParamObserver params) {
    g_observer = observer;
    g_paramObserver = params;
}

void AvSoundInit() {
    // The length leaves out the literal's terminating zero.
    AvSoundLoadHitTable(kHitTableText, uint32_t(sizeof kHitTableText - 1));
    g_window = HitWindow{};
    g_loggedModels.clear();
}

void AvSoundShutdown() {
    g_hitTable.clear();
    g_window = HitWindow{};
    g_loggedModels.clear();
}

void AvPlayHitSound(HModel attacker, uint32_t cls, uint32_t mask, const Vec3& at, float volume, uint32_t flagA,
                    uint32_t flagB, int own) {
    // Counted before the mask is checked, so a hit that ends up silent still raises the total.
    CountHit();
    // From 16 hits in the window, this one included, one hit in six on average adds the class's
    // extra sound, if it has one.
    if (g_window.total >= 16 && RandGet() % 6 == 0)
        if (uint32_t extra = ExtraSound(cls)) PlayFile(extra, kAgentFlags, at, volume);
    if (mask == 0) {
        // The mask comes from model data: a model without one plays nothing.
        LogModelOnce(attacker, "hit with no material bits");
        return;
    }
    const uint32_t set = uint32_t(std::popcount(mask));
    uint32_t       bits = mask;
    // Clears a random number of the lowest set bits; the next line isolates the lowest one left,
    // so the set bits share the choice. Mask 22 holds 2, 4 and 16: a skip of 1 leaves 20, which
    // gives 4.
    for (uint32_t skip = RandGet() % set; skip > 0; --skip) bits &= bits - 1;
    const uint32_t bit = bits & (~bits + 1);
    std::u16string file;
    // Class 0 takes its sound from the attacker's model: the material's two tags, then a general
    // tag. If none offers a sound, the hit is treated as class 3. Bits above 512 go straight to
    // the general tag.
    if (cls == 0) {
        const uint32_t h = uint32_t(std::bit_width(bit)) - 1;
        if (h < 10) file = PickModelSound(attacker, kMaterialTags[2 * h]);
        if (file.empty() && h < 10) file = PickModelSound(attacker, kMaterialTags[2 * h + 1]);
        if (file.empty()) file = PickModelSound(attacker, 0x371374D6);
        if (file.empty()) cls = 3;
    }
    if (file.empty()) {
        uint32_t id = AvSoundHitTableFile(cls, bit);
        // Table rows exist only for classes 1 to 7; classes 8 to 14 get one file whatever the
        // material.
        if (!id) id = SingleSound(cls);
        if (!id) return;
        file = FileName(id);
    }
    HSound s = Start(file.c_str(), own ? kOwnParamFlags : kParamFlags, at, volume);
    if (flagA) Param(s, 0xD2064289, 1);
    if (flagB) Param(s, 0xD204D98E, 1);
    Finish(s);
}

void AvPlayFootstepSound(HModel model, uint32_t foot, uint32_t gait, uint32_t surfaceClass, const Vec3& at,
                         int own) {
    if (gait == 0) gait = 2;
    if (surfaceClass < 1 || gait > 10 || foot > 1) return;
    // Twelve surfaces, ten gaits and two feet give 0 to 239, which fits the tag's free low byte.
    // Surface 2, gait 3, foot 1 is 20 + 4 + 1 = 25, tag 0x46540019.
    const uint32_t index = (surfaceClass - 1) * 20 + (gait - 1) * 2 + foot;
    if (index >= 240) return;
    // The footstep tags: one per (surface, gait, foot), made from the index
    // the way the models name them.
    const uint32_t tag = 0x46540000u | index;
    const std::u16string file = PickModelSound(model, tag);
    if (!file.empty()) Finish(Start(file.c_str(), own ? kOwnAgentFlags : kAgentFlags, at, 0.0f));
}

void AvPlayStatusSound(uint32_t bits, const Vec3& at, int own) {
    const int quality = SndGetQuality();
    // Quality 1 plays status sounds for the own player only; from 2 on, other agents are heard as
    // well.
    if (quality <= 0 || (!own && quality < 2)) return;
    static const uint32_t kBits[4][2] = {{0x20, 230139}, {0x2, 230040}, {0x200, 230106}, {0x40, 230073}};
    // The first matching row wins and ends the call, so row order is priority: bits 0x22 play the
    // file of 0x20, not that of 0x2.
    for (const auto& b : kBits)
        if (bits & b[0]) return PlayFile(b[1], own ? kOwnAgentFlags : kAgentFlags, at, 0.0f);
}

void AvPlayImpactSound(HModel model, uint32_t kind, const Vec3& at, int own) {
    static const uint32_t kTags[6] = {0x300F0AA8, 0xC0933155, 0x9D240AA8, 0x4FA575C2, 0x7F99CF5D, 0x3282286F};
    if (kind >= 6) return;
    const std::u16string file = PickModelSound(model, kTags[kind]);
    if (!file.empty()) Finish(Start(file.c_str(), own ? kOwnAgentFlags : kAgentFlags, at, 0.0f));
}

void AvPlayWhoosh(const Vec3& start, const Vec3& end, float t, int own) {
    // The sound sits nine tenths of the way from start to end.
    const Vec3 at{start.x + (end.x - start.x) * 0.9f, start.y + (end.y - start.y) * 0.9f,
                  start.z + (end.z - start.z) * 0.9f};
    const std::u16string name = FileName(301114);
    HSound s = Start(name.c_str(), own ? kOwnParamFlags : kParamFlags, at, 0.0f);
    const int32_t ms = int32_t((t - 0.22f) * 1000.0f);
    // Flight time less 0.22 s, in milliseconds, but at least 100: a flight of 0.3 s leaves about
    // 80 and sends 100. The floor also keeps a negative result out of the unsigned conversion.
    Param(s, 0xF604410C, uint32_t(std::max(100, ms)));
    Finish(s);
}

void AvPlayCue(uint32_t index, const Vec3& at, int own) {
    if (index != 0) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent sounds: cue %u refused", index);
        return;
    }
    PlayFile(230194, own ? kOwnAgentFlags : kAgentFlags, at, 0.0f);
}

void AvPlaySoundAt(const char16_t* file, const Vec3& at, int own) {
    if (file && *file) Finish(Start(file, own ? kOwnAgentFlags : kAgentFlags, at, 0.0f));
}

void AvPlayHitCue(uint32_t kindByte, uint32_t amount, uint32_t hitType, const Vec3& at, int own) {
    const std::u16string name = FileName(276806);
    HSound s = Start(name.c_str(), own ? kOwnParamFlags : kParamFlags, at, 0.0f);
    Param(s, 0x590BA63D, kindByte);
    Param(s, 0x590BC47E, hitType);
    // Sends the amount's whole base-2 logarithm: 100 gives 6. Zero has none and sends 0, as 1
    // does.
    Param(s, 0x590BC668, amount ? uint32_t(std::bit_width(amount)) - 1 : 0);
    Finish(s);
}

// The result is a class for AvPlayHitSound. Listed types map to the single-file classes 8 to 14;
// the rest fall back to 3, which goes through the hit table.
uint32_t AvSoundHitClassOfItem(uint32_t type) {
    switch (type) {
        case 3: return 9;
        case 4: return 12;
        case 5: return 13;
        case 6: return 8;
        case 7:
        case 13: return 10;
        case 8: return 14;
        case 11: return 11;
        default: return 3;
    }
}
