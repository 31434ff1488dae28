/*
 * Draws one skill icon as a quad that blends the skill's image with a border cell, and runs the
 * child frames that overlay it. The frame procedure keeps a CSkImage in the frame's user data and
 * passes messages 70 to 87 to OnMessage, which changes that state or creates, feeds and destroys
 * children. Model and material are built lazily: a change drops them and invalidates the paint
 * layer, and the next paint makes them again. Children that compete for attention are settled by
 * Arbitrate, which has to run after one of them appears or goes. EvaluateLive turns skill data,
 * target and equipped weapon into the codes of the state child. Cache, border sheet, stock
 * materials and unit quads are shared by the icons, from the procedure's first use until its last
 * frame is gone.
 */
#include "Ui/Controls/GmCtlSkImage.h"

#include <algorithm>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/ItemCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Ui/Controls/GmCtlSkCapture.h"
#include "Ui/Controls/GmCtlSkImageEffect.h"
#include "Ui/Controls/GmCtlTextureCache.h"
#include "Client/Const/ConstSkill.h"

// Where the icon reads its target: the views' selection and character
// facade, or a test's stand-in.
namespace {
const GmSkTargetSource kTargetViews{AvGetTargetOrCandidate, AvIsAgentValid, AvCharGetRelation, AvCharGetStatusCode,
                                    AvCharGetStateFlags};
// Not null: the setter puts the views back when it is given null, so callers use it unchecked.
const GmSkTargetSource* g_target = &kTargetViews;
uint32_t (*g_agentEquipment)(uint32_t agent) = nullptr;
}  // namespace

void GmCtlSkImageSetEquipmentQuery(uint32_t (*agentEquipment)(uint32_t agent)) { g_agentEquipment = agentEquipment; }

