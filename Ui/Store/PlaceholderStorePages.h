// Placeholders of the store pages the store frame's sub-frame table names
// and that are not built yet: empty frames that pass every message on, so
// that the store's state flow runs with every row present. Each is replaced,
// with the table unchanged, by the window that builds it:
// - the checkout, confirmation, account creation, login, link and phone
//   payment pages: the store checkout and account windows.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

uint32_t StoreCheckoutProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreConfirmProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreCreateLoginProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreCreateNewProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreLinkExistingProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t StorePhonePaymentProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
