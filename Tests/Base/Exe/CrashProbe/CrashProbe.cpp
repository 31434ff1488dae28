// A program that fails an assertion on purpose, for the crash-dialog test:
//   CrashProbe <relay host:port> <notes> <folder for the crash log>
// The crash dialog is answered unattended: the notes are typed and the
// report is sent to the relay.
#include "Base/Exe/EdMail.h"
#include "Base/Exe/ExeThread.h"
#include "Base/Exe/EdDialog.h"
#include "Base/rtl/Assert.h"

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    ExeSetAppName("CrashProbe", 0);
    std::u16string dir(argv[3], argv[3] + std::strlen(argv[3]));
    ExeSetUserDataDir(dir.c_str());
    EdSetMailRelay(argv[1]);
    EdSetMailAddresses("first@reports.example; second@reports.example", "client@corvane.example", "corvane.example");
    EdSetMailFrom(u"player@example.org");
    EdDialogSetAutoAnswer(true, argv[2]);
    EdDialogInstall();
    volatile int broken = std::atoi("0");
    ASSERT(broken == 1);
    return 0;
}