namespace {

// ---------------------------------------------------------------- procedure-wide resources

constexpr uint32_t kQuadCount = 12;
// Sheet cell by quad index. Indices go in pairs, the even one for a plain skill and the odd one
// for a skill with flag 4, so quad 8 shows cell 0 and quad 9 cell 1.
const uint32_t     kQuadCell[kQuadCount] = {4, 5, 6, 7, 8, 9, 2, 3, 0, 1, 10, 11};

// Filled by ProcStart and emptied by ProcEnd. Outside that span the fields are null, which
// ProcStart asserts before it fills them again.
struct Shared {
    CIconTextureCache* cache = nullptr;
    HGrTexture         grey = nullptr;
    HGrTexture         border = nullptr;
    HGrMaterial        normal = nullptr;
    HGrMaterial        dimmed = nullptr;
    Handle             quads[kQuadCount] = {};
};
Shared g_shared;

// May stay null; SetSkill then treats the skill's icon file as unknown.
GmCtlSkImageIconFileProc g_iconFile = nullptr;

// One per icon frame, created and deleted by the frame's create and destroy messages and reachable
// through both the user data and Live().
struct CSkImage {
    FrameId     frame;
    uint32_t    dimmed;
    // A handle this icon owns, either its own material or a duplicate of a shared one, so
    // ReleaseModel closes it the same way in both cases. Null means it has to be built again.
    HGrMaterial material;
    HandleRecord* model;
    // 0 for an empty slot, 1 to 3421 for a known skill, 3422 for whatever id lies beyond those.
    uint32_t    skill;
    // While this is not zero the icon holds one Acquire on the cache for it, which SetSkill or the
    // destroy message gives back.
    uint32_t    iconFile;
    // What the host asked for. Whether the highlight child exists is decided by Arbitrate, so the
    // wish survives while a stronger overlay hides it.
    uint32_t    highlight;
    uint32_t    agent;
    float       modelW, modelH;  // the size the model was built for
};

// The icons that exist now, so that GmCtlSkImageGetInfo can tell an icon's frame from another
// frame without reading foreign user data.
std::vector<CSkImage*>& Live() {
    static std::vector<CSkImage*> v;
    return v;
}

// The border quad's vertices: position, the icon pair (cropping 1/16 off
// each side) and the border cell pair.
struct QuadVertex {
    float x, y, z, u0, v0, u1, v1;
};
// The vertices go to the geoset as raw memory, seven floats of 4 bytes; padding or a new member
// would shift what the format word describes.
static_assert(sizeof(QuadVertex) == 28);
constexpr Fvf            kQuadFvf = 0x301;
// Two triangles sharing the edge between vertices 1 and 2. Both quad builders list their vertices
// in the order this expects: two at the first y, then two at the second.
constexpr uint16_t       kQuadIndices[6] = {0, 2, 1, 1, 2, 3};

// Quad `quad` spanning {0, 0, w, h}; the shared quads are the unit ones.
Handle MakeBorderQuad(uint32_t quad, float w = 1.0f, float h = 1.0f) {
    float r[4];
    GmCtlSkImageCellRect(256, 256, 56, 56, kQuadCell[quad], r);
    // Texture v runs against y: the vertices at y 0 take the larger v and those at y h the smaller
    // one, which keeps the image upright where y points up.
    const QuadVertex v[4] = {{0, 0, 0, 0.0625f, 0.9375f, r[0], r[3]},
                             {w, 0, 0, 0.9375f, 0.9375f, r[2], r[3]},
                             {0, h, 0, 0.0625f, 0.0625f, r[0], r[1]},
                             {w, h, 0, 0.9375f, 0.0625f, r[2], r[1]}};
    return GrGeosetCreate(4, kQuadFvf, v, 6, kQuadIndices, 0);
}

// Reads the shared border and grey textures, so these must exist before the first call. The caller
// owns the result.
HGrMaterial MaterialOver(HGrTexture icon, bool dimmed) {
    uint32_t       size = 0;
    const uint8_t* bytes = GmCtlSkImageMaterialFile(dimmed, &size);
    // The order is the material's texture order. Grey comes last so that the normal material can
    // leave it out by passing a count of 2.
    const HGrTexture textures[3] = {icon, g_shared.border, g_shared.grey};
    // The flags of every UI material: no depth test or writes, no culling, no
    // fog, no multisampling.
    return GrMaterialCreateFromData(size, bytes, dimmed ? 3 : 2, textures, 0, nullptr, 0x3E0);
}

HGrTexture FileTexture(uint32_t fileId, uint32_t flags) {
    char16_t name[4];
    FileNameFromId(fileId, name);
    return GrTextureCreateFromFile(name, flags);
}

// The order matters: the cache gets its conversion before the first Acquire, and the border and
// grey textures exist before MaterialOver reads them.
void ProcStart() {
    Shared& s = g_shared;
    ASSERT(s.cache == nullptr && s.grey == nullptr && s.border == nullptr && s.normal == nullptr &&
           s.dimmed == nullptr);
    s.cache = GmCtlTextureCacheAddUser();
    s.grey = GrTexCreateSolid(0xC0404040u);
    s.border = FileTexture(GM_SK_FILE_BORDER_SHEET, 16);
    // A cache made before the device (by another user) learns its
    // conversion here; without a device icons keep their files' format.
    if (GrDeviceIsCreated() && IconTextureCacheNeedsConversion(GrDeviceGetActiveProp(nullptr, ICON_TEXTURE_CAPS_PROP)))
        s.cache->SetConversion(&ICON_TEXTURE_CONVERSION);
    HGrTexture empty = nullptr;
    s.cache->Acquire(GM_SK_FILE_EMPTY_ICON, &empty);
    s.dimmed = MaterialOver(empty, true);
    s.normal = MaterialOver(empty, false);
    // Closes just the local handle. The cache entry stays acquired until ProcEnd releases it.
    HandleClose(empty);
    // The test decrements before the body runs, so i goes from 11 down to 0 and the unsigned
    // counter does not wrap inside the loop.
    for (uint32_t i = kQuadCount; i-- > 0;) {
        ASSERT(s.quads[i] == nullptr);
        s.quads[i] = MakeBorderQuad(i);
    }
}

// Undoes ProcStart. Leaving the cache comes last because the empty icon must first be released
// through it.
void ProcEnd() {
    Shared& s = g_shared;
    ASSERT(s.cache != nullptr && s.grey && s.normal && s.dimmed && s.border);
    HandleClose(s.grey);
    s.cache->Release(GM_SK_FILE_EMPTY_ICON);
    HandleClose(s.normal);
    HandleClose(s.dimmed);
    HandleClose(s.border);
    for (Handle& q : s.quads) {
        ASSERT(q != nullptr);
        HandleClose(q);
        q = nullptr;
    }
    // Back to nulls, so that the asserts of a later ProcStart hold when icons are created again.
    s = Shared{};
    GmCtlTextureCacheRemoveUser();
}

// ---------------------------------------------------------------- helpers

CSkImage* Of(const FrameMsgRecord* rec) { return reinterpret_cast<CSkImage*>(*rec->userData); }

bool Typed(const CSkImage* c) { return FrameTestStyle(c->frame, GM_SK_IMAGE_STYLE_TYPED) != 0; }

// Harmless when nothing is built. While the icon lives, the caller also invalidates layer 0x20,
// since it is the next paint that builds the model again.
void ReleaseModel(CSkImage* c) {
    if (c->model) HandleClose(c->model);
    if (c->material) HandleClose(c->material);
    c->model = nullptr;
    c->material = nullptr;
}

FrameId Child(const CSkImage* c, uint32_t id) { return FrameGetChild(c->frame, id); }

// Each child id is given a layer of its own, 0 for loading up to 14 for capture, so the stacking
// does not depend on the order in which children are created. A new overlay needs a free layer
// too.
FrameId CreateChild(CSkImage* c, uint32_t id, FrameProc proc, int32_t layer, uint32_t style = 128,
                    uintptr_t value = 0) {
    const FrameId f = FrameCreate(c->frame, style, id, proc, value, nullptr);
    FrameSetMouseMask(f, 0, 0xFFFFFFFFu);
    FrameSetLayer(f, layer);
    return f;
}

// Creates or destroys a child; true when it appeared or went.
bool SetChild(CSkImage* c, uint32_t id, FrameProc proc, int32_t layer, bool on) {
    const FrameId f = Child(c, id);
    // Asking for the present state changes nothing and returns false, which lets callers skip
    // Arbitrate.
    if (on && !f) {
        CreateChild(c, id, proc, layer);
        return true;
    }
    if (!on && f) {
        FrameDestroy(f);
        return true;
    }
    return false;
}

// Decides which competing children are enabled. f gathers what is showing: 2 overlay 4, 8
// recharge, 4 loop, 1 charge, 0x10 a blocking state. Overlay 4 beats recharge and recharge beats
// loop; the losers are disabled, not destroyed, so they come back when the winner goes and this
// runs again.
void Arbitrate(CSkImage* c) {
    uint32_t f = 0;
    if (const FrameId o4 = Child(c, GM_SK_CHILD_OVERLAY4)) {
        FrameEnable(o4, true);
        f = 2;
    }
    if (const FrameId sweep = Child(c, GM_SK_CHILD_RECHARGE)) {
        if (f) FrameEnable(sweep, false);
        else {
            FrameEnable(sweep, true);
            f = 8;
        }
    }
    if (const FrameId loop = Child(c, GM_SK_CHILD_LOOP)) {
        if (f) FrameEnable(loop, false);
        else {
            FrameEnable(loop, true);
            f = 4;
        }
    }
    if (const FrameId charge = Child(c, GM_SK_CHILD_CHARGE)) {
        // Bit 8 is masked out because charge may show together with the recharge sweep. With both
        // present f is 8, the test gives 0, charge is enabled and f becomes 9; with overlay 4
        // present f is 2 and charge is disabled.
        if (f & ~8u) FrameEnable(charge, false);
        else {
            FrameEnable(charge, true);
            f |= 1;
        }
    }
    // The state child is not switched here. It is only asked whether it blocks, which is enough to
    // keep the highlight away.
    if (const FrameId state = Child(c, GM_SK_CHILD_STATE)) {
        uint32_t blocked = 0;
        FrameSendMessage(state, GM_SK_STATE_MSG_BLOCKED, reinterpret_cast<uintptr_t>(&blocked), 0);
        if (blocked) f |= 0x10;
    }
    // The highlight needs f to be 0. Nothing above reads this child, so its coming or going needs
    // no second pass.
    SetChild(c, GM_SK_CHILD_HIGHLIGHT, GmSkImgOverlay11Proc, 7, c->highlight && f == 0);
}

// ---------------------------------------------------------------- live state

bool Known(uint32_t skill) { return skill && skill <= GM_SK_IMAGE_SKILL_MAX; }

// The kind field decides first and the type is a fallback: kind 3 gives code 0 whatever the type,
// while another kind with type 6 gives 3.
uint32_t KindCode(uint32_t skill) {
    if (!Known(skill)) return GM_SK_KIND_NONE;
    switch (ConstSkillGet(skill)->kind) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 0;
    default: break;
    }
    switch (ConstSkillGet(skill)->type) {
    case 4: return 4;
    case 6: return 3;
    case 25: return 5;
    default: return GM_SK_KIND_NONE;
    }
}

