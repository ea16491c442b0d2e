#pragma once
// Between the file's bytes, the core's UTF-8 and the UTF-16 of the Win32 controls.

#include <string>
#include <string_view>

// Bytes as the dialog shows them, in UTF-8: unchanged where they are valid UTF-8, otherwise
// read in the ANSI code page, so that a file written by an older tool still reads.
std::string ShownUtf8(std::string_view bytes);

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view text);
