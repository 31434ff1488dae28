// Placeholder of what the pre-game frame uses of Parts built elsewhere: the
// carousel's spring record, the scene's model files, the model wind and
// clock, and the character
// preview model (a height range and a link point, nothing drawn), and the
// children that later Parts build: the
// login frame, character select, the PvP/PvE choice and the download status
// display. Each is a frame with nothing on it; the login frame keeps what
// an automatic login puts in its e-mail and password boxes, so that what a
// screen would show can be read back.
#pragma once
#include <cstdint>
#include <string>

#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"

// The card carousel's spring record: smooth time (seconds), current value,
// target value, velocity.
struct UiSpring {
    float smoothTime, current, target, velocity;
};

// Scene models by file (the model instances are Engine/Model's
// placeholder): no file is loaded, every handle is null; the wind the scene
// sets is kept.
struct HModelRec;
using HModel = HModelRec*;
HModel ModelCreate(const char16_t* fileName, const Vec3& position, uint32_t flags);
void   ModelSetPosition(HModel model, const Vec3& position, const Vec3& forward);
void   ModelSetWind(const Vec3& wind);
Vec3   ModelGetWind();
void   ModelAdvanceClock(float seconds);

// Character preview model: reference counted; a height range (low, high),
// a current height and the link points of a key (one at most here).
class CUiChModel;
CUiChModel* UiChModelCreate();
void        UiChModelAddRef(CUiChModel* model);
void        UiChModelRelease(CUiChModel* model);
// (low, high) in out; *height (may be null) the current height.
void        UiChModelGetHeightRange(CUiChModel* model, float out[2], float* height);
void        UiChModelGetLinkPoints(CUiChModel* model, uint32_t key, const Vec3** points, uint32_t* count);
void        UiChModelSetPosition(CUiChModel* model, const Vec3& position, const Vec3& forward);
void        UiChModelSetAppearance(CUiChModel* model, uint32_t appearance);
void        UiChModelSetItem(CUiChModel* model, uint32_t item, uint32_t dye, uint32_t flags);
void        UiChModelDressDefault(CUiChModel* model, uint32_t campaign, uint32_t dye);
void        UiChModelSetSlot(CUiChModel* model, uint32_t item, uint32_t slot);
float       UiChModelGetScale(CUiChModel* model);
// Tests: what a model wears (item count, the default outfit's campaign or
// 0), and its heights and link point.
uint32_t    UiChModelPlaceholderItems(const CUiChModel* model);
uint32_t    UiChModelPlaceholderOutfit(const CUiChModel* model);
void        UiChModelPlaceholderSet(CUiChModel* model, float low, float high, float current, bool linkPoint,
                                    const Vec3& position);

// The login frame takes the automatic login's three values with this
// message (wparam: const UiPregameAutoLogin*).
constexpr uint32_t ACT_FR_LOGIN_MSG_AUTO_LOGIN = 79;

uint32_t ActFrLoginProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCharSelectProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiPvpChoiceProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t DnStatProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The login frame's boxes: the e-mail (its creation parameter or the
// automatic login's) and the password, and how many automatic logins it was
// given.
struct ActFrLoginBoxes {
    std::u16string email, password;
    uint32_t       autoLogins = 0;
};
ActFrLoginBoxes ActFrLoginGetBoxes(FrameId login);
