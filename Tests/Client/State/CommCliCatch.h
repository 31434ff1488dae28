// Catches the lines the chat client posts (CommCliPostText) while it lives,
// in place of the frame system's broadcast.
#pragma once
#include <cstdint>
#include <vector>

#include "Client/State/CommCli.h"
#include "Client/State/CtChat.h"

struct CommCliCaughtLine {
    uint32_t              channel;
    std::vector<uint16_t> text;  // without its final zero
};

class CommCliCatch {
public:
    CommCliCatch() {
        Lines().clear();
        CommCliSetNotify(&On);
    }
    ~CommCliCatch() {
        CommCliSetNotify(nullptr);
        Lines().clear();
    }
    CommCliCatch(const CommCliCatch&) = delete;
    CommCliCatch& operator=(const CommCliCatch&) = delete;
    static std::vector<CommCliCaughtLine>& Lines() {
        static std::vector<CommCliCaughtLine> lines;
        return lines;
    }

private:
    static void On(uint32_t msg, const void* data, uint32_t) {
        if (msg != COMMCLI_UI_TEXT) return;
        const auto* r = static_cast<const ChatLineRecord*>(data);
        CommCliCaughtLine line{r->channel, {}};
        for (const uint16_t* t = r->text; *t; ++t) line.text.push_back(*t);
        Lines().push_back(std::move(line));
    }
};
