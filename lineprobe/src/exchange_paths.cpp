/*
 * Derives a file's full path from the program's own path by cutting after the last separator and
 * appending the name.
 */
#include "exchange_paths.h"

std::string program_directory(std::string_view program_path) {
  const std::size_t last = program_path.find_last_of("\\/");
  if (last == std::string_view::npos) return {};
  return std::string(program_path.substr(0, last + 1));
}

std::string exchange_path(std::string_view program_path, std::string_view file_name) {
  std::string path = program_directory(program_path);
  path += file_name;
  return path;
}
