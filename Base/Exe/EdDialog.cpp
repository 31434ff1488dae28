// The crash dialog as a simple window.
#include "Base/Exe/EdDialog.h"

#include "Base/Exe/EdError.h"
#include "Base/Exe/EdMail.h"
#include "Base/Exe/ExeTime.h"
#include "Base/Os/OsInput.h"
#include "Base/Os/OsMessage.h"
#include "Base/Os/OsStr.h"
#include "Base/Os/OsWindow.h"
#include "Base/rtl/Str.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Shows the crash report in a self-drawn window, collects the user's notes and mails the report.
// EdDialogInstall registers EdShowCrashDialog with the crash report code, which calls it with the
// finished report text; a CrashDialog lives on the stack while Run pumps messages. Input reaches
// OnInput, which edits the notes or hands a hit control to Command, and OnPaint redraws the
// visible controls from one table. Once sending begins, timer ticks drive the count-down and poll
// the mail until ShowResult reports the outcome. Automatic answers must be set before the dialog
// opens, as Run acts on them at its start.
const char* const kDefaults[10] = {
    "&Send report to Corvane",
    "Don't send",
    ("A serious error has occurred that prevents the program from continuing to run; however, your help can help "
     "prevent this error from occurring in the future by reporting the error to Corvane. Please press the send "
     "button to report this error."),
    ("Your assistance in tracking this error is greatly appreciated, and your email address will not be used for "
     "any purpose other than in relation to this error report."),
    "&Please enter any notes you think might be helpful to solving this problem.",
    "&Include email reply address",
    "Your error log has been sent to Corvane. Your help is appreciated!",
    "An error prevented your email from being sent to Corvane!",
    "Cancel send:%u",
    "Sho&w details >>",
};

constexpr uint32_t kTimeoutMs = 60000;
constexpr uint32_t kNotesMax = 512;

bool        s_autoSend;
std::string s_autoNotes;

// Gives text i as set through EdSetText, or the English default when that is null or empty. The
// index must be below 10, as kDefaults is read without a check.
const char* Text(uint32_t i) {
    const char* t = EdGetText(i);
    return t && t[0] ? t : kDefaults[i];
}

// Dialog units of the 8-point dialog face to pixels.
int32_t Dx(int32_t v) { return v * 3 / 2; }
// Both conversions drop the fraction: the window of 420 by 122 units becomes 630 by 198 pixels, as
// 122 * 13 / 8 is 198.25.
int32_t Dy(int32_t v) { return v * 13 / 8; }

// A control's text without its mnemonic marks ("&&" stays one '&').
std::string Plain(const char* text) {
    // "&Send" becomes "Send" and "a&&b" becomes "a&b"; stepping over the second '&' keeps it from
    // being read as a new mark.
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '&') {
            if (p[1] == '&') out.push_back('&'), ++p;
            continue;
        }
        out.push_back(*p);
    }
    return out;
}

// Each value has exactly one entry in m_controls, which is why the callers of Find use its result
// without a null test.
enum ControlId : uint32_t { ID_SEND = 1, ID_CANCEL = 2, ID_TEXT = 1000, ID_PRIVACY = 1001, ID_LABEL = 1002,
                            ID_DETAILS = 1003, ID_NOTES = 1004, ID_INCLUDE = 1005, ID_SHOW = 1006 };

struct Control {
    ControlId id;
    int32_t   x, y, w, h;  // dialog units
    bool      visible = true, enabled = true;
};

// The controls are table entries, not windows of their own. The report pointer is kept without a
// copy, so the text must stay alive and zero-terminated for as long as the dialog exists.
class CrashDialog : public OsSimpleWindow {
public:
    // exe must not be null, since a std::string is built from it; title and file may be. The table
    // and the send caption are filled before the window exists because OnPaint reads them.
    CrashDialog(const char* exe, const char* title, const char* file, int line, const char* report)
        : m_exe(exe), m_title(title ? title : ""), m_file(file ? file : ""), m_line(line), m_report(report) {
        m_controls[0] = {ID_TEXT, 10, 3, 399, 24};
        m_controls[1] = {ID_PRIVACY, 10, 30, 399, 16};
        m_controls[2] = {ID_SHOW, 10, 49, 66, 14};
        m_controls[3] = {ID_SEND, 212, 49, 120, 14};
        m_controls[4] = {ID_CANCEL, 339, 49, 70, 14};
        m_controls[5] = {ID_INCLUDE, 212, 64, 185, 10};
        m_controls[6] = {ID_LABEL, 10, 73, 399, 8};
        m_controls[7] = {ID_NOTES, 10, 84, 399, 33};
        m_controls[8] = {ID_DETAILS, 10, 121, 399, 126};
        Find(ID_DETAILS)->visible = false;
        m_sendText = Plain(Text(0));
        OsWindowCreate(this, exe, uint32_t(Dx(420)), uint32_t(Dy(122)), 1);
        m_font = OsWindowAddFont(this, 13, 0, 0);
        m_bold = OsWindowAddFont(this, 13, 1, 0);
        OsWindowRefresh(this);
    }
    ~CrashDialog() override {
        EdMailAbort(m_mail);
        OsWindowFree(this);
    }

