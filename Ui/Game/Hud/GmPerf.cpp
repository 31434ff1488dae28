/*
 * Draws a line of statistics in each display frame and feeds a graph that all displays share.
 * Update builds the encoded line, stores a copy in each Record and asks for its decoding; the
 * decoded text comes back as FRAME_MSG_TEXT_DECODED and is drawn at the next paint of its layer.
 * The first display creates the graph and starts the timer, and the last one to go removes both.
 * The graph is fed separately, from FRAME_MSG_BEFORE_RENDER.
 */
#include "Ui/Game/Hud/GmPerf.h"

#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Client/Net/GcApi.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Sound/Snd.h"
#include "Net/Msg/MsgChannel.h"
#include "Shell/Evt.h"
#include "Shell/Options.h"
#include "Shell/Text.h"
#include "Ui/Game/GmView.h"

namespace {

// kLayerBit is 1 << kLayer (1 << 6 = 64); the two must change together, or the paint test and the
// invalidation miss the layer drawn to.
constexpr uint32_t kTextColour = 0xFFFFFFFFu, kTextFlags = 16, kLayer = 6, kLayerBit = 64;
constexpr int32_t  kViewLayer = 8;
constexpr float    kSeconds = 1;
constexpr uint32_t kCounterA = 12, kKindA = 2, kCounterB = 4, kKindB = 3;
constexpr uint32_t kRateReceived = 1, kRateSent = 0;
constexpr float    kBytesPerMegabyte = 1048576.0f;

// The order is that of the sound statistics 0 to 4, as Sample uses one index for both.
const char16_t* const kSeriesNames[GM_PERF_SERIES] = {u"Sounds", u"Streams", u"Scripts", u"Memory", u"Cache Misses"};
const uint32_t kSeriesColours[GM_PERF_SERIES] = {0xFF00FF00u, 0xFFFFFF40u, 0xFF8080FFu, 0xFFFF0000u, 0xFFFF00FFu};
const float    kRange[2] = {0, 100};

// One per display frame, owned by s_records from Create to Destroy.
struct Record {
    FrameId                frame = 0;
    std::vector<uint16_t>  text;     // the statistics text, encoded
    std::u16string         decoded;  // the frame's decoded text
};

std::vector<Record*> s_records;
HandleRecord*        s_graph = nullptr;
bool                 s_timer = false;
std::vector<uint16_t> s_last;

Record* Find(FrameId frame) {
    for (Record* r : s_records)
        if (r->frame == frame) return r;
    return nullptr;
}

// The text is empty between Create and the first Update, and there is nothing to decode then.
void Decode(Record* r) {
    if (!r->text.empty()) FrameDecodeText(r->frame, r->text.data(), 0);
}

void Update(const EvtTimerInfo*) {
    const uint32_t rate = std::max(MsgPerfGetRate(kRateReceived), MsgPerfGetRate(kRateSent));
    const TextWord* line = TextEncodeIdArgs(GM_PERF_TEXT_LINE, TEXT_PARAM_NUM1, GrPerfGetStat(kCounterA, kKindA),
                                            TEXT_PARAM_NUM2, GrPerfGetStat(kCounterB, kKindB), TEXT_PARAM_NUM3, rate,
                                            TEXT_PARAM_END);
    float load = 0;
    GcGetServerCpuLoad(&load);
    char16_t cpu[32];
    // The load is a fraction: 0.256 is printed as "25.60%".
    StrPrintf(cpu, 32, u"%.2f%%", double(load) * 100.0);
    line = TextConcatIdArgs(line, GM_PERF_TEXT_APPEND, TEXT_PARAM_STR1, u" SrvCpu", TEXT_PARAM_STR2, cpu,
                            TEXT_PARAM_END);
    s_last.clear();
    for (const TextWord* w = line; *w; ++w) s_last.push_back(*w);
    // The loop stops before the terminator, so it is added here; FrameDecodeText gets the bare
    // pointer without a length.
    s_last.push_back(0);
    for (Record* r : s_records) {
        r->text = s_last;
        Decode(r);
    }
    // Each run arms the next one, so exactly one timer must be pending when Update is entered by
    // another way.
    EvtAddTimer(Update, 0, kSeconds);
}

void Create(FrameId frame) {
    FrameSetMouseMask(frame, 0, 0xFFFFFFFFu);
    FrameRegisterBroadcast(frame, FRAME_MSG_BEFORE_RENDER);
    auto* r = new Record;
    r->frame = frame;
    s_records.push_back(r);
    if (s_records.size() == 1) {
        s_graph = GrPerfGraphCreate(u"Sounds", GM_PERF_SERIES, kSeriesNames, kSeriesColours, kRange, 0, nullptr);
        s_timer = true;
        // The zero delay fills the first line without waiting a full second.
        EvtAddTimer(Update, 0, 0);
    }
}

void Destroy(FrameId frame) {
    FrameUnregisterBroadcast(frame, FRAME_MSG_BEFORE_RENDER);
    for (size_t i = 0; i < s_records.size(); ++i)
        if (s_records[i]->frame == frame) {
            delete s_records[i];
            s_records.erase(s_records.begin() + std::ptrdiff_t(i));
            break;
        }
    // Other displays still use the graph and the timer. After the last one the timer has to go,
    // since Update would otherwise keep arming itself.
    if (!s_records.empty()) return;
    if (s_timer) EvtRemoveTimer(Update, 0);
    s_timer = false;
    if (s_graph) HandleClose(s_graph);
    s_graph = nullptr;
    s_last.clear();
}

void Sample() {
    if (!s_graph) return;
    uint32_t stats[GM_PERF_SERIES];
    for (uint32_t k = 0; k < GM_PERF_SERIES; ++k) stats[k] = SndGetStat(k);
    float values[GM_PERF_SERIES];
    GmPerfSample(stats, values);
    GrPerfGraphAddSample(s_graph, values);
}

}  // namespace

