// The item icon on a headless device against the pictures
// Tools/Refs/Ui/Controls/item-icon-shots paints with numpy from the control's layer table:
// its quads at the frame's scale in their content layers' order, each
// showing the sheet cell its state picks.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/State/ItemCli.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Support/ArchiveArt.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Controls/ControlShot.h"
#include "Ui/Controls/GmCtlItemImage.h"

using namespace controlshot;

namespace {

// The one picture serves both as the icon and as the item's data file.
constexpr uint32_t kIconFile = 600001, kItem = 5;

// Ignores which item is asked for, so the expected picture does not depend on an icon lookup.
HandleRecord* ShotIcon(uint32_t) {
    char16_t name[4];
    FileNameFromId(kIconFile, name);
    return GrTextureCreateFromFile(name, 0x30);
}
HandleRecord* ShotPvpIcon(uint32_t, uint32_t) { return ShotIcon(0); }
// Kept at namespace scope because the control is given its address, not a copy made here.
const GmCtlItemIconSource kShotIcons{ShotIcon, ShotPvpIcon, ShotIcon};

class ItemImageShot : public ControlShot {
protected:
    ItemImageShot() : ControlShot("itemimageshot", "VY_ITEM_ICON_SHOTS") {}
    // Puts the sheets and the icon from the reference folder into the archive, so the control and
    // the reference painter start from the same pictures.
    void PutShotArt() override {
        for (uint32_t id : {108152u, 108154u, 143031u, 107278u, 337391u, 197730u, 257172u, kIconFile}) PutArt(refs, id);
    }
    // The icon source is bound and the item registered before Shot makes an icon. The item's own
    // quantity is 1; the stack step overrides it by message.
    void StartServices() override {
        GmCtlItemImageSetIconSource(&kShotIcons);
        EnterContext();  // the item client
        bool existed = false;
        // The item's data file is its icon's, present in the archive.
        ItemClient::CItem* it = ItemCliItemSetInfo(kItem, kIconFile, 1, 0, 0, 0, 0, 0, 0, &existed);
        ASSERT_NE(it, nullptr);
        ItemCliItemSetName(it, 0, 1, u"", {});
    }
    void StopServices() override { GmCtlItemImageSetIconSource(nullptr); }
    // Draws one slot state and compares the frame with the reference named by step. The icon is
    // made and destroyed inside the call, so states do not carry over.
    ShotResult Shot(const std::string& step, const GmCtlItemImageParams& params, int32_t quantity, uint32_t key) {
        const FrameId icon = FrameCreate(root, 0, 1, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&params), nullptr);
        FrameSetRect(icon, FramePoint{16, 16}, FrameSize{90, 100});
        FrameSendMessage(icon, GM_ITEM_IMAGE_MSG_SET_QUANTITY, uintptr_t(uint32_t(quantity)), 0);
        FrameSendMessage(icon, GM_ITEM_IMAGE_MSG_SET_KEY, key, 0);
        // The materials draw once their textures have loaded: the frames
        // until every model of the slot's content is ready, then one more.
        const auto ready = [&] {
            // Walks the models on all content layers and looks at the material of each one's first
            // part. One that is not ready is enough to wait for another frame.
            const IFrame::CFrame* c = IFrame::FrameFromId(icon);
            size_t models = 0;
            for (const auto& layer : c->content.layers)
                for (HandleRecord* m : layer) {
                    ++models;
                    if (!GrMaterialIsReady(GrModelFromHandle(m)->parts[0]->material)) return false;
                }
            // An empty slot content has nothing unready in it, so without this the wait would end
            // before the first content pass.
            return models > 0;
        };
        int frames = 0;
        // The limit makes textures that never load a failure rather than an endless loop.
        for (; frames < 500 && !ready(); ++frames) Tick();
        EXPECT_LT(frames, 500) << step << ": the textures never loaded";
        // Drops what the waiting frames drew, some of it with textures still loading, so that just
        // the next tick is compared.
        picture.clear();
        Tick();
        EXPECT_FALSE(picture.empty()) << step << ": no frame drawn";
        const ShotResult r = CompareShot(refs, step, kScreenW, kScreenH, picture, nullptr, 6);
        // The tick after the destroy lets the frame system run once without this icon before the
        // next step makes its own.
        FrameDestroy(icon);
        Tick();
        return r;
    }
};

TEST_P(ItemImageShot, CTEST_TheSlotDrawsItsLayersInOrderWithTheCellsItsStatePicks) {
    struct Step {
        const char*          name;
        GmCtlItemImageParams params;
        int32_t              quantity;
        uint32_t             key;
    } const kSteps[] = {
        {"empty", {0, 0, 0, GM_ITEM_SOURCE_NONE}, -1, 0},
        {"stack", {GM_ITEM_IMAGE_MARKED | GM_ITEM_IMAGE_COUNT, 0, kItem, GM_ITEM_SOURCE_ITEM}, 250, 49},
    };
    // The first step has neither item, quantity nor key. The second shows the marked cells, the
    // digits 2, 5, 0 and a key label together.
    for (const Step& s : kSteps) {
        const ShotResult r = Shot(s.name, s.params, s.quantity, s.key);
        EXPECT_EQ(r.wrong, 0u) << s.name << ": " << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        // No wrong pixels means little if few were compared, so more than nine tenths of the
        // screen must have taken part.
        EXPECT_GT(r.compared, uint64_t(kScreenW) * kScreenH * 9 / 10) << s.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ItemImageShot, ::testing::Values(DDI_BACKEND_DX8, DDI_BACKEND_DX9), BackendName);

}  // namespace
