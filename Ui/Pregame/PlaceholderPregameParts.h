// Placeholder of what the pre-game frame uses of Parts built elsewhere: the
// model wind and clock, and the children that later Parts build: the
// login frame, character select and the download status display. Each is
// a frame with nothing on it; the login frame keeps what an automatic login
// puts in its e-mail and password boxes, so that what a screen would show
// can be read back.
#pragma once
#include <cstdint>
#include <string>

#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Ui/Pregame/UiCard.h"
#include "Ui/Pregame/UiChModel.h"

// Scene models by file are the models placeholder's (ModelCreate); the
// model wind and clock are kept here.
void   ModelSetWind(const Vec3& wind);
Vec3   ModelGetWind();
void   ModelAdvanceClock(float seconds);
// The seconds the model clock was advanced by since the process started.
float  ModelGetClock();

// The login frame takes the automatic login's three values with this
// message (wparam: const UiPregameAutoLogin*).
constexpr uint32_t ACT_FR_LOGIN_MSG_AUTO_LOGIN = 79;

uint32_t ActFrLoginProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCharSelectProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t DnStatProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The login frame's boxes: the e-mail (its creation parameter or the
// automatic login's) and the password, and how many automatic logins it was
// given.
struct ActFrLoginBoxes {
    std::u16string email, password;
    uint32_t       autoLogins = 0;
};
ActFrLoginBoxes ActFrLoginGetBoxes(FrameId login);