// The condition code of a skill's condition bits (the first of 2, 4, 1, 8, 16).
uint32_t ConditionCode(uint32_t bits) {
    // Pairs of bit and code in order of precedence, which is not numeric order. Bits 5 (4 and 1)
    // give code 2, because 4 is tried before 1.
    static const uint32_t order[5][2] = {{2, 1}, {4, 2}, {1, 0}, {8, 3}, {16, 4}};
    for (const auto& o : order)
        if (bits & o[0]) return o[1];
    return GM_SK_CONDITION_NONE;
}

// A requirement's marker code, and whether it fails at the moment. The code is filled in even when
// the requirement is met; EvaluateLive decides whether to show it.
struct Requirement {
    uint32_t code;
    bool     unmet;
};

// Judged only for the agent the player controls, since the target it is compared with is the
// player's own. Other agents report no condition.
Requirement Condition(const CSkImage* c) {
    if (!Known(c->skill) || !c->agent || c->agent != CharCliGetControlledAgent()) return {GM_SK_CONDITION_NONE, false};
    const uint32_t bits = ConstSkillGet(c->skill)->conditions & 0x1F;
    if (!bits) return {GM_SK_CONDITION_NONE, false};
    bool           unmet = false;
    const uint32_t code = GmCtlSkImageConditionCode(bits, g_target->target(), &unmet);
    return {code, unmet};
}

Requirement Weapon(const CSkImage* c) {
    if (!c->agent || !Known(c->skill)) return {GM_SK_WEAPON_NONE, false};
    const uint32_t bits = ConstSkillGet(c->skill)->weapons;
    if (!bits) return {GM_SK_WEAPON_NONE, false};
    const uint32_t code = GmCtlSkImageWeaponCode(bits);
    // While observing, the weapon counts as met, so equipment is not looked up.
    if (code == GM_SK_WEAPON_NONE || MsCliIsObserving()) return {code, false};
    // The weapon slot of the agent's equipment; an agent the item client
    // holds nothing for has an empty slot.
    uint32_t bit = 0;
    // bit stays 0 when there is no inventory, no equipped item, no item info or an item type
    // without a bit. The test at the end then reports the requirement as unmet.
    if (ItemCliFindInventory(c->agent)) {
        uint32_t       state = 0;
        const uint32_t item = ItemCliAgentGetEquipped(c->agent, 0, &state);
        if (state && item) {
            const ItemClient::ItemInfo* info = ItemCliItemGetInfo(item);
            if (info) bit = GmCtlSkImageWeaponBit(info->type);
        }
    }
    return {code, (bits & bit) == 0};
}