    void Run() {
        if (s_autoSend) {
            // The notes are posted ahead of the click, so they are in m_notes before MailStart
            // disables the field. The cast keeps bytes above 127 from being sign-extended.
            for (char c : s_autoNotes) OsWindowPostMessage(OsWindowGetHandle(this), WM_CHAR, uint8_t(c), 1);
            Click(ID_SEND);
        }
        while (!m_ended && OsWindowGetHandle(this) && OsWindowPump(1)) {}
    }

    // Draws into a buffer of 3 bytes per pixel. The colours here are all shades of grey, so the
    // byte order within a pixel makes no difference.
    void OnPaint(uint8_t* p, uint32_t width) override {
        const uint8_t black[3] = {0, 0, 0}, grey[3] = {128, 128, 128}, white[3] = {255, 255, 255},
                      edge[3] = {112, 112, 112}, fill[3] = {225, 225, 225};
        for (const Control& c : m_controls) {
            if (!c.visible) continue;
            const int32_t r[4] = {Dx(c.x), Dy(c.y) + m_shift, Dx(c.x + c.w), Dy(c.y + c.h) + m_shift};
            const uint8_t* ink = c.enabled ? black : grey;
            switch (c.id) {
            case ID_TEXT: Paragraph(r, Text(2), ink); break;
            case ID_PRIVACY: Paragraph(r, Text(3), ink); break;
            case ID_LABEL: Paragraph(r, Plain(Text(4)).c_str(), ink); break;
            case ID_SEND:
            case ID_CANCEL:
            case ID_SHOW: {
                Fill(p, width, r, edge);
                const int32_t in[4] = {r[0] + 1, r[1] + 1, r[2] - 1, r[3] - 1};
                Fill(p, width, in, fill);
                // The send caption comes from m_sendText because Countdown replaces it while mail
                // is under way.
                const std::string label = c.id == ID_SEND ? m_sendText : Plain(Text(c.id == ID_CANCEL ? 1 : 9));
                OsDrawTextArgs a{this, c.id == ID_SEND ? m_bold : m_font, ink, r, OS_TEXT_CENTER | OS_TEXT_VCENTER,
                                 label.c_str(), nullptr};
                OsWindowDrawText(&a);
                break;
            }
            case ID_INCLUDE: {
                const int32_t box[4] = {r[0], r[1] + 1, r[0] + 13, r[1] + 14};
                Fill(p, width, box, edge);
                const int32_t in[4] = {box[0] + 1, box[1] + 1, box[2] - 1, box[3] - 1};
                Fill(p, width, in, white);
                if (m_include) {
                    const int32_t mark[4] = {box[0] + 4, box[1] + 4, box[2] - 4, box[3] - 4};
                    Fill(p, width, mark, ink);
                }
                const int32_t t[4] = {r[0] + 18, r[1], r[2], r[3]};
                const std::string label = Plain(Text(5));
                OsDrawTextArgs a{this, m_font, ink, t, OS_TEXT_VCENTER, label.c_str(), nullptr};
                OsWindowDrawText(&a);
                break;
            }
            case ID_NOTES:
            case ID_DETAILS: {
                Fill(p, width, r, edge);
                const int32_t in[4] = {r[0] + 1, r[1] + 1, r[2] - 1, r[3] - 1};
                Fill(p, width, in, white);
                const int32_t t[4] = {r[0] + 3, r[1] + 2, r[2] - 3, r[3] - 2};
                Paragraph(t, c.id == ID_NOTES ? m_notes.c_str() : m_report, ink);
                break;
            }
            }
        }
    }

