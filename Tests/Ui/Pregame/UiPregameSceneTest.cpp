// The pre-game scene on the frame system's test device: its lights and
// zone, the fog, haze and post-processing base it sets, the per-frame
// update that draws the slot figures (so that a figure is framed once it
// was drawn) and binds them to the zone, the scene models taken from the
// archive (a missing one logged and drawn once it arrives), and the
// drawing cleared to the fog colour.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Net/DnApi.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/PostProc.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Tests/Engine/Gr/GrTestBackend.h"
#include "Tests/Ui/Pregame/ActLoginHarness.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/PlaceholderPregameParts.h"
#include "Ui/Pregame/UiChModel.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameCamera.h"
#include "Ui/Pregame/UiPregameScene.h"

using namespace frtest;

namespace {

// The scene model: the anchor's link point; the model at the anchor and
// the sky: one box each.
constexpr char kSceneModel[] = "link 36543 10 20 -5\nbox -500 -500 0 500 500 10 0x404040\n";
constexpr char kBoxModel[] = "box -1 -1 -1 1 1 1 0x808080\n";
const Vec3     kAnchor{10, 20, -5};

class PregameScene : public pregametest::DialogTest {
protected:
    PregameScene() : DialogTest("uipregamescene") {}
    FrameId    pregame = 0;
    std::vector<CUiChModel*> models;
    std::optional<logintest::PregameFrameEnv> env;  // context, clock, quiet login layer, preferences
    void SetUp() override {
        DialogTest::SetUp();
        env.emplace();
        CpsPlaceholderClear();
    }
    void TearDown() override {
        if (pregame) FrameDestroy(pregame);
        for (CUiChModel* m : models) HandleObjectRelease(m);
        CpsPlaceholderClear();
        env.reset();
        DialogTest::TearDown();
    }
    void Store(uint32_t id, const char* text) {
        uint32_t error = 0;
        HFile f = FileOpenStream(archive, id, 0, FILE_FLAG_WRITE, &error);
        ASSERT_NE(f, nullptr) << error;
        FileWrite(f, text, uint32_t(std::strlen(text)));
        HandleClose(f);
    }
    void Open() {
        pregame = FrameCreate(root, 128, 5, UiPregameProc, reinterpret_cast<uintptr_t>(u""), u"Pregame");
        ASSERT_NE(pregame, 0u);
    }
    const ::UiPregameScene& Scene() const { return *UiPregameGetScene(); }
    // Character select's notification 7 with a figure of that height that
    // nothing has drawn yet.
    CUiChModel* AddCharacter(const char16_t* name, float height) {
        CpsPlaceholderSetPlayerModel("box -12 -8 -" + std::to_string(height) + " 12 8 0 0x8899AA\n");
        CUiChModel* m = UiChModelCreate();
        UiChModelSetAppearance(m, 0);
        CpsPlaceholderSetPlayerModel("");
        models.push_back(m);
        const UiPregameSlotRecord r{name, 0, nullptr, m};
        FrameNotifyParent(FrameGetChild(pregame, UI_PREGAME_CHILD_SELECT), 7, reinterpret_cast<uintptr_t>(&r), 0);
        return m;
    }
    // The records of one opcode the device was handed, in order.
    template <class T>
    static std::vector<T> Commands(uint32_t opcode) {
        std::vector<T> out;
        for (const grtest::RunRec& run : grtest::runs)
            for (size_t at = 0; at + 8 <= run.bytes.size();) {
                const uint32_t size = run.Word(at), op = run.Word(at + 4);
                if (op == opcode && size >= sizeof(T)) {
                    T t;
                    std::memcpy(&t, &run.bytes[at], sizeof t);
                    out.push_back(t);
                }
                const uint32_t step = op == DDI_DRAW_BATCH ? run.Word(at + 12) : size;
                if (!step) break;
                at += step;
            }
        return out;
    }
};

void ExpectColour(const float got[3], const uint8_t want[3], float intensity, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i] / 255.0f * intensity, 1e-5f) << what << " channel " << i;
}

