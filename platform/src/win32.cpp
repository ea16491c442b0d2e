#include <windows.h>

#include "platform/os.h"

namespace platform {

std::string program_path() {
  // Grow the buffer until the whole path fits: no path is ever truncated.
  std::string buf(MAX_PATH, '\0');
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

std::optional<std::string> current_folder() {
  DWORD need = GetCurrentDirectoryA(0, nullptr);
  if (need == 0) return std::nullopt;
  std::string buf(need, '\0');
  DWORD n = GetCurrentDirectoryA(need, buf.data());
  if (n == 0 || n >= need) return std::nullopt;
  buf.resize(n);
  return buf;
}

int native_message_box(const std::string& text, const std::string& caption, unsigned style) {
  return MessageBoxA(nullptr, text.c_str(), caption.c_str(), style);
}

std::string upper_ansi(std::string text) {
  if (!text.empty()) CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

WriteResult replace_file(const std::string& path, std::string_view data) {
  static unsigned counter = 0;
  std::string temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = path + ".tmp" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(counter++);
    file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return WriteResult::not_created;

  bool written = true;
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0 && written) {
    DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD done = 0;
    if (!WriteFile(file, p, chunk, &done, nullptr) || done == 0) written = false;
    p += done;
    left -= done;
  }
  if (written && !FlushFileBuffers(file)) written = false;
  if (!CloseHandle(file)) written = false;
  if (written && MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return WriteResult::ok;
  DeleteFileA(temp.c_str());
  return written ? WriteResult::not_created : WriteResult::not_written;
}

}  // namespace platform
