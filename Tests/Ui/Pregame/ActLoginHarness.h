// What the sign-in dialog tests share: the login-layer operations replaced
// by a recorder, the preferences loaded from the fixture's own archive, the
// application messages delivered as the frame system delivers them, text
// typed and pasted into edit boxes, and the message an error box shows.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/Os/OsClipboard.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Net/DnApi.h"
#include "Client/Net/GcAccount.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcTrans.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrSystem.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Shell/Text.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Pregame/ActCtlLogin.h"
#include "Ui/Pregame/UiGame.h"

namespace logintest {

struct Login {
    std::u16string email, password, character, secondName;
    bool           nullCharacter;
};
struct Calls {
    std::vector<Login>          logins;
    std::vector<std::u16string> answers;
    std::vector<uint32_t>       answerFlags, cancels, passwordLengths;
    std::vector<std::pair<std::u16string, std::u16string>> emailChanges;
    uint32_t                    logouts = 0, resends = 0;
    std::u16string              accountEmail = u"player@example.com";
    int32_t                     region = -1;
};
inline Calls& C() {
    static Calls c;
    return c;
}

inline std::u16string Or(const char16_t* s) { return s ? s : u""; }

// Whether the text stub holds a request for text `id` (a label asked for).
inline bool TextAsked(uint32_t id) {
    const auto*          encoded = reinterpret_cast<const char16_t*>(TextEncodeId(id));
    const std::u16string want(encoded, std::char_traits<char16_t>::length(encoded));
    for (const auto& p : frtest::TextStub::Get().pending)
        if (p.text == want) return true;
    return false;
}

inline const ActLoginGc& Recorder() {
    static const ActLoginGc gc = {
        [](const char16_t* e, const char16_t* p, const char16_t* c, const char16_t* s) {
            C().logins.push_back({Or(e), Or(p), Or(c), Or(s), c == nullptr});
        },
        [](const char16_t* code, uint32_t flag) {
            C().answers.push_back(Or(code));
            C().answerFlags.push_back(flag);
            return 0;
        },
        [] { ++C().logouts; },
        [](uint32_t kind) { C().cancels.push_back(kind); },
        [](uint32_t n) { C().passwordLengths.push_back(n); },
        [](const char16_t* e, const char16_t* p) { C().emailChanges.push_back({Or(e), Or(p)}); },
        [] { ++C().resends; },
        [](char16_t* out, uint32_t chars) {
            const std::u16string& e = C().accountEmail;
            const size_t n = std::min<size_t>(e.size(), chars - 1);
            std::memcpy(out, e.data(), n * 2);
            out[n] = 0;
        },
        [](int32_t* region) {
            *region = C().region;
            return 1;
        },
    };
    return gc;
}

// An application message of the login layer, as the frame system hands it on.
inline void AppMessage(uint32_t code, const void* data, uint32_t size) {
    std::vector<uint8_t> payload(12 + size);
    const uint32_t header[3] = {code, 0, size};  // code, key, data size
    std::memcpy(payload.data(), header, 12);
    if (size) std::memcpy(payload.data() + 12, data, size);
    frtest::Send(FRAME_EVT_APP_MSG, payload.data(), uint32_t(payload.size()));
}

inline GcAccountData Account(uint32_t result, const char16_t* email = u"player@example.com",
                             const char16_t* secondName = u"Kael") {
    GcAccountData a{};
    a.result = result;
    std::memcpy(a.email, email, std::char_traits<char16_t>::length(email) * 2);
    std::memcpy(a.secondName, secondName, std::char_traits<char16_t>::length(secondName) * 2);
    return a;
}

inline void Type(FrameId edit, const std::u16string& text) {
    for (char16_t c : text) {
        const uint32_t rec[3] = {c, 0, 0};
        FrameDispatch(edit, FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(rec), 0);
    }
}
inline void Paste(FrameId edit, const std::u16string& text) {
    OsClipboardSetText(text.c_str());
    const FrameKeyRecord k{CTL_EDIT_KEY_V, 0, CTL_EDIT_MOD_CTRL};
    FrameDispatch(edit, FRAME_MSG_KEY_DOWN, reinterpret_cast<uintptr_t>(&k), 0);
    OsClipboardSetText(u"");
}
inline std::u16string Text(FrameId edit) {
    char16_t buffer[512] = {};
    FrameSendMessage(edit, CTL_EDIT_GET_TEXT, 512, reinterpret_cast<uintptr_t>(buffer));
    return buffer;
}

// The message an error box (or any box over the message box) shows.
inline std::u16string Shown(FrameId box) {
    frtest::TextStub::CompleteAll();
    const FrameId msgBox = FrameGetChild(box, 0);
    if (!msgBox) return u"<no message box>";
    const FrameId text = CtlViewGetContent(FrameGetChild(msgBox, DLG_MSG_CHILD_TEXT));
    Array<char16_t> got(16);
    CtlTextMlGetSource(text, &got);
    return got.count ? std::u16string(got.data) : std::u16string();
}

// Each log line that holds `secret`.
inline std::vector<std::string> LinesWith(LogReader* logs, const std::u16string& secret) {
    std::vector<std::string> hits;
    int32_t level;
    while (const char16_t* t = LogReaderNext(logs, &level)) {
        const std::u16string w(t);
        if (w.find(secret) != std::u16string::npos) hits.emplace_back(w.begin(), w.end());
    }
    return hits;
}

class LoginDialogTest : public pregametest::DialogTest {
protected:
    explicit LoginDialogTest(const char* tag) : DialogTest(tag) {}
    FrameId    owner = 0;
    LogReader* logs = nullptr;
    void SetUp() override {
        DialogTest::SetUp();
        InTestEnsureInit();
        PrResetForTest();
        PrLoad();
        C() = Calls{};
        ActLoginGcSet(&Recorder());
        owner = Box("owner", root, 0, 0, 1000, 700);
        logs = LogReaderOpen(0);
    }
    void TearDown() override {
        LogReaderClose(logs);
        ActLoginGcSet(nullptr);
        PrResetForTest();
        DialogTest::TearDown();
    }
};

// What a test that creates the pre-game frame needs around it: a context of
// its own (the preview models draw random idles and dyes from its generator)
// on the context clock, a game world whose login calls do nothing, the
// downloader off (no file client runs here), and for its login frame the
// preferences loaded and the sign-in screens' login-layer calls recorded.
// Construct it after the dialog harness is set up; it undoes itself.
struct PregameFrameEnv {
    PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);
    PregameFrameEnv() {
        ExeSetContext(block);
        TimeUseContextClock();
        TimeSet(0x10000, 1);
        static const GameWorldLoginCalls kQuiet{[] {}, [](const char16_t*, const uint8_t*, uint32_t, const uint8_t*) {},
                                                [](Array<uint8_t>*) {}, [](const char16_t*, GcCharacterSummary*) {}};
        GameWorldSetLogin(&kQuiet);
        DnSetEnabled(0);
        InTestEnsureInit();
        PrResetForTest();
        PrLoad();
        C() = Calls{};
        ActLoginGcSet(&Recorder());
    }
    ~PregameFrameEnv() {
        // Character select asks the login layer (the offer query, play and
        // delete requests); nothing of that outlives the test.
        GcTransResetForTest();
        GcAccountResetForTest();
        ActLoginGcSet(nullptr);
        PrResetForTest();
        GameWorldSetLogin(nullptr);
        DnSetEnabled(1);
        TimeUseRealClock();
        ExeSetContext(nullptr);
        PropDestroy(block);
    }
    PregameFrameEnv(const PregameFrameEnv&) = delete;
    PregameFrameEnv& operator=(const PregameFrameEnv&) = delete;
};

}  // namespace logintest
