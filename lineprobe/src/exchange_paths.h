#pragma once
// Where the two exchange files lie: beside the program, whatever folder it was started from.

#include <string>
#include <string_view>

inline constexpr char INPUT_FILE_NAME[] = "DATA.$I$";
inline constexpr char OUTPUT_FILE_NAME[] = "DATA.$O$";

// The program's folder: the path up to and including its last '\' or '/'. Empty when the
// path holds neither.
std::string program_directory(std::string_view program_path);

// The folder of the program directly followed by file_name; no separator is added.
std::string exchange_path(std::string_view program_path, std::string_view file_name);