    void OnInput(const OsInputRecord* r) override {
        if (r->kind == OS_INPUT_TIMER) {
            OnTimer();
            return;
        }
        // Characters count only until MailStart disables the notes. ShowDetails hides the notes
        // but leaves them enabled, so typing still adds to them.
        if (r->kind == OS_INPUT_CHAR && Find(ID_NOTES)->enabled) {
            if (r->a == 8) {
                if (!m_notes.empty()) m_notes.pop_back();
            } else if ((r->a >= 0x20 || r->a == '\r' || r->a == '\n') && m_notes.size() < kNotesMax) {
                char16_t wide[2] = {char16_t(r->a == '\r' ? '\n' : r->a), 0};
                char narrow[8];
                OsStrToNarrow(narrow, wide, sizeof narrow);
                m_notes += narrow;
            }
            OsWindowRefresh(this);
            return;
        }
        if (r->kind == OS_INPUT_KEY_DOWN && r->a == 9 /* escape */) {
            End();
            return;
        }
        if (r->kind != OS_INPUT_BUTTON_UP) return;
        // The first match wins. The include box and the label overlap in unit row 73, pixel rows
        // 118 and 119; there the include box gets the click because it comes earlier in the table.
        for (const Control& c : m_controls) {
            if (!c.visible || !c.enabled) continue;
            if (r->x < Dx(c.x) || r->x >= Dx(c.x + c.w) || r->y < Dy(c.y) + m_shift ||
                r->y >= Dy(c.y + c.h) + m_shift)
                continue;
            Command(c.id);
            return;
        }
    }