// Recomputes the state child from scratch, so it can be called after whatever change may matter.
// An icon without the live style shows its kind and condition as plain facts and is not blocked; a
// live one shows a condition or weapon only while it is unmet.
void EvaluateLive(CSkImage* c) {
    GmSkStateCodes codes{KindCode(c->skill), GM_SK_CONDITION_NONE, GM_SK_WEAPON_NONE, 0};
    const Requirement cond = Condition(c);
    codes.condition = cond.code;
    if (FrameTestStyle(c->frame, GM_SK_IMAGE_STYLE_LIVE)) {
        const Requirement weapon = Weapon(c);
        codes.weapon = weapon.code;
        if (!cond.unmet) codes.condition = GM_SK_CONDITION_NONE;
        if (!weapon.unmet) codes.weapon = GM_SK_WEAPON_NONE;
        codes.blocked = (cond.unmet || weapon.unmet) ? 1 : 0;
    }
    const FrameId state = Child(c, GM_SK_CHILD_STATE);
    // blocked needs no test of its own: an unmet requirement carries a code other than none, so a
    // blocking state does not get past here.
    if (codes.kind == GM_SK_KIND_NONE && codes.condition == GM_SK_CONDITION_NONE && codes.weapon == GM_SK_WEAPON_NONE) {
        if (state) {
            // The state child may have been what held the highlight back, so the overlays are
            // settled again.
            FrameDestroy(state);
            Arbitrate(c);
        }
        return;
    }
    const FrameId child = state ? state : CreateChild(c, GM_SK_CHILD_STATE, GmSkImgStateProc, 1);
    uint32_t      changed = 0;
    // The child reports through changed whether the codes altered its display, which saves an
    // Arbitrate on notifications that change nothing.
    FrameSendMessage(child, GM_SK_STATE_MSG_SET, reinterpret_cast<uintptr_t>(&codes), reinterpret_cast<uintptr_t>(&changed));
    if (changed) Arbitrate(c);
}

// ---------------------------------------------------------------- icon and content

void BuildMaterial(CSkImage* c) {
    // An existing material is kept, so a change of skill or dimming must go through ReleaseModel
    // to take effect.
    if (c->material) return;
    if (c->skill && c->iconFile) {
        HGrTexture icon = nullptr;
        // Relies on the Acquire that SetSkill made for this file.
        g_shared.cache->GetTexture(c->iconFile, &icon);
        c->material = MaterialOver(icon, c->dimmed != 0);
        HandleClose(icon);
    } else {
        // No skill, or one whose icon file is unknown: the empty-slot icon.
        c->material = HandleDuplicate(c->dimmed ? g_shared.dimmed : g_shared.normal);
    }
}

// The frame system places a content model by its transform slot 0 (the
// frame's origin), so the icon's own model carries its size in its quad:
// the border quad of the skill over {0, 0, width, height}, rebuilt when the
// size changes. The shared unit quads serve the models handed to hosts.
void BuildModel(CSkImage* c, float w, float h) {
    BuildMaterial(c);
    // A new size drops only the model; the material does not depend on the size and is used again.
    if (c->model && (c->modelW != w || c->modelH != h)) {
        HandleClose(c->model);
        c->model = nullptr;
    }
    if (c->model) return;
    Handle quad = MakeBorderQuad(GmCtlSkImageQuadIndex(c->skill, Typed(c)), w, h);
    c->model = GrModelCreate(1, &quad, &c->material, nullptr, nullptr);
    HandleClose(quad);
    GrModelSetLayer(c->model, 6);
    c->modelW = w;
    c->modelH = h;
}

void Paint(CSkImage* c, const FrameContentRecord* content) {
    // 0x20 is bit 5, the layer the model is added to below and the one that SetSkill and the
    // dimmed message invalidate.
    if (!(content->layers & 0x20)) return;
    BuildModel(c, content->width, content->height);
    FrameAddModels(c->frame, 1, &c->model, 5);
    const bool unknown = c->skill && !c->iconFile;
    // Covers the icon while its file has no stream yet, or for good when the skill has no known
    // file. The child is created once and goes when the skill changes.
    if ((unknown || (c->iconFile && !FileHasStream(nullptr, c->iconFile, 0))) && !Child(c, GM_SK_CHILD_LOADING))
        CreateChild(c, GM_SK_CHILD_LOADING, GmSkImgLoadingProc, 0, 128, unknown ? GM_SK_FILE_UNKNOWN : c->iconFile);
}

