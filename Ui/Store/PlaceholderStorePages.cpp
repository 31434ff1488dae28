/*
 * Six frame procedures that handle nothing themselves: each hands its message and both parameters
 * to FrameCallNext and returns that result, so a frame using one behaves just as the handlers next
 * in line make it, and no state is kept.
 */
#include "Ui/Store/PlaceholderStorePages.h"

uint32_t StoreCheckoutProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) { return FrameCallNext(rec, wparam, lparam); }
uint32_t StoreConfirmProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) { return FrameCallNext(rec, wparam, lparam); }
uint32_t StoreCreateLoginProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) { return FrameCallNext(rec, wparam, lparam); }
uint32_t StoreCreateNewProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) { return FrameCallNext(rec, wparam, lparam); }
uint32_t StoreLinkExistingProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) { return FrameCallNext(rec, wparam, lparam); }
uint32_t StorePhonePaymentProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) { return FrameCallNext(rec, wparam, lparam); }
