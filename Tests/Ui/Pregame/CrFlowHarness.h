// What the creation step tests share: a frame-cycle fixture over an empty
// archive with preferences, the random generator and the clock the creation
// context needs, a scene frame that records the camera positions and heights
// it is asked for, and a context whose requests are recorded instead of
// sent.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Rand.h"
#include "Base/rtl/Time.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Shell/Pr.h"
#include "Tests/Shell/PrTestStore.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/CrContext.h"
#include "Ui/Pregame/PlaceholderCrTables.h"
#include "Ui/Pregame/UiPregame.h"

namespace crflow {

inline std::vector<std::string>& Sent() {
    static std::vector<std::string> sent;
    return sent;
}
inline void RecordProfession(uint32_t chapter, uint32_t profession) {
    Sent().push_back("P" + std::to_string(chapter) + "." + std::to_string(profession));
}
inline void RecordDye(uint32_t equip, uint32_t dye) {
    Sent().push_back("D" + std::to_string(equip) + "." + std::to_string(dye));
}
inline uint32_t& Clock() {
    static uint32_t now = 100000;
    return now;
}
inline uint32_t Now() { return Clock(); }

class StepTest : public pregametest::DialogTest {
protected:
    explicit StepTest(const char* tag) : DialogTest(tag) {}
    void SetUp() override {
        DialogTest::SetUp();  // the archive is set before the context exists
        ExeSetContext(block);  // the creation context's random generator and clock
        if (TimeGetMode() == TIME_MODE_CONTEXT) TimeSet(1000, TIME_FILETIME_2001);
        RandSeed(55, 13);
        PrResetForTest();
        PrLoad();
        Sent().clear();
        Clock() = 100000;
        static const CrRequestSink sink{RecordProfession, RecordDye};
        CrContextSetRequestSink(&sink);
        scene = Box("scene", root, 0, 0, 1024, 768);
        frtest::On(scene, UI_PREGAME_MSG_CAMERA_MODE, [this](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
            cameras.push_back(uint32_t(w));
            return 0;
        });
        frtest::On(scene, UI_PREGAME_MSG_CREATION_SCREEN_Y, [this](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
            auto* out = reinterpret_cast<float*>(w);
            out[0] = screenY[0];
            out[1] = screenY[1];
            return 0;
        });
        context = std::make_unique<CrContext>(scene);
        context->SetClock(Now);
    }
    void TearDown() override {
        context.reset();
        CrContextSetRequestSink(nullptr);
        ConstPlaceholderReset();
        MsCliResetChapterMasks();
        PrResetForTest();
        ExeSetContext(nullptr);
        DialogTest::TearDown();
        PropDestroy(block);
    }
    std::vector<uint32_t> TakeCameras() {
        std::vector<uint32_t> c;
        c.swap(cameras);
        return c;
    }

    prtest::ScratchArchive     prefs;
    PropBlock*                 block = PropCreate(PROP_FLAG_INTERACTIVE);
    FrameId                    scene = 0;
    std::vector<uint32_t>      cameras;
    float                      screenY[2] = {0, 0};  // the scene's answer to the model height query
    std::unique_ptr<CrContext> context;
};

}  // namespace crflow