void GmPerfSample(const uint32_t stats[GM_PERF_SERIES], float out[GM_PERF_SERIES]) {
    for (uint32_t k = 0; k < GM_PERF_SERIES; ++k) out[k] = float(stats[k]);
    // Replaces the raw byte count from the loop, which would leave the graph's 0 to 100 range:
    // 52428800 bytes become 50.
    out[3] = float(stats[3]) / kBytesPerMegabyte;
}

bool            GmPerfHasGraph() { return s_graph != nullptr; }
bool            GmPerfHasTimer() { return s_timer; }
// The pointer leads into s_last and is good only until the next Update or the end of the last
// display.
const uint16_t* GmPerfLastText() { return s_last.empty() ? nullptr : s_last.data(); }
void            GmPerfUpdateNow() {
    if (!s_timer) return;
    // The pending timer is removed first because Update adds its own; otherwise two chains of
    // updates would run side by side.
    EvtRemoveTimer(Update, 0);
    Update(nullptr);
}

uint32_t GmPerfProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CREATE: Create(rec->frame); break;
    case FRAME_MSG_DESTROY: Destroy(rec->frame); break;
    case FRAME_MSG_PAINT:
        if (const Record* r = Find(rec->frame); r && wparam && !r->decoded.empty()) {
            const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
            if (c->layers & kLayerBit)
                FrameAddText(rec->frame, r->decoded.c_str(), uint32_t(r->decoded.size()),
                             {c->client[0], c->client[1], c->client[2], c->client[3]}, kTextFlags, -1, 0, kTextColour,
                             nullptr, nullptr, kLayer);
        }
        break;
    case FRAME_MSG_TEXT_STYLE:
        FrameInvalidateLayers(rec->frame, kLayerBit);
        FrameUpdateLayout(rec->frame);
        break;
    case FRAME_MSG_TEXT_DECODED:
        if (Record* r = Find(rec->frame); r && wparam) {
            const auto* d = reinterpret_cast<const FrameDecodedTextRecord*>(wparam);
            r->decoded = d->text ? d->text : u"";
            FrameInvalidateLayers(rec->frame, kLayerBit);
            FrameUpdateLayout(rec->frame);
        }
        break;
    case FRAME_MSG_FONT_SET:
        // Decodes the stored line again under the new font; the result arrives as
        // FRAME_MSG_TEXT_DECODED.
        if (Record* r = Find(rec->frame)) Decode(r);
        break;
    case FRAME_MSG_BEFORE_RENDER: Sample(); return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

void GmViewCreatePerf(FrameId view) {
    if (!ParamGetFlag(PARAM_PERF)) return;
    GmViewCreateChild(view, 0, GM_VIEW_CHILD_PERF, kViewLayer, GmPerfProc, 0, u"Perf");
}
