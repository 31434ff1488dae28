// Operations of the network diagnostics the client main calls. Their own
// code replaces these declarations and Shell/PlaceholderDiag.cpp.
#pragma once

const char16_t* DiagGetLogName();
void            DiagRunDialog(const char16_t* logPath);
