// What the props modules share among themselves.
#pragma once
#include "Engine/Props/Props.h"

// The model file entry of a name, added when new.
PropModelFile* PropsFindModelFile(Props* props, const char16_t* name);
// A new prop at the end of the props array, placed in the partition or in
// the always list.
IProps::Prop* PropsAddProp(Props* props, uint32_t recordIndex, const char16_t* name, const PropRecord& record);
void PropsApplyColorAdjust(Props* props, IProps::Prop* prop);
void PropsApplyTextureProc(Props* props, IProps::Prop* prop);