void SetSkill(CSkImage* c, uint32_t skill) {
    if (skill > GM_SK_IMAGE_SKILL_MAX) {
        // Skill ids come from the server: one this client does not know
        // shows as an unknown icon rather than ending the process.
        LogMsg(LOG_LEVEL_ERROR, u"Skill icon: skill %u is unknown (the last known is %u); it shows as unknown.", skill,
               GM_SK_IMAGE_SKILL_MAX);
        // Ids beyond the last known skill collapse into one value: 5000 becomes 3422, and a
        // following 6000 counts as no change.
        skill = GM_SK_IMAGE_SKILL_MAX + 1;
    }
    if (skill == c->skill) return;
    c->skill = skill;
    ReleaseModel(c);
    FrameInvalidateLayers(c->frame, 0x20);
    if (const FrameId loading = Child(c, GM_SK_CHILD_LOADING)) FrameDestroy(loading);
    // Gives back the old file before the new one is looked up; iconFile stays 0 if the new skill
    // is empty or unknown.
    if (c->iconFile) {
        g_shared.cache->Release(c->iconFile);
        c->iconFile = 0;
    }
    if (skill && skill <= GM_SK_IMAGE_SKILL_MAX) {
        c->iconFile = g_iconFile ? g_iconFile(skill) : 0;
        if (c->iconFile) g_shared.cache->Acquire(c->iconFile, nullptr);
        else LogMsg(LOG_LEVEL_ERROR, u"Skill icon: skill %u has no icon file; it shows as unknown.", skill);
    }
    // A running activation bar got its colour when it was created, so it has to be told the new
    // skill's colour.
    if (const FrameId bar = Child(c, GM_SK_CHILD_ACTIVATION)) {
        const uint32_t colour = GmCtlSkImageActivationColour(c->skill, Typed(c));
        FrameSendMessage(bar, GM_SK_PROGRESS_MSG_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
    }
    // Comes last because it reads the new skill from c.
    EvaluateLive(c);
}

// w is a number, a flag or a pointer depending on the message. Where the host passes a pointer to
// times or charge, null takes the overlay away.
uint32_t OnMessage(CSkImage* c, uint32_t msg, uintptr_t w) {
    switch (msg) {
    case GM_SK_IMAGE_MSG_CAPTURE:
        // A capture during a running one starts it again (one child per id).
        if (const FrameId running = Child(c, GM_SK_CHILD_CAPTURE)) FrameDestroy(running);
        CreateChild(c, GM_SK_CHILD_CAPTURE, GmCtlSkCaptureProc, 14);
        return 0;
    case GM_SK_IMAGE_MSG_GET_MODEL: {
        auto* out = reinterpret_cast<GmSkImageModelOut*>(w);
        ASSERT(out != nullptr);
        BuildMaterial(c);
        // The unit quad is borrowed from the shared set and therefore not closed here. A new model
        // is made for each request and not kept in c, so the icon's own sized model is unaffected.
        Handle quad = g_shared.quads[GmCtlSkImageQuadIndex(c->skill, Typed(c))];
        out->model = GrModelCreate(1, &quad, &c->material, nullptr, nullptr);
        GrModelSetLayer(out->model, 6);
        out->x0 = 0, out->y0 = 0, out->x1 = 1, out->y1 = 1;
        return 0;
    }
    case GM_SK_IMAGE_MSG_SET_AGENT:
        if (uint32_t(w) != c->agent) {
            c->agent = uint32_t(w);
            EvaluateLive(c);
        }
        return 0;
    case GM_SK_IMAGE_MSG_CHARGE: {
        const auto* charge = reinterpret_cast<const GmSkImageCharge*>(w);
        FrameId     child = Child(c, GM_SK_CHILD_CHARGE);
        // Being below required also means required is at least 1, so the division is defined: 3 of
        // 4 shows 0.75, while 4 of 4 or 0 of 0 removes the fill.
        if (charge && charge->current < charge->required) {
            if (!child) {
                child = CreateChild(c, GM_SK_CHILD_CHARGE, GmSkImgChargeProc, 3);
                Arbitrate(c);
            }
            const float fraction = float(charge->current) / float(charge->required);
            FrameSendMessage(child, GM_SK_CHARGE_MSG_FRACTION, reinterpret_cast<uintptr_t>(&fraction), 0);
        } else if (child) {
            FrameDestroy(child);
            Arbitrate(c);
        }
        return 0;
    }
    case GM_SK_IMAGE_MSG_COUNTDOWN: {
        ASSERT(w != 0);  // clearing the countdown is not supported
        // The countdown runs inside the charge child; without one the message has no effect and
        // returns 0.
        const FrameId child = Child(c, GM_SK_CHILD_CHARGE);
        return child ? FrameSendMessage(child, GM_SK_CHARGE_MSG_COUNTDOWN, w, 0) : 0;
    }
    case GM_SK_IMAGE_MSG_OVERLAY0: SetChild(c, GM_SK_CHILD_OVERLAY0, GmSkImgOverlay0Proc, 8, w != 0); return 0;
    case GM_SK_IMAGE_MSG_DIMMED:
        // Compares truth values, so a repeated request with another non-zero number does not
        // rebuild the material.
        if ((w != 0) != (c->dimmed != 0)) {
            c->dimmed = w != 0;
            ReleaseModel(c);
            FrameInvalidateLayers(c->frame, 0x20);
        }
        return 0;
    case GM_SK_IMAGE_MSG_ACTIVATION: {
        const auto* t = reinterpret_cast<const GmSkImageTimes*>(w);
        FrameId     child = Child(c, GM_SK_CHILD_ACTIVATION);
        if (t && t->remaining > 0) {
            if (!child) {
                // The colour is sent once, on creation; SetSkill keeps it current afterwards.
                // Arbitrate does not look at this child, so it is not called here.
                child = CreateChild(c, GM_SK_CHILD_ACTIVATION, GmSkImgProgressProc, 2);
                const uint32_t colour = GmCtlSkImageActivationColour(c->skill, Typed(c));
                FrameSendMessage(child, GM_SK_PROGRESS_MSG_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
            }
            FrameSendMessage(child, GM_SK_PROGRESS_MSG_TIMES, w, 0);
        } else if (child) {
            FrameDestroy(child);
        }
        return 0;
    }
    case GM_SK_IMAGE_MSG_OVERLAY4:
        if (SetChild(c, GM_SK_CHILD_OVERLAY4, GmSkImgOverlay4Proc, 11, w != 0)) Arbitrate(c);
        return 0;
    case GM_SK_IMAGE_MSG_OVERLAY5: SetChild(c, GM_SK_CHILD_OVERLAY5, GmSkImgOverlay5Proc, 12, w != 0); return 0;
    case GM_SK_IMAGE_MSG_KEY: {
        uint32_t      key = uint32_t(w);
        const FrameId child = Child(c, GM_SK_CHILD_KEY);
        // 117 is the no-key code, and a larger one is turned into it, which also removes a label
        // already shown.
        if (key > GM_SK_KEY_NONE) {
            // Key codes come from the preferences file, which a user may edit.
            LogMsg(LOG_LEVEL_ERROR, u"Skill icon: key code %u is out of range; no key label is shown.", key);
            key = GM_SK_KEY_NONE;
        }
        if (key == GM_SK_KEY_NONE) {
            if (child) FrameDestroy(child);
            return 0;
        }
        const FrameId label = child ? child : CreateChild(c, GM_SK_CHILD_KEY, GmSkImgKeyProc, 10, 256);
        FrameSendMessage(label, GM_SK_KEY_MSG_CODE, key, 0);
        return 0;
    }
    case GM_SK_IMAGE_MSG_OVERLAY8: SetChild(c, GM_SK_CHILD_OVERLAY8, GmSkImgOverlay8Proc, 13, w != 0); return 0;
    case GM_SK_IMAGE_MSG_LOOP:
        if (SetChild(c, GM_SK_CHILD_LOOP, GmSkImgLoopProc, 6, w != 0)) Arbitrate(c);
        return 0;
    case GM_SK_IMAGE_MSG_OVERLAY10: SetChild(c, GM_SK_CHILD_OVERLAY10, GmSkImgOverlay10Proc, 9, w != 0); return 0;
    case GM_SK_IMAGE_MSG_RECHARGE: {
        const auto* t = reinterpret_cast<const GmSkImageTimes*>(w);
        FrameId     child = Child(c, GM_SK_CHILD_RECHARGE);
        // A remaining time of 0 or less counts as finished. The sweep can also end through its own
        // notification, handled in GmCtlSkImageProc.
        if (t && t->remaining > 0) {
            if (!child) {
                child = CreateChild(c, GM_SK_CHILD_RECHARGE, GmSkImgClockProc, 4);
                Arbitrate(c);
            }
            FrameSendMessage(child, GM_SK_CLOCK_MSG_TIMES, w, 0);
        } else if (child) {
            FrameDestroy(child);
            Arbitrate(c);
        }
        return 0;
    }
    case GM_SK_IMAGE_MSG_OVERLAY14: SetChild(c, GM_SK_CHILD_OVERLAY14, GmSkImgOverlay14Proc, 5, w != 0); return 0;
    case GM_SK_IMAGE_MSG_HIGHLIGHT:
        if ((w != 0) != (c->highlight != 0)) {
            c->highlight = w != 0;
            Arbitrate(c);
        }
        return 0;
    case GM_SK_IMAGE_MSG_SET_SKILL: SetSkill(c, uint32_t(w)); return 0;
    default: return 0;
    }
}

void OnNotify(CSkImage* c, uint32_t msg, uintptr_t w) {
    // Only live icons subscribe.
    ASSERT(FrameTestStyle(c->frame, GM_SK_IMAGE_STYLE_LIVE));
    switch (msg) {
    case GM_SK_NOTIFY_AGENT: {
        const uint32_t agent = w ? *reinterpret_cast<const uint32_t*>(w) : 0;
        // News about an agent matters only if it is the one the condition is judged against.
        if (agent && agent == g_target->target()) EvaluateLive(c);
        return;
    }
    case GM_SK_NOTIFY_TARGET:
    case GM_SK_NOTIFY_SELECTION: EvaluateLive(c); return;
    case GM_SK_NOTIFY_EQUIP_A:
    case GM_SK_NOTIFY_EQUIP_B: {
        const auto* n = reinterpret_cast<const GmSkEquipNotify*>(w);
        // The query answers 0 for agents without an inventory of their own, so 0 is rejected
        // first; otherwise it would match a payload of 0. Mode 0 is the slot that Weapon() reads,
        // so changes in other slots are ignored.
        if (c->agent && n && g_agentEquipment && n->equipment != 0 && n->equipment == g_agentEquipment(c->agent) &&
            n->mode == 0)
            EvaluateLive(c);
        return;
    }
    default: return;
    }
}

const uint32_t kNotifications[5] = {GM_SK_NOTIFY_AGENT, GM_SK_NOTIFY_TARGET, GM_SK_NOTIFY_SELECTION,
                                    GM_SK_NOTIFY_EQUIP_A, GM_SK_NOTIFY_EQUIP_B};

}  // namespace

// Icons that already have a skill keep the file they found, so this should be installed before
// skills are set.
void GmCtlSkImageSetIconFileProc(GmCtlSkImageIconFileProc proc) { g_iconFile = proc; }

// The first-use and last-frame messages concern the whole procedure and are handled before the
// user data is read. Create and destroy come next, and from there on the state must exist.
uint32_t GmCtlSkImageProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t) {
    if (rec->msg == FRAME_MSG_PROC_FIRST_USE) {
        ProcStart();
        return 0;
    }
    if (rec->msg == FRAME_MSG_LAST_FRAME_GONE) {
        ProcEnd();
        return 0;
    }
    if (!rec->frame) return 0;
    CSkImage* c = Of(rec);
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        ASSERT(c == nullptr);
        // Zero everywhere means no skill, no agent, not dimmed and nothing built, so the
        // EvaluateLive below finds nothing to show.
        c = new CSkImage{rec->frame, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0};
        *rec->userData = reinterpret_cast<uintptr_t>(c);
        Live().push_back(c);
        EvaluateLive(c);
        if (FrameTestStyle(rec->frame, GM_SK_IMAGE_STYLE_LIVE))
            for (uint32_t n : kNotifications) FrameRegisterBroadcast(rec->frame, n);
        return 0;
    case FRAME_MSG_DESTROY:
        ASSERT(c != nullptr);
        ReleaseModel(c);
        // Without this the cache would keep the file acquired after the icon is gone.
        if (c->iconFile) g_shared.cache->Release(c->iconFile);
        Live().erase(std::remove(Live().begin(), Live().end(), c), Live().end());
        delete c;
        *rec->userData = 0;
        return 0;
    default: break;
    }
    ASSERT(c != nullptr);
    switch (rec->msg) {
    case FRAME_MSG_PAINT: Paint(c, reinterpret_cast<const FrameContentRecord*>(w)); return 0;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // The recharge child reports code 6 and its parent removes it. Settling the overlays then
        // lets a disabled loop or a held-back highlight show.
        if (n && n->childId == GM_SK_CHILD_RECHARGE && n->code == 6) {
            FrameDestroy(n->frame);
            Arbitrate(c);
        }
        return 0;
    }
    case FRAME_MSG_CLIENT_RECT: {
        const auto* size = reinterpret_cast<const FrameClientInfo*>(w);
        // The key label is the one child placed here, over the icon's full client area.
        if (const FrameId key = Child(c, GM_SK_CHILD_KEY)) {
            FrameRect q{0, 0, size->width, size->height};
            FramePlace(key, 9, &q, nullptr);
        }
        return 0;
    }
    default: break;
    }
    if (rec->msg >= FRAME_MSG_UI_NOTIFY) {
        OnNotify(c, rec->msg, w);
        return 0;
    }
    if (rec->msg >= GM_SK_IMAGE_MSG_CAPTURE && rec->msg <= GM_SK_IMAGE_MSG_SET_SKILL) return OnMessage(c, rec->msg, w);
    return 0;
}

