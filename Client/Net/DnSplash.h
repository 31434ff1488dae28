// The start-up update: asks the file server which executable is current,
// downloads a newer signed image and replaces this program with it, runs the
// disc install when asked and fetches the start-up manifest, with a splash
// window showing each phase.
#pragma once
#include <cstdint>

#include "Client/Const/Const.h"

struct FcProgress;
class DnDlg;

// The archive file id under which this executable image is published.
constexpr uint32_t DN_OWN_EXE_FILE_ID = CONST_EXE_FILE_ID;

// Non-zero to go on with the program, 0 to quit (possibly because a new
// executable has been started). The file client runs on the archive.
uint32_t DnRunUpdate(uint32_t installMode, uint32_t imageOnly, uint32_t forceDiscStep);
// 1 to go on, 0 to quit: starts the file client and runs the update.
uint32_t DnStartUpdate(uint32_t installMode, uint32_t imageOnly, uint32_t forceDiscStep, uint32_t fqdn);
// Points the file client at one server by address ("a.b.c.d[:port]") in
// place of the file servers' host names; empty keeps the names. 0 when the
// text is no such address (nothing is changed).
uint32_t DnUseFileServer(const char16_t* address);
// Destroys the splash window if one is still open.
void     DnCloseUpdateWindow();

// The texts of the update window's two labels for a tracking phase, the
// bytes since the tracking began, the rate (bytes/s) and the files still to
// come (-1: unknown). line3 takes at most 63 characters.
void DnUpdateLabels(uint32_t phase, uint32_t bytes, uint32_t rate, int32_t remaining, char line3[64],
                    char line4[64]);
// The connecting bar's value (1/4096) after elapsedMs of waiting.
uint32_t DnConnectBarValue(uint32_t elapsedMs);

// Applies the executable image stored as archive entry `id`: 1 when the new
// image was started (this process must end), 0 when it was refused (an
// image without a valid signature) or could not be written.
uint32_t DnApplyExecutable(uint32_t id, uint32_t installMode, const char16_t* installFolder);

// The update-progress layout, and the failure layout added over it (tests
// draw them without the update).
void DnBuildUpdateProgress(DnDlg* window);
void DnBuildUpdateFailure(DnDlg* window);

// Tests: stands in for writing and starting the new image (the bytes are
// the image proper, without its signature). Returns what the apply returns.
using DnApplyHook = uint32_t (*)(const void* image, uint32_t size, const char16_t* targetPath);
void DnSetApplyHook(DnApplyHook hook);
// The install window's layouts (each replaces what the window showed).
enum : uint32_t {
    DN_INSTALL_CONNECTING, DN_INSTALL_FOLDER_CHOICE, DN_INSTALL_DOWNLOADING, DN_INSTALL_CONNECT_FAILURE,
    DN_INSTALL_INSTALL_FAILURE
};
void DnBuildInstallLayout(DnDlg* window, uint32_t layout, const char16_t* folder);

// Tests: called in every pass with the splash window and its state, before
// the window pumps its messages; stands in for the player (may send the
// window commands), so the headless rules do not apply. Null restores.
using DnSplashHook = void (*)(DnDlg* window, uint32_t state);
void DnSetSplashHook(DnSplashHook hook);
// Tests: stand-ins for the file client's executable calls (null restores
// the real ones).
void DnSetUpdateExeCalls(uint32_t (*getExeFileId)(uint32_t*), uint32_t (*requestExeFile)());
