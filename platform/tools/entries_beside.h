#pragma once
// What both builds of the platform tool share.

#include <filesystem>
#include <system_error>

// The number of entries in the folder that holds file.
inline std::size_t entries_beside(const std::filesystem::path& file) {
  std::error_code ec;
  std::size_t n = 0;
  for (auto it = std::filesystem::directory_iterator(file.parent_path(), ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++n;
  return n;
}