// ---------------------------------------------------------------- rules

uint32_t GmCtlSkImageQuadIndex(uint32_t skill, bool typed) {
    if (!Known(skill)) return 8;
    const SkillDef* def = ConstSkillGet(skill);
    // The bases below are even, so adding 1 stays within the pair. A typed skill of type 6 with
    // byte40 at 10 and the flag set gets quad 11; type 4 without the flag gets quad 4, which shows
    // cell 8.
    const uint32_t       marked = (def->flags & 4) ? 1 : 0;
    if (!typed) return 8 + marked;
    switch (def->type) {
    case 4: return 4 + marked;
    case 6: return (def->byte40 == 10 ? 10 : 2) + marked;
    case 8: return 0 + marked;
    default: return 6 + marked;
    }
}

uint32_t GmCtlSkImageQuadCell(uint32_t quad) {
    ASSERT(quad < kQuadCount);
    return kQuadCell[quad];
}

void GmCtlSkImageCellRect(uint32_t sheetW, uint32_t sheetH, uint32_t cellW, uint32_t cellH, uint32_t n,
                          float out[4]) {
    // Whole cells only: a 256 sheet with cells of 56 has 4 columns and 4 rows, and the last 32
    // texels each way are unused.
    const uint32_t cols = sheetW / cellW, rows = sheetH / cellH;
    ASSERT(n < cols * rows);
    const float x = float(cellW * (n % cols)), y = float(cellH * (n / cols));
    // Pulled in by half a texel on each side so that filtering does not pick up the neighbouring
    // cell. Cell 5 of that sheet starts at x 56 and spans u from 56.5/256 to 111.5/256.
    out[0] = (x + 0.5f) / float(sheetW);
    out[1] = (y + 0.5f) / float(sheetH);
    out[2] = (x + float(cellW) - 0.5f) / float(sheetW);
    out[3] = (y + float(cellH) - 0.5f) / float(sheetH);
}

