// The archive file ids of the client's skin and chrome images, and the
// helper that turns one into the file name the frame system loads.
// Every image is a 32-bit TGA in the data archive; its size is given beside
// its id (border images are laid over their rectangle in thirds).
#pragma once
#include <cstdint>

enum UiCtlArtId : uint32_t {
    // Dialog chrome.
    UI_ART_DLG_CLOSE = 120001,       // 64 x 16 sheet of three 16 x 16 close-button cells
    UI_ART_DLG_BORDER = 120002,      // 128 x 128 plain body
    UI_ART_DLG_TITLE = 120003,       // 128 x 32 title bar
    UI_ART_DLG_BODY = 120004,        // 128 x 128 body under a title, no window kind
    UI_ART_DLG_BODY_FILLED = 120005, // 128 x 128 body over a background colour
    UI_ART_DLG_BODY_KIND8 = 120006,  // 128 x 128 bodies by window kind
    UI_ART_DLG_BODY_KIND16 = 120007,
    UI_ART_DLG_BODY_KIND24 = 120008,
    // Tooltip and hint chrome (32 x 32 borders, 64 x 16 and 32 x 16 sheets).
    UI_ART_TIP_BORDER_FILLED = 120011,
    UI_ART_TIP_BORDER = 120012,
    UI_ART_TIP_CLOSE = 120013,
    UI_ART_HINT_BORDER = 120014,     // three variants: +0, +1, +2
    UI_ART_HINT_CLOSE = 120017,      // three variants: +0, +1, +2
    // Panels (32 x 32 borders, images 1 to 6) and the 512 x 32 label banner.
    UI_ART_PANEL_1 = 120021,         // images 1 to 6: +0 to +5
    UI_ART_LABEL_BANNER = 120027,
    // Buttons (32 x 32 borders).
    UI_ART_BTN_FLAT_INACTIVE = 120031,
    UI_ART_BTN_FLAT_DOWN = 120032,
    UI_ART_BTN_FLAT_NORMAL = 120033,
    UI_ART_BTN_INACTIVE = 120034,
    UI_ART_BTN_DOWN = 120035,
    UI_ART_BTN_NORMAL = 120036,
    UI_ART_BTN_DEFAULT_DOWN = 120037,
    UI_ART_BTN_DEFAULT_NORMAL = 120038,
    UI_ART_BTN_HIGHLIGHT = 120039,
    UI_ART_BTN_CHECK = 120040,       // 128 x 32 sheet of six 21 x 21 check-mark cells
    UI_ART_TOGGLE_DOWN = 120041,
    UI_ART_TOGGLE_HOVER = 120042,
    UI_ART_TOGGLE_MARK = 120043,     // 64 x 64; the mark is the 32 x 32 cell at (32, 0)
    UI_ART_EXPAND = 120044,          // 32 x 32 sheet of four 16 x 16 cells
    // Pages.
    UI_ART_PAGE_BODY = 120051,
    UI_ART_TAB_SELECTED = 120052,
    UI_ART_TAB = 120053,
    // Edit boxes: 32 x 16 borders, and the input-method indicator: 24 cells
    // of 17 x 17 on a 128 x 128 sheet.
    UI_ART_EDIT_FOCUSED = 120061,
    UI_ART_EDIT = 120062,
    UI_ART_IME_INDICATOR = 120063,
    // Drop lists: 128 x 32 borders (open, active, inactive), the 32 x 32
    // highlight under the pointer and the drop-down body's 32 x 32 border.
    UI_ART_DROPLIST_OPEN = 120064,
    UI_ART_DROPLIST_ACTIVE = 120065,
    UI_ART_DROPLIST_INACTIVE = 120066,
    UI_ART_DROPLIST_HIGHLIGHT = 120067,
    UI_ART_DROPLIST_BODY = 120068,
    // Scroll bars, vertical then horizontal: 64 x 16 sheets of four 16 x 16
    // arrow cells, 16 x 16 tracks and 16 x 16 thumb borders.
    UI_ART_SCROLL_ARROWS_V = 120069,
    UI_ART_SCROLL_ARROWS_H = 120070,
    UI_ART_SCROLL_TRACK_V = 120071,
    UI_ART_SCROLL_TRACK_H = 120072,
    UI_ART_SCROLL_THUMB_V = 120073,
    UI_ART_SCROLL_THUMB_H = 120074,
    // Sliders: 32 x 16 track borders and 32 x 32 thumbs, for a shown slider
    // and for a hidden one.
    UI_ART_SLIDER_TRACK = 134729,
    UI_ART_SLIDER_THUMB = 134730,
    UI_ART_SLIDER_TRACK_HIDDEN = 205451,
    UI_ART_SLIDER_THUMB_HIDDEN = 205452,
};

// The archive name of an image (four units: the encoded id and a terminator).
struct UiCtlArtName {
    char16_t name[4];
    explicit UiCtlArtName(uint32_t id);
    operator const char16_t*() const { return name; }
};
