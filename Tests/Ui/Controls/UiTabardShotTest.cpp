// Tabard frames on a headless device against the picture Tools/Refs/Ui/Controls/tabard-shots
// paints with numpy: each frame shows its own key's material in the 1 : 2
// picture centred in it, the texture turned a quarter, its clear texels
// showing the screen; the materials the frame builds from the blitter
// placeholder's blank emblem (also those with the overlay, prepared while
// the interface's scene is open) show nothing.
#include <string>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Tests/Support/ArchiveArt.h"
#include "Tests/Ui/Controls/ControlShot.h"
#include "Ui/Controls/UiCtlArt.h"
#include "Ui/Controls/UiTabard.h"

using namespace controlshot;

namespace {

constexpr uint32_t kEmblemArt = 310000;  // + the colour scheme: the painter's emblem of a key

GuildTabard Design(uint8_t seed) {
    GuildTabard t{};
    for (uint32_t i = 0; i < sizeof t.bytes; ++i) t.bytes[i] = uint8_t(seed + i * 3);
    return t;
}

class TabardShot : public ControlShot {
protected:
    TabardShot() : ControlShot("tabardshot", "VY_TABARD_SHOTS") {}
    void PutShotArt() override {
        for (uint32_t scheme : {3u, 5u}) PutArt(refs, kEmblemArt + scheme);
        PutArt(refs, UI_ART_TABARD_OVERLAY);
    }
    void StartServices() override { GuCliPlaceholderClearTabards(); }
    void StopServices() override { GuCliPlaceholderClearTabards(); }
    FrameId Tabard(uint32_t id, uint32_t style, const UiTabardRequest* request, FramePoint at, FrameSize size) {
        const FrameId f = FrameCreate(root, style, id, UiTabardProc, reinterpret_cast<uintptr_t>(request), nullptr);
        FrameSetRect(f, at, size);
        return f;
    }
    // The registry's material of a frame's key, as the frame builds one
    // (the texture blended by its alpha), from the painter's emblem of the
    // key's colour scheme in place of the placeholder's blank one.
    static void GiveEmblem(FrameId f, uint32_t scheme) {
        const uint32_t id = UiTabardFrameId(f);
        ASSERT_NE(id, 0u);
        ASSERT_EQ(UiTabardGetKey(id).words[0], scheme);
        HandleRecord*  texture = GrTextureCreateFromFile(UiCtlArtName(kEmblemArt + scheme), 0);
        const int32_t  op = 7;
        const uint32_t stage = 0x800;
        HandleRecord*  material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, 0x3E0, 0);
        ASSERT_NE(material, nullptr);
        UiTabardSetMaterial(id, material);
        HandleClose(material);
        HandleClose(texture);
    }
};

TEST_P(TabardShot, CTEST_EachFrameShowsItsKeysMaterialInItsPicture) {
    const GuildTabard red = Design(5), blue = Design(60), plain = Design(120), own = Design(200);
    const UiTabardRequest redRequest{3, red.bytes}, blueRequest{5, blue.bytes}, plainRequest{4, plain.bytes};
    const UiTabardRequest defaultRequest{6, nullptr};
    GuCliPlaceholderSetTabard(0, own);
    const FrameId tall = Tabard(1, 0, &redRequest, {100, 400}, {100, 200});
    const FrameId wide = Tabard(2, 0, &blueRequest, {300, 400}, {200, 200});
    GiveEmblem(tall, 3);
    GiveEmblem(wide, 5);
    const std::vector<FrameId> frames{
        tall,
        wide,
        Tabard(3, UI_TABARD_STYLE_2000, &plainRequest, {600, 400}, {100, 200}),
        Tabard(4, UI_TABARD_STYLE_4000, &defaultRequest, {800, 400}, {100, 200}),
        Tabard(5, UI_TABARD_STYLE_OWN_GUILD | UI_TABARD_STYLE_4000, nullptr, {100, 100}, {100, 200}),
    };
    // The pictures draw once the emblems have loaded.
    ExpectLoadedShot(frames, "tabards");
}

INSTANTIATE_TEST_SUITE_P(Backends, TabardShot, ::testing::Values(DDI_BACKEND_DX8, DDI_BACKEND_DX9), BackendName);

}  // namespace
