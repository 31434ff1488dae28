// The message box as a simple window: the caption in the title bar, the
// text wrapped in the window, and an OK button; Enter, Space, Escape, a
// click on the button or the close box ends it.
#pragma once
#include "Base/Os/OsWindow.h"

#include <string>

class OsMessageDialog : public OsSimpleWindow {
public:
    OsMessageDialog(const char* text, const char* caption, bool error);
    ~OsMessageDialog() override;
    void OnPaint(uint8_t* pixels, uint32_t width) override;
    void OnInput(const OsInputRecord* record) override;
    bool Done() const;
    // Runs the pump until the box is closed.
    void RunModal();

private:
    std::string m_text;
    bool        m_error;
    bool        m_done = false;
    uint32_t    m_font = 0, m_bold = 0;
    int32_t     m_button[4] = {0, 0, 0, 0};
};

// Makes OsMessageBoxA show its boxes as dialogs where a display can take
// the user's answer (not under the offscreen or dummy video drivers).
void OsMessageUseDialogs();
