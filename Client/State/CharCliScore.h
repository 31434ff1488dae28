// Match scores (columns of rows of three words, filled in bulk and row by
// row) and the player groups (group value and linked members of a player).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "Client/State/CharCli.h"

struct CharCliScoreColumn {
    std::vector<std::array<uint32_t, 3>> rows;
};

struct CharCliScoreTable {
    std::vector<CharCliScoreColumn> entries;
    uint32_t                        rowCount = 0;
};

// Both return null when done, else why the words do not fit (nothing changed).
const char* CharCliScoreReset(uint32_t rows, uint32_t mask, uint32_t count, const uint32_t* words);
const char* CharCliScoreAppendRow(uint32_t row, uint32_t mask, uint32_t count, const uint32_t* words);
uint32_t    CharCliScoreEnum(uint32_t* cursor);
void        CharCliScoreGetColumn(uint32_t entry, uint32_t word, std::vector<uint32_t>* out);
void        CharCliScoreClear();

// Null when done, else why refused.
const char* CharCliPlayerGroupSet(uint32_t player, uint32_t value);
void        CharCliPlayerGroupRemoveMember(CharCliPlayerRecord* group, uint32_t player);
// Message 178: relinks a player; null when done, else why refused.
const char* CharCliPlayerGroupRelink(uint32_t player, uint32_t linked);
void        CharCliScoreMsgRegister(uint32_t channel);