uint32_t GmCtlSkImageActivationColour(uint32_t skill, bool typed) {
    uint32_t rgb;
    if (!Known(skill)) rgb = 0xFFFFFF;
    else if (!typed) rgb = 0xC3C1BB;
    else {
        const SkillDef* def = ConstSkillGet(skill);
        // Splits the types the way GmCtlSkImageQuadIndex does, so bar and border agree; a new type
        // belongs in both.
        switch (def->type) {
        case 4: rgb = 0xE93DB5; break;
        case 6: rgb = def->byte40 == 10 ? 0xBE9F49 : 0xA8D438; break;
        case 8: rgb = 0xDFB13E; break;
        default: rgb = 0x4E9C49; break;
        }
    }
    // The table holds colour without alpha; this makes it opaque, so typed type 8 gives
    // 0xFFDFB13E.
    return 0xFF000000u | rgb;
}

void GmCtlSkImageSetTargetSource(const GmSkTargetSource* source) { g_target = source ? source : &kTargetViews; }

uint32_t GmCtlSkImageConditionCode(uint32_t bits, uint32_t target, bool* unmet) {
    bits &= 0x1F;
    // An invalid target, or one whose relation is neither 2 nor 3, satisfies nothing, so whatever
    // the skill asks for is unmet.
    uint32_t satisfied = 0;
    if (g_target->valid(target)) {
        const uint32_t relation = g_target->relation(target);
        if (relation == 2 || relation == 3) {
            // Every requested bit must hold. Bits 0x0A need status 1 and state flag 0x80: with
            // both, nothing is left over; without the flag, 8 remains and the requirement is
            // unmet. The returned code is 1 either way.
            const uint32_t status = g_target->status(target), flags = g_target->stateFlags(target);
            if ((bits & 1) && status == 3) satisfied |= 1;
            if ((bits & 2) && status == 1) satisfied |= 2;
            if ((bits & 4) && status == 2) satisfied |= 4;
            if ((bits & 8) && (flags & 0x80)) satisfied |= 8;
            if ((bits & 16) && (flags & 0x800)) satisfied |= 16;
        }
    }
    *unmet = (bits & ~satisfied) != 0;
    return ConditionCode(bits);
}

