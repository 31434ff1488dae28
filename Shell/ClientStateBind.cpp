/*
 * Connects the item, account and character clients to services they cannot call themselves, by
 * handing them function pointers. The item and account hooks travel in static tables, while the
 * character client takes three single functions. ItemTypeOf links two clients: the character
 * client asks it for a type and it looks the item up in the item client. Message registration is a
 * separate step that puts ten message groups on one channel.
 */
#include "Shell/ClientStateBind.h"

#include "Client/State/AcctCli.h"
#include "Client/State/CharCliQuest.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/CiCli.h"
#include "Client/State/CommCli.h"
#include "Client/State/GuCli.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PyCli.h"
#include "Client/State/TradeCli.h"
#include "Engine/Agent/Agent.h"
#include "Shell/InInstall.h"
#include "Shell/Text.h"

namespace {

static_assert(sizeof(TextWord) == sizeof(ItemCliText16), "encoded strings are one format");

// The hook table needs fixed signatures, so these wrappers build the argument list: kind and value
// pairs closed by TEXT_PARAM_END.
const ItemCliText16* EncodeIdNum(uint32_t id, uint32_t kind, uint32_t n) {
    return TextEncodeIdArgs(id, kind, n, (uint32_t)TEXT_PARAM_END);
}
const ItemCliText16* EncodeIdNum2(uint32_t id, uint32_t k1, uint32_t n1, uint32_t k2, uint32_t n2) {
    return TextEncodeIdArgs(id, k1, n1, k2, n2, (uint32_t)TEXT_PARAM_END);
}
const ItemCliText16* EncodeIdStr(uint32_t id, const char16_t* s) {
    return TextEncodeIdArgs(id, (uint32_t)TEXT_PARAM_STR1, s, (uint32_t)TEXT_PARAM_END);
}
const ItemCliText16* ConcatIdStr(const ItemCliText16* t, uint32_t id, const char16_t* s) {
    return TextConcatIdArgs(t, id, (uint32_t)TEXT_PARAM_STR1, s, (uint32_t)TEXT_PARAM_END);
}

// The type byte of an item's public part; 46 (none) for an unknown item.
uint32_t ItemTypeOf(uint32_t item) {
    const ItemClient::CItem* it = ItemCliFindItem(item);
    return it ? it->info.type : 46;
}

}  // namespace

void ItemCliBindTextSystem() {
    // Filled by position, so the entries must keep the field order of ItemCliTextHooks; static, so
    // the table outlives this call.
    static const ItemCliTextHooks hooks = {TextEncodeId, EncodeIdNum, EncodeIdNum2, EncodeIdStr, TextConcatId,
                                           ConcatIdStr,  TextIsValid};
    ItemCliSetTextHooks(&hooks);
}

void AcctCliBindUserFolder() {
    static const AcctCliTemplateHooks hooks = {InGetUserDir, nullptr};
    AcctCliTemplateSetHooks(&hooks);
}

void CharCliBindClient(void (*requestFiles)(uint32_t count, const uint32_t* ids, uint32_t flags)) {
    CharCliSetSender(CharCliCatalogueSend);
    CharCliSetFileRequester(requestFiles);
    CharCliSetItemTypeQuery(ItemTypeOf);
}

void ClientStateRegisterGameMessages(uint32_t channel) {
    AgMsgRegister(channel);
    CharCliMsgRegister(channel);
    ItemCliMsgRegister(channel);
    AcctCliMsgRegister(channel);
    MsCliMsgRegister(channel);
    CommCliMsgRegister(channel);
    CiCliMsgRegister(channel);
    TradeCliMsgRegister(channel);
    GuCliMsgRegister(channel);
    PyCliMsgRegister(channel);
}
