// Template code codec: Base64 text <-> bit stream <-> build records.
#include "Client/State/AcctCliTemplateCodec.h"

#include <cstring>

#include "Base/rtl/BitIo.h"

namespace {

// Turns build records into short texts and back. Decoding packs 6 bits per character into a byte
// array, then Reader takes the fields out in a fixed order, each checked against its highest
// value. Encoding runs the same field order through Writer and cuts the bits into characters. Both
// sides keep a sticky ok flag, so one bad field fails the whole code. The read and write functions
// of a kind must change together, since the stream carries no field marks.
constexpr uint32_t kTagSkills = 14;
constexpr uint32_t kTagEquipment = 15;
constexpr uint32_t kVersion = 0;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int AlphabetValue(uint32_t c) {
    if (c >= 'A' && c <= 'Z') return int(c - 'A');
    if (c >= 'a' && c <= 'z') return int(c - 'a') + 26;
    if (c >= '0' && c <= '9') return int(c - '0') + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Text to bytes of the bit stream, up to the first character outside the
// alphabet; a code is a few hundred characters, longer texts are invalid.
template <class Char>
bool TextToBits(const Char* text, uint32_t length, Array<uint8_t>* bytes) {
    BitWriter writer;
    BitWriterInit(&writer, bytes);
    uint32_t used = 0;
    for (uint32_t i = 0; i < length; ++i) {
        // The mask keeps all 16 bits of a UTF-16 unit, so U+0141 is not mistaken for 'A', and
        // turns a negative char into a value outside the alphabet.
        int v = AlphabetValue(uint32_t(text[i]) & 0xFFFFu);
        if (v < 0) break;
        // The 1025th character fails the text; the longest record, seven full equipment items,
        // takes 335 bits or 56 characters.
        if (++used > 1024) return false;
        BitWriterWrite(&writer, 6, uint32_t(v));
    }
    BitWriterFlush(&writer);
    return used != 0;
}

struct Reader {
    BitReader bits;
    bool      ok = true;
    // A value over max is still returned, so callers test ok before they use it as a loop bound.
    // Attribute count 13, for example, clears ok and the loop over the 12-entry arrays does not
    // start.
    uint32_t  Read(uint32_t n, uint32_t max) {
        uint32_t v = BitReaderRead(&bits, n);
        if (bits.error || v > max) ok = false;
        return v;
    }
};

bool ReadSkills(Reader* r, SkillTemplate* t) {
    t->primary = r->Read(4, 10);
    // The store takes a primary of 0 to mean data not read yet, so no valid code may carry it.
    if (t->primary == 0) r->ok = false;
    t->secondary = r->Read(4, 10);
    t->attributeCount = r->Read(4, 12);
    for (uint32_t i = 0; r->ok && i < t->attributeCount; ++i) {
        t->attributeIds[i] = r->Read(6, 50);
        t->attributeRanks[i] = r->Read(4, 12);
    }
    for (uint32_t i = 0; r->ok && i < 8; ++i) t->skills[i] = r->Read(12, 3421);
    return r->ok;
}

bool ReadEquipment(Reader* r, EquipTemplate* t) {
    t->itemCount = r->Read(3, 7);
    for (uint32_t i = 0; r->ok && i < t->itemCount; ++i) {
        EquipTemplateItem& item = t->items[i];
        item.slot = r->Read(4, 8);
        item.itemId = r->Read(9, 339);
        item.upgradeCount = r->Read(2, 3);
        for (uint32_t u = 0; r->ok && u < item.upgradeCount; ++u) item.upgrades[u] = r->Read(9, 389);
        item.dye = r->Read(4, 13);
    }
    return r->ok;
}

// Reads the header; the tag, or 0 when the header is not a code's.
uint32_t ReadHeader(Reader* r) {
    // The first character alone shows the kind: 14 is 'O', 15 is 'P'.
    uint32_t tag = r->Read(6, 63);
    uint32_t version = r->Read(4, 15);
    if (!r->ok || version != kVersion || (tag != kTagSkills && tag != kTagEquipment)) return 0;
    return tag;
}

template <class Char, class Record, class Fn>
int Decode(const Char* text, uint32_t length, uint32_t wantTag, Record* out, Fn readBody) {
    std::memset(out, 0, sizeof *out);
    Array<uint8_t> bytes;
    if (!TextToBits(text, length, &bytes)) return 0;
    Reader r;
    BitReaderInitArray(&r.bits, &bytes);
    // A bad header yields 0, which matches neither tag. Fields read before a failure are wiped
    // here; bits left over after the body are not looked at.
    if (ReadHeader(&r) != wantTag || !readBody(&r, out)) {
        std::memset(out, 0, sizeof *out);
        return 0;
    }
    return 1;
}

void BitsToText(Array<uint8_t>* bytes, uint32_t bitCount, Array<char>* out) {
    BitReader reader;
    BitReaderInitArray(&reader, bytes);
    ArrayTruncate(out, 0);
    for (uint32_t done = 0; done < bitCount; done += 6) {
        // The last group may be short and its missing high bits are zero: 118 bits, a skill build
        // without attributes, give 19 full characters and one holding 4 bits.
        uint32_t n = bitCount - done < 6 ? bitCount - done : 6;
        ArrayAdd(out, kAlphabet[BitReaderRead(&reader, n)]);
    }
}

struct Writer {
    BitWriter bits;
    uint32_t  count = 0;
    bool      ok = true;
    void      Write(uint32_t n, uint32_t value, uint32_t max) {
        if (value > max) ok = false;
        BitWriterWrite(&bits, n, value & ((1u << n) - 1));
        count += n;
    }
};

}  // namespace

int AcctTemplateDecodeSkills(const char* text, uint32_t length, SkillTemplate* out) {
    return Decode(text, length, kTagSkills, out, ReadSkills);
}

int AcctTemplateDecodeEquipment(const char* text, uint32_t length, EquipTemplate* out) {
    return Decode(text, length, kTagEquipment, out, ReadEquipment);
}

uint32_t AcctTemplateCodeKind(const char16_t* text) {
    uint32_t length = 0;
    while (text[length]) ++length;
    SkillTemplate skills;
    // At most one attempt can succeed, as the tags differ. Skills is kind 0, so a result of 0 is
    // an answer and not a failure.
    if (Decode(text, length, kTagSkills, &skills, ReadSkills)) return ACCT_TEMPLATE_SKILLS;
    EquipTemplate equipment;
    if (Decode(text, length, kTagEquipment, &equipment, ReadEquipment)) return ACCT_TEMPLATE_EQUIPMENT;
    return ACCT_TEMPLATE_INVALID;
}

int AcctTemplateEncodeSkills(const SkillTemplate* t, Array<char>* out) {
    Array<uint8_t> bytes;
    Writer w;
    BitWriterInit(&w.bits, &bytes);
    w.Write(6, kTagSkills, 63);
    w.Write(4, kVersion, 15);
    if (t->primary == 0) w.ok = false;
    w.Write(4, t->primary, 10);
    w.Write(4, t->secondary, 10);
    w.Write(4, t->attributeCount, 12);
    for (uint32_t i = 0; w.ok && i < t->attributeCount; ++i) {
        w.Write(6, t->attributeIds[i], 50);
        w.Write(4, t->attributeRanks[i], 12);
    }
    for (uint32_t i = 0; i < 8; ++i) w.Write(12, t->skills[i], 3421);
    BitWriterFlush(&w.bits);
    // Tested before BitsToText, which empties out first, so a refused record leaves the caller's
    // array as it was.
    if (!w.ok) return 0;
    BitsToText(&bytes, w.count, out);
    return 1;
}

int AcctTemplateEncodeEquipment(const EquipTemplate* t, Array<char>* out) {
    Array<uint8_t> bytes;
    Writer w;
    BitWriterInit(&w.bits, &bytes);
    w.Write(6, kTagEquipment, 63);
    w.Write(4, kVersion, 15);
    w.Write(3, t->itemCount, 7);
    for (uint32_t i = 0; w.ok && i < t->itemCount; ++i) {
        const EquipTemplateItem& item = t->items[i];
        w.Write(4, item.slot, 8);
        w.Write(9, item.itemId, 339);
        w.Write(2, item.upgradeCount, 3);
        // An upgrade count above 3 has already cleared ok, so upgrades is not read past its end.
        for (uint32_t u = 0; w.ok && u < item.upgradeCount; ++u) w.Write(9, item.upgrades[u], 389);
        w.Write(4, item.dye, 13);
    }
    BitWriterFlush(&w.bits);
    if (!w.ok) return 0;
    BitsToText(&bytes, w.count, out);
    return 1;
}