    bool Ended() const { return m_ended; }

private:
    Control* Find(ControlId id) {
        for (Control& c : m_controls)
            if (c.id == id) return &c;
        return nullptr;
    }
    // Posts a press and a release two pixels inside the control, x in the low 16 bits and y above:
    // the send button gives 320 and 81. Run's loop handles them later.
    void Click(ControlId id) {
        const Control* c = Find(id);
        const uint32_t pos = uint32_t(Dx(c->x) + 2) | uint32_t(Dy(c->y) + m_shift + 2) << 16;
        OsWindowPostMessage(OsWindowGetHandle(this), WM_LBUTTONDOWN, 1, pos);
        OsWindowPostMessage(OsWindowGetHandle(this), WM_LBUTTONUP, 0, pos);
    }
    static void Fill(uint8_t* p, uint32_t width, const int32_t r[4], const uint8_t c[3]) {
        // Clips at the left, top and right; r[3] must lie within the buffer's height. At width
        // 630, pixel (10, 2) starts at byte (2 * 630 + 10) * 3 = 3810.
        for (int32_t y = std::max(0, r[1]); y < r[3]; ++y)
            for (int32_t x = std::max(0, r[0]); x < std::min<int32_t>(r[2], int32_t(width)); ++x)
                std::memcpy(p + (size_t(y) * width + size_t(x)) * 3, c, 3);
    }
    void Paragraph(const int32_t r[4], const char* text, const uint8_t* ink) {
        int32_t top = r[1];
        const char* at = text;
        // Draws 15-pixel lines as long as a whole one fits: the 50 pixels inside the notes box
        // hold three. The drawing call moves next to the start of the following line.
        while (*at && top + 15 <= r[3]) {
            const int32_t line[4] = {r[0], top, r[2], top + 15};
            const char* next = at;
            OsDrawTextArgs a{this, m_font, ink, line, OS_TEXT_WRAP, at, &next};
            OsWindowDrawText(&a);
            // Without progress the same text would be drawn again on each lower line.
            if (next == at) break;
            at = next;
            top += 15;
        }
    }
    void Command(ControlId id) {
        switch (id) {
        case ID_SEND:
            // With mail under way the button serves as cancel: the dialog ends and the destructor
            // aborts the mail.
            if (m_mail) End();
            else MailStart();
            break;
        case ID_CANCEL: End(); break;
        case ID_SHOW: ShowDetails(); break;
        case ID_INCLUDE: m_include = !m_include; OsWindowRefresh(this); break;
        default: break;
        }
    }
    void ShowDetails() {
        // The window keeps its size here; the details box takes the place of
        // the lower half, scrolled to show the report's start.
        Find(ID_SHOW)->visible = false;
        Find(ID_DETAILS)->visible = true;
        Find(ID_NOTES)->visible = false;
        Find(ID_LABEL)->visible = false;
        m_shift = 0;
        Control* d = Find(ID_DETAILS);
        d->y = 73;
        d->h = 44;
        OsWindowRefresh(this);
    }
    // Returns true when an attempt was started. Only one is allowed: the first call raises
    // m_attempts to 1 and later calls return false, which OnTimer takes as the final failure.
    bool MailStart() {
        if (m_attempts >= 1) return false;
        EdMailAbort(m_mail);
        m_mail = 0;
        if (++m_attempts == 1) OsWindowSetTimer(this, 50);
        Find(ID_INCLUDE)->visible = false;
        Find(ID_CANCEL)->visible = false;
        Find(ID_INCLUDE)->enabled = false;
        // The notes: ANSI code page -> UTF-16 -> UTF-8, at most 512 characters.
        char16_t wide[kNotesMax + 1];
        OsStrToWide(wide, m_notes.c_str(), kNotesMax + 1);
        char utf8[1536];
        StrToUtf8(utf8, sizeof utf8, wide);
        Find(ID_NOTES)->enabled = false;
        m_mail = EdMailSend(m_exe.c_str(), EdGetMailRelay(), m_title.c_str(), m_file.c_str(), m_line, utf8, m_report,
                            m_include ? 1 : 0);
        m_deadline = ExeTimeGetMs() + kTimeoutMs;
        Countdown();
        return true;
    }
    void Countdown() {
        // The unsigned difference read as signed survives a wrap of the millisecond counter:
        // deadline 0x10 and time 0xFFFFFFF0 leave 32 ms.
        const int32_t left = int32_t(m_deadline - ExeTimeGetMs());
        const uint32_t seconds = left > 0 ? uint32_t(left) / 1000 : 0;
        // Ticks within the same second skip the repaint; the initial 0xFFFFFFFF in m_shown lets
        // the first call through.
        if (seconds == m_shown) return;
        m_shown = seconds;
        char text[128];
        StrPrintfA(text, sizeof text, Text(8), seconds);
        m_sendText = text;
        OsWindowRefresh(this);
    }
    void OnTimer() {
        Countdown();
        uint32_t code;
        // Code 0 shows the thanks and closes the dialog. Another code asks MailStart for a new
        // attempt and shows the failure text when it refuses.
        if (EdMailPoll(m_mail, &code)) {
            if (code == 0) {
                ShowResult(Text(6));
                End();
            } else if (!MailStart()) {
                ShowResult(Text(7));
            }
            return;
        }
        if (int32_t(ExeTimeGetMs() - m_deadline) >= 0 && !MailStart()) ShowResult(Text(7));
    }
    void ShowResult(const char* text) {
        // The timer stops before the box opens, or further ticks could poll the mail again and
        // open a second box.
        OsWindowKillTimer(this);
        Find(ID_SEND)->visible = false;
        OsWindowRefresh(this);
        OsMessageBoxA(OsWindowGetHandle(this), text, m_exe.c_str(), OS_MB_OK);
        if (s_autoSend) End();
    }
    void End() { m_ended = true; }

    std::string m_exe, m_title, m_file;
    int         m_line;
    const char* m_report;
    Control     m_controls[9];
    std::string m_notes, m_sendText;
    bool        m_include = true, m_ended = false;
    uint32_t    m_attempts = 0, m_deadline = 0, m_shown = 0xFFFFFFFFu;
    int32_t     m_shift = 0;
    uint32_t    m_font = 0, m_bold = 0;
    EdMailHandle m_mail = 0;
};

}  // namespace

// Returns 1 once the dialog has run and 0 when it could not be shown, which makes EdFinishReport
// write its summary to standard error. The capacity goes unused and the report is only read.
int EdShowCrashDialog(const char* exeName, const char* title, const char* file, int line, uint32_t, char* report) {
    // A display nobody looks at cannot answer: the report then only goes to
    // the log and standard error, unless the run answers by itself.
    if (!s_autoSend && !OsWindowOnDisplay()) return 0;
    CrashDialog dialog(exeName, title, file, line, report);
    if (!OsWindowGetHandle(&dialog)) return 0;
    dialog.Run();
    return 1;
}

void EdDialogInstall() { EdSetCrashDialog(EdShowCrashDialog); }

// Copies the notes, so the caller's buffer need not last; null counts as empty. With send false
// the notes are stored but not used.
void EdDialogSetAutoAnswer(bool send, const char* notes) {
    s_autoSend = send;
    s_autoNotes = notes ? notes : "";
}
