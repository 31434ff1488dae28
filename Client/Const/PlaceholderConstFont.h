// Placeholder of the game constants' font and text-style tables: the UI
// defines its fonts and text styles from them at start-up. The real tables
// name the faces of every script; these carry sizes only, so every font
// draws with the graphics engine's built-in face.
#pragma once
#include <cstdint>

constexpr uint32_t CONST_FONT_COUNT = 120;
constexpr uint32_t CONST_FONT_FACES = 13;
constexpr uint32_t CONST_TXT_STYLE_COUNT = 15;

// One font definition: where it goes (font set, size tier, font style
// index), the style word, the two size values {font word, height in
// pixels}, and up to 13 faces with the characters each covers (a null name
// is no face).
struct ConstFontDef {
    uint32_t        fontSet, tier, style, styleWord;
    uint32_t        size[2];
    const char16_t* faces[CONST_FONT_FACES];
    uint32_t        ranges[CONST_FONT_FACES][2];  // first and last character
};

// One text style: its name, font style index, effect bits and colour.
struct ConstTxtStyle {
    const char16_t* name;
    uint32_t        font;
    uint32_t        effects;
    uint8_t         red, green, blue;
};

// Index 0..119; anything else is a caller error.
const ConstFontDef*  ConstFontGet(uint32_t index);
// Style 0..14; anything else is a caller error.
const ConstTxtStyle* ConstTxtStyleGet(uint32_t style);
