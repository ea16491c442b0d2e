#pragma once
// Between the file's bytes, the core's UTF-8 and the UTF-16 of the Win32 controls.

#include <string>
#include <string_view>

// Bytes read in the system's ANSI code page, in UTF-8: how the dialog shows bytes that are
// not UTF-8, so that a file written by an older tool still reads.
std::string AnsiUtf8(std::string_view bytes);

// Bytes as the dialog shows them, in UTF-8: valid UTF-8 kept, the rest read by AnsiUtf8.
std::string ShownUtf8(std::string_view bytes);

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view text);
