// Re-rendering a full chat log: 512 line frames, each a markup text, after
// the chat filter mode changed (notification 0x1000013C): every line
// decodes its text again, rebuilds it (paragraph runs, template links, the
// filter over each piece of the sender's text) and lays it out. The peer
// shapes the same 512 texts with HarfBuzz (hb_shape, DejaVu Sans), the
// least a text layout of them does.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Bench/BenchFrameSystem.h"
#include "Bench/BenchScratchHome.h"
#include "Bench/BenchRatio.h"
#include "Base/rtl/File.h"
#include "Client/State/CtChat.h"
#include "Client/State/CtChatFilter.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Shell/Text.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Shell/InTestInit.h"
#include "Ui/Game/Chat/GmChatLog.h"

#ifdef VY_BENCH_HARFBUZZ
#include <hb.h>
#endif

namespace {

constexpr uint32_t kLines = GM_CHAT_LOG_LINES;
constexpr uint32_t kFilterModeChanged = 0x1000013C, kTextLiteral = 8;

FrameId                     g_log;
std::vector<std::u16string> g_texts;  // the lines as the log decodes them

// Lines of the channels' kinds: plain talk, filtered words, a template
// link, paragraphs of channel 11, markup characters of the sender.
std::u16string LineText(uint32_t i) {
    static const char16_t* const kSaid[] = {
        u"hello there, anyone up for the north gate run?",
        u"that was a bad pull, darn it, let us try again",
        u"my build: [Fire Caller;OwcDjWgoTAgAwAQXNAQTA9BAE] works well here",
        u"rules<p>no spam<p>be kind to new players",
        u"<c=#ff0000>red</c> is not a colour here, and <a=1>neither</a> is this",
        u"selling gear [Kit;PwgpehDgAaJCAYA6AF] cheap, whisper me",
    };
    const std::u16string name = u"Player" + std::u16string(1, char16_t(u'A' + i % 26));
    return u"<a=1>" + name + u"</a>: <quote>" + kSaid[i % 6];
}

uint32_t ChannelOf(uint32_t i) { return i % 6 == 3 ? 11 : i % 6 == 5 ? 9 : 0; }

void Ensure() {
    if (g_log) return;
    BenchStartFrameSystem();
    static char home[] = "/tmp/vy-bench-chatlog-XXXXXX";
    BenchUseScratchHome(home);
    PrSetChatFilterMode(1);
    frtest::TextStub::Bind();
    const std::u16string words = u"\uFEFF[Words]\r\nbad=terrible\r\ndarn=d\r\n";
    CtChatLogOpen();
    CtChatFilterSetText(words.data(), uint32_t(words.size()));
    // The lines wait in the chat client's ring; the log loads them.
    for (uint32_t i = 0; i < kLines; ++i) {
        g_texts.push_back(LineText(i));
        CtChatLogAppend(TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, g_texts.back().c_str(), TEXT_PARAM_END),
                        ChannelOf(i));
    }
    g_log = FrameCreate(FrameGetRoot(), 0, 4, GmChatLogProc, 0, u"Log");
    FrameSetRect(g_log, {0, 0}, {480, 300});
    GmChatLogSetExpanded(g_log, 1);
    frtest::TextStub::CompleteAll();
}

void BM_ChatLogRerender(benchmark::State& state) {
    Ensure();
    uint32_t mode = 1;
    size_t   decoded = 0;
    for (auto _ : state) {
        mode = 3 - mode;  // 1 and 2 in turn
        FrameSendMessage(g_log, kFilterModeChanged, reinterpret_cast<uintptr_t>(&mode), 0);
        decoded += frtest::TextStub::Live();
        frtest::TextStub::CompleteAll();
        FrameMeasure(g_log, {480, 0});
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
    // Every line decodes again in every round.
    state.counters["lines"] = double(decoded) / double(state.iterations());
}
BENCHMARK(BM_ChatLogRerender)->Unit(benchmark::kMillisecond);

#ifdef VY_BENCH_HARFBUZZ
void BM_ChatLogHarfBuzz(benchmark::State& state) {
    Ensure();
    hb_blob_t* blob = hb_blob_create_from_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_font_set_scale(font, 13 * 64, 13 * 64);
    hb_buffer_t* buffer = hb_buffer_create();
    uint64_t glyphs = 0;
    for (auto _ : state) {
        for (const std::u16string& t : g_texts) {
            hb_buffer_reset(buffer);
            hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(t.data()), int(t.size()), 0, int(t.size()));
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(font, buffer, nullptr, 0);
            glyphs += hb_buffer_get_length(buffer);
        }
    }
    benchmark::DoNotOptimize(glyphs);
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}
BENCHMARK(BM_ChatLogHarfBuzz)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv, {{"chat log re-render, 512 lines", "BM_ChatLogRerender", "BM_ChatLogHarfBuzz"}});
}
