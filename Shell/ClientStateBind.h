// The shell's services bound into the item and account clients, which sit
// below it and reach them only through their hooks: the text builder for
// item names and gold, and the user data folder of the template store.
// And the character client's links: its requests leave through the
// catalogue sender (the game connection is handed over when it exists), the
// files the server names go to the downloader's request, and the item type
// of an equipped item comes from the item client.
#pragma once
#include <cstdint>

void ItemCliBindTextSystem();
void AcctCliBindUserFolder();
// requestFiles: the downloader's file request (count, ids, flags), which
// the shell cannot name itself; null leaves the files only remembered.
void CharCliBindClient(void (*requestFiles)(uint32_t count, const uint32_t* ids, uint32_t flags));
// The game-state catalogues on a game channel: the server messages of the
// agent world and of the character, item and account clients, with the
// character client's requests. The login layer registers its own share.
void ClientStateRegisterGameMessages(uint32_t channel);