TEST_F(PregameScene, CreationMakesTheLightsTheZoneTheFogAndThePostProcessingBase) {
    grtest::runs.clear();
    Open();
    const GrLight* scene = GrLightFromHandle(Scene().light);
    const GrLightZone* zone = GrLightZoneFromHandle(Scene().zone);
    ASSERT_NE(zone, GrLightZoneGetDefault());
    const Vec3 sun{std::cos(0.2783f) * std::cos(1.0f), std::cos(0.2783f) * std::sin(1.0f), std::sin(0.2783f)};
    struct Want {
        const GrLight* light;
        const GrLightZone* zone;
        uint8_t diffuse[3];
        float   intensity;
        uint8_t ambient[3];
        float   ambientScale;
        Vec3    direction;
    };
    const float l = std::sqrt(0.26326f * 0.26326f + 0.80180f * 0.80180f + 0.17718f * 0.17718f);
    const Want wants[] = {
        {scene, GrLightZoneGetDefault(), {70, 73, 80}, 0.8f, {99, 77, 52}, 0.35f, sun},
        {GrLightFromHandle(Scene().zoneLights[0]), zone, {87, 146, 183}, 0.55355f, {139, 85, 43}, 0.50350f,
         Vec3{-0.26326f / l, -0.80180f / l, -0.17718f / l}},
        {GrLightFromHandle(Scene().zoneLights[1]), zone, {70, 73, 80}, 0.61822f, {0, 0, 0}, 0, sun},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(testing::Message() << "light of intensity " << w.intensity);
        EXPECT_EQ(w.light->zone, w.zone);
        EXPECT_EQ(w.light->kind, 0);
        ExpectColour(w.light->diffuse, w.diffuse, w.intensity, "diffuse");
        ExpectColour(w.light->ambient, w.ambient, w.ambientScale, "ambient");
        EXPECT_NEAR(w.light->position.x, w.direction.x, 1e-5f);
        EXPECT_NEAR(w.light->position.y, w.direction.y, 1e-5f);
        EXPECT_NEAR(w.light->position.z, w.direction.z, 1e-5f);
    }
    Tick();
    const std::vector<DdiCmdFog> fog = Commands<DdiCmdFog>(DDI_FOG);
    ASSERT_FALSE(fog.empty());
    EXPECT_EQ(fog.back().color, UI_PREGAME_FOG_COLOR);
    EXPECT_EQ(fog.back().start, 1190.0f);
    EXPECT_EQ(fog.back().end, 13503.0f);
    const std::vector<DdiCmdHaze> haze = Commands<DdiCmdHaze>(DDI_HAZE);
    ASSERT_FALSE(haze.empty());
    EXPECT_EQ(haze.back().start, 4999.0f);
    EXPECT_EQ(haze.back().end, 5000.0f);
    EXPECT_EQ(PostProcManagerGetState().half, 1u);
    EXPECT_EQ(PostProcManagerGetState().baseLevel, 0.5f);
    // The drawing clears colour and depth to the fog colour.
    bool cleared = false;
    for (const DdiCmdClear& c : Commands<DdiCmdClear>(DDI_CLEAR)) cleared |= c.flags == 3 && c.color == UI_PREGAME_FOG_COLOR;
    EXPECT_TRUE(cleared);
    // Gone with the frame: the scene and its post-processing base.
    FrameDestroy(pregame);
    pregame = 0;
    EXPECT_EQ(UiPregameGetScene(), nullptr);
    EXPECT_EQ(PostProcManagerGetState().half, 0u);
}

TEST_F(PregameScene, EveryFrameDrawsTheFiguresLitByTheZoneAndFramesTheShownOneOnceDrawn) {
    Open();
    FrameSendMessage(pregame, UI_PREGAME_MSG_ACCOUNT_DATA, 0, 0);
    CUiChModel* tall = AddCharacter(u"Ada", 90);
    CUiChModel* small = AddCharacter(u"Bea", 40);
    FrameNotifyParent(FrameGetChild(pregame, UI_PREGAME_CHILD_SELECT), 15, reinterpret_cast<uintptr_t>(u"Ada"), 0);
    // Nothing drew the figures yet: no height is known to frame by.
    float range[2], height = -1;
    UiChModelGetHeightRange(tall, range, &height);
    EXPECT_EQ(height, 0.0f);
    // A figure whose variant flag is set wears the material variant.
    small->variant = 1;
    const uint32_t runs = CpsPlaceholderUpdateRuns();
    const float    clock = ModelGetClock(), wind = UiPregameGetWindClock();
    Tick(100);
    EXPECT_GT(CpsPlaceholderUpdateRuns(), runs);
    // The model clock takes the frame's seconds, as the drawing does.
    EXPECT_GT(ModelGetClock() - clock, 0.0f);
    // Both clocks run on in floats across the binary's tests: their steps
    // agree to the rounding of the larger clock.
    const float roundOff = 4 * FLT_EPSILON * std::max(std::fabs(ModelGetClock()), std::fabs(UiPregameGetWindClock()));
    EXPECT_NEAR(ModelGetClock() - clock, UiPregameGetWindClock() - wind, 1e-6f + roundOff);
    for (CUiChModel* m : {tall, small}) {
        ASSERT_EQ(m->graphics.count, 1u);
        EXPECT_EQ(GrModelFromHandle(m->graphics[0])->lightZone, GrLightZoneFromHandle(Scene().zone));
    }
    EXPECT_TRUE(ModelVariantEnabled(small->main, UI_CH_MODEL_VARIANT));
    EXPECT_FALSE(ModelVariantEnabled(tall->main, UI_CH_MODEL_VARIANT));
    // The next size check frames the drawn figure by its height.
    Tick(100);
    UiChModelGetHeightRange(tall, range, &height);
    EXPECT_GT(height, 89.0f);
    EXPECT_EQ(UiPregameGetCamera()->height, height);
}

TEST_F(PregameScene, TheAnchorComesFromTheSceneModelAndAMissingModelIsDrawnOnceItArrives) {
    Store(301007, kSceneModel);
    Store(164377, kBoxModel);
    LogCapture log;
    Open();
    EXPECT_TRUE(LogCapture::Has("model file 301069 is not in the archive"));
    EXPECT_FALSE(LogCapture::Has("model file 301007"));
    FrameSendMessage(pregame, UI_PREGAME_MSG_ACCOUNT_DATA, 0, 0);
    CUiChModel* m = AddCharacter(u"Ada", 90);
    EXPECT_EQ(m->position.x, kAnchor.x);
    EXPECT_EQ(m->position.y, kAnchor.y);
    EXPECT_EQ(m->position.z, kAnchor.z);
    Vec3 at, forward, up;
    ModelGetPlacement(Scene().models[UI_PREGAME_MODEL_ANCHOR], &at, &forward, &up);
    EXPECT_EQ(at.x, kAnchor.x);
    EXPECT_EQ(at.z, kAnchor.z);
    Tick();
    HModelRec* sky = Scene().models[UI_PREGAME_MODEL_SKY];
    EXPECT_FALSE(ModelIsReady(sky));
    Store(301069, kBoxModel);
    Tick();
    EXPECT_TRUE(ModelIsReady(sky));
}

}  // namespace
