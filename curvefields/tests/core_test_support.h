#pragma once
// Small helpers shared by the core's tests.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "settings.h"

namespace core_test {

// The message of the settings::Error that action raises, or "no error".
inline std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const settings::Error& e) {
    return e.what();
  }
  return "no error";
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace core_test
