#include <windows.h>

#include <cstdlib>

#include "platform/os.h"
#include "read_loop.h"

namespace platform {

namespace {

// The ANSI functions stop at MAX_PATH; the wide ones take long paths with the \\?\ prefix.
std::wstring wide_path(const std::string& path) {
  int n = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), n);
  // A full path (relative names resolved against the working folder, '/' turned into '\\')
  // may carry the prefix.
  DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return wide;
  std::wstring full(need, L'\0');
  DWORD got = GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return wide;
  full.resize(got);
  if (full.size() < MAX_PATH - 12) return full;
  if (full.size() > 2 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  // A network path \\server\share\... takes the form \\?\UNC\server\share\...
  if (full.rfind(L"\\\\", 0) == 0 && full.rfind(L"\\\\?\\", 0) != 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return full;
}

}  // namespace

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
  // A std::string ends in a NUL, so the text can be upper-cased in place as a C string.
  if (!text.empty()) CharUpperA(text.data());
  return text;
}

void prefer_huge_pages(void*, std::size_t) {}

void reuse_freed_memory() {}

ReadResult read_file(const std::string& path, FileBytes& bytes) {
  HANDLE file = CreateFileW(wide_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ReadResult::not_read;
  ReadResult result = ReadResult::not_read;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size)) {
    result = read_into(bytes, static_cast<std::size_t>(size.QuadPart), [file](char* into, std::size_t room) {
      DWORD done = 0;
      if (!ReadFile(file, into, room > 0x40000000 ? 0x40000000 : static_cast<DWORD>(room), &done, nullptr)) return -1LL;
      return static_cast<long long>(done);
    });
  }
  CloseHandle(file);
  return result;
}

InputFile::~InputFile() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool InputFile::open(const std::string& path) {
  HANDLE file = CreateFileW(wide_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

long long InputFile::read(char* into, std::size_t room) {
  DWORD done = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), into, room > 0x40000000 ? 0x40000000 : static_cast<DWORD>(room),
                &done, nullptr))
    return -1;
  return static_cast<long long>(done);
}

WriteResult replace_file(const std::string& path, std::string_view data) {
  static unsigned counter = 0;
  std::string temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = path + ".tmp" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(counter++);
    file = CreateFileW(wide_path(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  if (written && MoveFileExW(wide_path(temp).c_str(), wide_path(path).c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return WriteResult::ok;
  DeleteFileW(wide_path(temp).c_str());
  return written ? WriteResult::not_created : WriteResult::not_written;
}

}  // namespace platform
