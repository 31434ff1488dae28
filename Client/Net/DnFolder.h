// The install folder chooser: a downloader window over the user's home
// folder in place of a shell folder tree. It lists the plain folders of the
// folder shown (no links, no hidden names), enters one on a click, goes up
// but never above the home folder, and on OK proposes the folder shown
// joined with the product folder name, once the folder check accepts it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class DnDlg;

// 1 when the player confirmed a folder (copied into `folder`, at most size
// units), else 0. Starts in `folder` when it lies inside the home folder
// (at its nearest existing parent), else in the home folder.
uint32_t InFolderBrowse(uint32_t size, char16_t* folder);

// The names the chooser lists for a folder, sorted: sub-folders that are no
// links and whose names neither start with '.' nor hold control characters.
std::vector<std::string> DnFolderList(const std::string& folder);

// Tests: called with the chooser after every paint, standing in for the
// player (may send it commands). Null restores.
using DnFolderHook = void (*)(DnDlg* window);
void DnFolderSetHook(DnFolderHook hook);
// The chooser's commands: OK, Cancel, up, previous and next page, and the
// listed entries from DN_FOLDER_ENTRY on.
enum : int32_t {
    DN_FOLDER_OK = 1, DN_FOLDER_CANCEL = 2, DN_FOLDER_UP = 3, DN_FOLDER_PREV = 4, DN_FOLDER_NEXT = 5,
    DN_FOLDER_ENTRY = 100, DN_FOLDER_PAGE = 9
};
// Tests: the folder the chooser shows, and the name of a listed entry.
std::string DnFolderShown(DnDlg* window);
