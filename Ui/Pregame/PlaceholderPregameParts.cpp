#include "Ui/Pregame/PlaceholderPregameParts.h"

#include <cstring>

#include "Ui/Pregame/UiPregame.h"

namespace {

void Wipe(std::u16string& s) {
    if (!s.empty()) explicit_bzero(s.data(), s.size() * sizeof(char16_t));
    s.clear();
}

uint32_t Plain(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) { return FrameCallNext(rec, wparam, lparam); }

}  // namespace

uint32_t ActFrLoginProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // Messages of the procedure itself (first use, last frame gone) name no frame.
    auto* boxes = rec->frame ? reinterpret_cast<ActFrLoginBoxes*>(FrameGetUserData(rec->frame)) : nullptr;
    switch (rec->msg) {
        case FRAME_MSG_CREATE:
            boxes = new ActFrLoginBoxes;
            if (const auto* email = reinterpret_cast<const char16_t*>(wparam)) boxes->email = email;
            FrameSetUserData(rec->frame, reinterpret_cast<uintptr_t>(boxes));
            break;
        case FRAME_MSG_DESTROY:
            if (boxes) Wipe(boxes->password);
            delete boxes;
            FrameSetUserData(rec->frame, 0);
            break;
        case ACT_FR_LOGIN_MSG_AUTO_LOGIN:
            if (const auto* login = reinterpret_cast<const UiPregameAutoLogin*>(wparam); login && boxes) {
                boxes->email = login->email ? login->email : u"";
                Wipe(boxes->password);
                boxes->password = login->password ? login->password : u"";
                ++boxes->autoLogins;
            }
            return 0;
        default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

ActFrLoginBoxes ActFrLoginGetBoxes(FrameId login) {
    const auto* boxes = reinterpret_cast<const ActFrLoginBoxes*>(FrameGetUserData(login));
    return boxes ? *boxes : ActFrLoginBoxes{};
}

uint32_t UiCharSelectProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return Plain(rec, w, l); }
uint32_t UiPvpChoiceProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return Plain(rec, w, l); }
uint32_t DnStatProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return Plain(rec, w, l); }

HModel ModelCreate(const char16_t*, const Vec3&, uint32_t) { return nullptr; }
void   ModelSetPosition(HModel, const Vec3&, const Vec3&) {}
namespace {
Vec3 s_wind{0, 0, 0};
}
void ModelSetWind(const Vec3& wind) { s_wind = wind; }
Vec3 ModelGetWind() { return s_wind; }
void ModelAdvanceClock(float) {}

class CUiChModel {
public:
    uint32_t refs = 1;
    float    low = 0, high = 0, current = 0;
    bool     linkPoint = false;
    Vec3     link{0, 0, 0}, position{0, 0, 0}, facing{0, 1, 0};
    uint32_t appearance = 0, items = 0, outfit = 0;
};
CUiChModel* UiChModelCreate() { return new CUiChModel; }
void        UiChModelAddRef(CUiChModel* m) { ++m->refs; }
void        UiChModelRelease(CUiChModel* m) {
    if (m && --m->refs == 0) delete m;
}
void UiChModelGetHeightRange(CUiChModel* m, float out[2], float* height) {
    out[0] = m->low;
    out[1] = m->high;
    if (height) *height = m->current;
}
void UiChModelGetLinkPoints(CUiChModel* m, uint32_t, const Vec3** points, uint32_t* count) {
    *points = m->linkPoint ? &m->link : nullptr;
    *count = m->linkPoint ? 1 : 0;
}
void UiChModelSetPosition(CUiChModel* m, const Vec3& position, const Vec3& facing) {
    m->position = position;
    m->facing = facing;
}
void UiChModelPlaceholderSet(CUiChModel* m, float low, float high, float current, bool linkPoint, const Vec3& p) {
    m->low = low;
    m->high = high;
    m->current = current;
    m->linkPoint = linkPoint;
    m->link = p;
}
void UiChModelSetAppearance(CUiChModel* m, uint32_t appearance) { m->appearance = appearance; }
void UiChModelSetItem(CUiChModel* m, uint32_t, uint32_t, uint32_t) {
    ++m->items;
    m->outfit = 0;
}
void UiChModelDressDefault(CUiChModel* m, uint32_t campaign, uint32_t) {
    m->items = 0;
    m->outfit = campaign;
}
uint32_t UiChModelPlaceholderItems(const CUiChModel* m) { return m->items; }
uint32_t UiChModelPlaceholderOutfit(const CUiChModel* m) { return m->outfit; }
void  UiChModelSetSlot(CUiChModel* m, uint32_t, uint32_t) { ++m->items; }
float UiChModelGetScale(CUiChModel*) { return 1.0f; }
