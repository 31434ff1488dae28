// The device commands the shader side answers: prepare a material program
// (command 32) and release a program id (release kind 8).
#include "Engine/Dx9/Dx9Handlers.h"
#include "Engine/Dx9/Dx9Shader.h"

uint32_t Dx9CmdPrepareProgram(Dx9Device* device, const DdiCommand* cmd) {
    // The entry answers "no device" and "lost" before it calls here.
    if (!device || !device->shader || cmd->size < sizeof(DdiCmdPrepareProgram)) return DDI_NOT_AVAILABLE;
    return Dx9ShaderPrepareProgram(device->shader, reinterpret_cast<const DdiCmdPrepareProgram*>(cmd)->programId);
}

void Dx9ProgramRelease(Dx9Device* device, uint32_t id) {
    if (device && device->shader) Dx9ShaderDeleteProgram(device->shader, id);
}
