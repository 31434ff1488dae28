// Message boxes drawn as simple windows.
#include "Base/Os/OsDialog.h"

#include "Base/Os/OsInput.h"
#include "Base/Os/OsMessage.h"
#include "Platform/Window/PlatWindow.h"

#include <cstdlib>
#include <cstring>

namespace {

// Shows a message in a fixed 360 by 140 window and blocks until the user ends it.
// OsMessageUseDialogs installs ShowAsDialog as the message handler; that builds an OsMessageDialog
// on the stack and runs its pump. Painting and input share the button rectangle set in the
// constructor, and input ends the loop through m_done.
constexpr uint32_t kWidth = 360, kHeight = 140;
constexpr uint8_t  kText[3] = {0, 0, 0};
constexpr uint8_t  kError[3] = {0, 0, 192};      // red, as blue, green, red
constexpr uint8_t  kButtonEdge[3] = {112, 112, 112};
constexpr uint8_t  kButtonFill[3] = {225, 225, 225};

// Rectangles are left, top, right, bottom with right and bottom excluded, at three bytes a pixel.
// Nothing is clipped, so r must lie inside the picture.
void FillRect(uint8_t* pixels, uint32_t width, const int32_t r[4], const uint8_t c[3]) {
    for (int32_t y = r[1]; y < r[3]; ++y)
        for (int32_t x = r[0]; x < r[2]; ++x) std::memcpy(pixels + (size_t(y) * width + size_t(x)) * 3, c, 3);
}

// False means that no box was shown: there is no display, or the window could not be created.
bool ShowAsDialog(uintptr_t, const char* text, const char* caption, uint32_t flags) {
    if (!PlatWindowOnDisplay()) return false;
    OsMessageDialog box(text, caption, (flags & OS_MB_ICONERROR) != 0);
    if (!OsWindowGetHandle(&box)) return false;
    box.RunModal();
    return true;
}

}  // namespace

OsMessageDialog::OsMessageDialog(const char* text, const char* caption, bool error)
    : m_text(text ? text : ""), m_error(error) {
    OsWindowCreate(this, caption ? caption : "", kWidth, kHeight, 1);
    m_font = OsWindowAddFont(this, 13, 0, 0);
    m_bold = OsWindowAddFont(this, 13, 1, 0);
    // Puts the button at the lower right: 264, 104, 344, 128.
    const int32_t w = 80, h = 24;
    m_button[0] = int32_t(kWidth) - w - 16;
    m_button[1] = int32_t(kHeight) - h - 12;
    m_button[2] = m_button[0] + w;
    m_button[3] = m_button[1] + h;
    OsWindowRefresh(this);
}

OsMessageDialog::~OsMessageDialog() { OsWindowFree(this); }

bool OsMessageDialog::Done() const { return m_done; }

void OsMessageDialog::OnPaint(uint8_t* pixels, uint32_t width) {
    // A mark on the left: red for an error, grey for a note.
    const int32_t mark[4] = {16, 16, 24, 56};
    FillRect(pixels, width, mark, m_error ? kError : kButtonEdge);
    // The text, one wrapped line after the other.
    const char* at = m_text.c_str();
    int32_t top = 16;
    // The button's top at 104 leaves room for five lines, starting at 16, 33, 50, 67 and 84;
    // further text is not drawn.
    while (*at && top + 16 <= m_button[1] - 4) {
        const int32_t rect[4] = {36, top, int32_t(width) - 16, top + 16};
        const char* next = at;
        OsDrawTextArgs args{this, m_font, kText, rect, OS_TEXT_WRAP, at, &next};
        OsWindowDrawText(&args);
        // A draw that takes no text would otherwise repeat forever.
        if (next == at) break;
        at = next;
        top += 17;
    }
    // The OK button.
    FillRect(pixels, width, m_button, kButtonEdge);
    // One pixel less on each side leaves the edge colour as a border.
    const int32_t inner[4] = {m_button[0] + 1, m_button[1] + 1, m_button[2] - 1, m_button[3] - 1};
    FillRect(pixels, width, inner, kButtonFill);
    OsDrawTextArgs ok{this, m_bold, kText, m_button, OS_TEXT_CENTER | OS_TEXT_VCENTER, "OK", nullptr};
    OsWindowDrawText(&ok);
}

void OsMessageDialog::OnInput(const OsInputRecord* r) {
    if (r->kind == OS_INPUT_KEY_DOWN && (r->a == OS_KEY_ENTER || r->a == OS_KEY_SPACE || r->a == 9 /* escape */))
        m_done = true;
    if (r->kind == OS_INPUT_BUTTON_UP && r->x >= m_button[0] && r->x < m_button[2] && r->y >= m_button[1] &&
        r->y < m_button[3])
        m_done = true;
}

void OsMessageDialog::RunModal() {
    // Also ends when the window is gone or the pump returns 0, so m_done may still be false
    // afterwards.
    while (!m_done && OsWindowGetHandle(this) && OsWindowPump(1)) {}
    OsWindowDestroy(this);
}

void OsMessageUseDialogs() { OsMessageSetHandler(ShowAsDialog); }
