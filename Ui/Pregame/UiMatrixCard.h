// The matrix-card dialog ("MatrixCard"): the security card's 9 x 9 grid with
// three requested cells marked "1", "2" and "3", an answer box and an
// on-screen keypad whose keys are shuffled at every placement. It tells its
// parent MATRIX_CARD_CANCELLED, or MATRIX_CARD_ANSWERED with the answer text
// (the box is cleared right after). The creation parameter points to the
// three requested cell numbers (row * 9 + column, 0..80); they come from the
// login server, so a number past the card refuses the challenge: the dialog
// logs it, shows an error box under its parent and then reports a cancel,
// which logs the account out. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum UiMatrixCardChild : uint32_t {
    MATRIX_CARD_TEXT = 0, MATRIX_CARD_CANCEL = 1, MATRIX_CARD_SUBMIT = 2, MATRIX_CARD_EDIT = 3,
    MATRIX_CARD_HINT = 4, MATRIX_CARD_GRID = 5, MATRIX_CARD_KEYPAD = 6,
};
// To the parent.
enum UiMatrixCardNotify : uint32_t { MATRIX_CARD_CANCELLED = 6, MATRIX_CARD_ANSWERED = 7 };
// The keypad's buttons: digits 0..9 and the clear key; it tells the dialog
// KEYPAD_DIGIT with the digit, or KEYPAD_CLEAR.
constexpr uint32_t MATRIX_KEYPAD_CLEAR_BUTTON = 10;
enum UiMatrixKeypadNotify : uint32_t { MATRIX_KEYPAD_DIGIT = 6, MATRIX_KEYPAD_CLEAR = 7 };
// User messages of a grid cell: 70 label and 71 requested with the
// character as wparam; 72 answers its mode (0 plain, 1 label, 2 requested)
// into the uint32_t that lparam points to.
enum UiMatrixCellMsg : uint32_t { MATRIX_CELL_LABEL = 70, MATRIX_CELL_REQUESTED = 71, MATRIX_CELL_GET_MODE = 72 };
enum UiMatrixCellMode : uint32_t { MATRIX_CELL_PLAIN = 0, MATRIX_CELL_IS_LABEL = 1, MATRIX_CELL_IS_REQUESTED = 2 };

constexpr uint32_t MATRIX_CARD_ANSWER_MAX = 32;   // the box's limit
constexpr uint32_t MATRIX_CARD_KEYPAD_MAX = 31;   // the keypad appends up to this length
constexpr uint32_t MATRIX_CARD_LAST_CELL = 80;
// The error box's child id under the dialog's parent when a challenge is refused.
constexpr uint32_t MATRIX_CARD_ERROR_BOX = 7;

uint32_t UiMatrixCardProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The grid's cell: child id row * 10 + column of the 10 x 10 grid.
uint32_t UiMatrixCardCellProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiMatrixCardKeypadProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// True when all three numbers lie on the card.
bool UiMatrixCardCellsValid(const uint32_t cells[3]);
// The keypad's slot order: slots[i] is the slot of digit i, a uniform
// random permutation of 0..9 (Fisher-Yates over the system's random source).
void UiMatrixCardShuffle(uint32_t slots[10]);
