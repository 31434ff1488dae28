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
uint32_t DnStatProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return Plain(rec, w, l); }

namespace {
Vec3 s_wind{0, 0, 0};
}
void ModelSetWind(const Vec3& wind) { s_wind = wind; }
Vec3 ModelGetWind() { return s_wind; }
namespace {
float s_modelClock = 0;
}  // namespace
void  ModelAdvanceClock(float seconds) { s_modelClock += seconds; }
float ModelGetClock() { return s_modelClock; }
