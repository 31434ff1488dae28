// Pieces of the installer that its tests look at directly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The text of a desktop entry that starts a program, or (url set) opens a
// web address. Values are escaped as the desktop-entry format asks.
std::string InDesktopEntryForProgram(const std::string& name, const std::string& program,
                                     const std::vector<std::string>& arguments);
std::string InDesktopEntryForLink(const std::string& name, const std::string& url);
// The self-delete script: waits for process pid to end, deletes exe, its
// folder when empty, then itself and its private folder.
std::string InSelfDeleteScript(const std::string& exe, int pid, const std::string& scriptPath);
// A text as one single-quoted shell word.
std::string InShellQuote(const std::string& text);
// The name of the private folder the last InScheduleSelfDelete made.
std::string InLastSelfDeleteFolder();