uint32_t GmCtlSkImageWeaponCode(uint32_t bits) {
    // The two groups are tested before the single bits they contain; the other way round 0xB9
    // would stop at bit 0x01 and give 0 instead of 4. Extra bits do not prevent a match.
    if ((bits & 0xB9) == 0xB9) return 4;
    if ((bits & 0x46) == 0x46) return 5;
    if (bits & 0x01) return 0;
    if (bits & 0x02) return 1;
    if (bits & 0x08) return 2;
    if (bits & 0x10) return 3;
    if (bits & 0x20) return 6;
    if (bits & 0x40) return 7;
    if (bits & 0x80) return 8;
    return GM_SK_WEAPON_NONE;
}

uint32_t GmCtlSkImageWeaponBit(uint32_t itemType) {
    // Types 22 and 26 share a bit. A type not listed gives 0, which satisfies no weapon
    // requirement.
    switch (itemType) {
    case 2: return 0x01;
    case 5: return 0x02;
    case 15: return 0x10;
    case 22: case 26: return 0x04;
    case 27: return 0x80;
    case 32: return 0x08;
    case 35: return 0x20;
    case 36: return 0x40;
    default: return 0;
    }
}

HandleRecord* GmCtlSkImageBuildQuad(const float p[4], HandleRecord* material, FramePoint o, FramePoint d) {
    ASSERT(material != nullptr);
    struct V {
        float x, y, z, u, v;
    };
    // The bottom edge p[1] takes the far end of the texture rectangle and p[3] its origin, the
    // same flip as in the border quad.
    const V        v[4] = {{p[0], p[1], 0, o.x, o.y + d.y},
                           {p[2], p[1], 0, o.x + d.x, o.y + d.y},
                           {p[0], p[3], 0, o.x, o.y},
                           {p[2], p[3], 0, o.x + d.x, o.y}};
    Handle         geoset = GrGeosetCreate(4, 0x101, v, 6, kQuadIndices, 0);
    HGrModel       model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    // Closes the local geoset handle; the model is handed out and the material handle remains the
    // caller's.
    HandleClose(geoset);
    GrModelSetLayer(model, 6);
    return model;
}

void GmCtlSkImageGetIndexPairs(uint32_t kind, const uint32_t (**table)[2], uint32_t* count) {
    // The tables are static, so the pointer handed out stays valid. Kinds other than 16, 17 and 18
    // get null and a count of 0.
    static const uint32_t k16[3][2] = {{2, 2}, {0, 0}, {1, 1}};
    static const uint32_t k17[8][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 7}, {4, 3}, {5, 4}, {6, 5}, {7, 6}};
    switch (kind) {
    case 16: case 18: *table = k16; *count = 3; return;
    case 17: *table = k17; *count = 8; return;
    default: *table = nullptr; *count = 0; return;
    }
}

// Looks the frame up among the live icons. On false, out is left untouched. The handles are lent,
// not duplicated, and are null while nothing is built.
bool GmCtlSkImageGetInfo(FrameId frame, GmSkImageInfo* out) {
    for (const CSkImage* c : Live())
        if (c->frame == frame) {
            *out = GmSkImageInfo{c->skill, c->iconFile, c->agent, c->dimmed, c->highlight, c->model, c->material};
            return true;
        }
    return false;
}
