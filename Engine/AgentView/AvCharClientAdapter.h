// The character client's side of the character view facade: the table of
// CharCliViewHooks the views install while they run, with
//  - checked forms of the facade operations that assert: the server's
//    messages name agents, so a message for an agent without a character
//    view (or for agent 0 where the facade asserts on it) is dropped with a
//    logged line naming the operation and the agent;
//  - the client's view calls the facade has no operation for: forwarded to
//    the nearest facade operation where there is one, otherwise recorded
//    (while a test asks) and otherwise left alone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The client's calls of the views are bound while the views run (on at the
// views' start, off at their shutdown).
void CharViewInstallHooks(int on);
// The table the views install.
struct CharCliViewHooks;
const CharCliViewHooks& AvCharClientHooks();

// The calls without a counterpart while a test records, one line each
// ("AnimC 9 4 2": the name without "Av", "AvChar" or "Char", then the
// arguments; floats as their bits). Switching empties the list; only the
// newest 4096 are kept.
void AvCharAdapterRecord(bool on);
std::vector<std::string>& AvCharAdapterCalls();
