// The shell's services bound into the item and account clients, which sit
// below it and reach them only through their hooks: the text builder for
// item names and gold, and the user data folder of the template store.
#pragma once

void ItemCliBindTextSystem();
void AcctCliBindUserFolder();
