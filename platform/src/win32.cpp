#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include "platform/os.h"
#include "read_loop.h"
#include "replace_steps.h"

namespace platform {

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring widen(std::string_view text, UINT code_page) {
  const int n = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string narrow(std::wstring_view wide, UINT code_page) {
  const int n =
      WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
  return text;
}

// The ANSI functions stop at MAX_PATH and at the code page's characters; the wide ones take
// any name, and long paths with the \\?\ prefix.
std::wstring wide_path(const std::string& path) {
  std::wstring wide = widen(path, CP_UTF8);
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
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      return narrow(buf, CP_UTF8);
    }
    buf.resize(buf.size() * 2);
  }
}

std::optional<std::string> current_folder() {
  DWORD need = GetCurrentDirectoryW(0, nullptr);
  if (need == 0) return std::nullopt;
  std::wstring buf(need, L'\0');
  DWORD n = GetCurrentDirectoryW(need, buf.data());
  if (n == 0 || n >= need) return std::nullopt;
  buf.resize(n);
  return narrow(buf, CP_UTF8);
}

std::string path_from_ansi(std::string_view text) { return narrow(widen(text, CP_ACP), CP_UTF8); }
std::string ansi_from_path(std::string_view path) { return narrow(widen(path, CP_UTF8), CP_ACP); }

PathStyle native_path_style() { return PathStyle::windows; }

int native_message_box(const std::string& text, const std::string& caption, unsigned style) {
  return MessageBoxA(nullptr, ansi_from_path(text).c_str(), ansi_from_path(caption).c_str(), style);
}

std::string upper_ansi(std::string text) {
  // A std::string ends in a NUL, so the text can be upper-cased in place as a C string.
  if (!text.empty()) CharUpperA(text.data());
  return text;
}

void prefer_huge_pages(void*, std::size_t) {}

void populate_pages(void*, std::size_t) {}

void reuse_freed_memory() {}

ReadResult read_file(const std::string& path, FileBytes& bytes) {
  // Others may go on reading, appending to or replacing the file meanwhile: we only read it.
  HANDLE file = CreateFileW(wide_path(path).c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ReadResult::not_read;
  ReadResult result = ReadResult::not_read;
  LARGE_INTEGER size{};
  // A pipe or a device would make the read wait or never end.
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size)) {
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
  HANDLE file = CreateFileW(wide_path(path).c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0) size_when_opened_ = static_cast<std::uint64_t>(size.QuadPart);
  return true;
}

long long InputFile::read(char* into, std::size_t room) {
  DWORD done = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), into, room > 0x40000000 ? 0x40000000 : static_cast<DWORD>(room),
                &done, nullptr))
    return -1;
  return static_cast<long long>(done);
}

namespace {

bool write_all(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = data.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(data.size());
    DWORD done = 0;
    if (!WriteFile(file, data.data(), chunk, &done, nullptr) || done == 0) return false;
    data.remove_prefix(done);
  }
  return true;
}

bool seek(HANDLE file, std::size_t offset) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
}

// The file being written in place, as write_in_place wants it.
struct InPlace {
  HANDLE file;
  ReadResult read_all(FileBytes& bytes) const {
    LARGE_INTEGER size{};
    if (!seek(file, 0) || !GetFileSizeEx(file, &size)) return ReadResult::not_read;
    return read_into(bytes, static_cast<std::size_t>(size.QuadPart), [this](char* into, std::size_t room) {
      DWORD done = 0;
      if (!ReadFile(file, into, room > 0x40000000 ? 0x40000000 : static_cast<DWORD>(room), &done, nullptr)) return -1LL;
      return static_cast<long long>(done);
    });
  }
  bool write_at_start(std::string_view data) const { return seek(file, 0) && write_all(file, data); }
  bool set_length(std::size_t size) const { return seek(file, size) && SetEndOfFile(file); }
  bool sync() const { return FlushFileBuffers(file); }
};

OVERLAPPED lock_place() {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(in_place_lock_offset);
  place.OffsetHigh = static_cast<DWORD>(in_place_lock_offset >> 32);
  return place;
}

// Takes the in-place writers' lock, so that two of them and their restores never mix. A lock
// held elsewhere is waited for, but no longer than in_place_lock_wait_ms: a writer that hangs
// must not hang us too.
enum class Locked { yes, busy, unsupported };
Locked lock_for_writing(HANDLE file) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    OVERLAPPED place = lock_place();
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) return Locked::yes;
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) return Locked::unsupported;
    if (GetTickCount64() - start >= in_place_lock_wait_ms) return Locked::busy;
    Sleep(10);
  }
}

WriteResult write_in_place_at(const std::wstring& target, std::string_view data) {
  // Shared as widely as can be: another process may hold it open (the add-on still reading).
  HANDLE file = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return WriteResult::not_created;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return WriteResult::not_created;
  }
  // A system without such locks is written as before.
  const Locked locked = lock_for_writing(file);
  if (locked == Locked::busy) {
    CloseHandle(file);
    return WriteResult::not_created;
  }
  InPlace in_place{file};
  const WriteResult result = write_in_place(in_place, data);
  if (locked == Locked::yes) {
    OVERLAPPED place = lock_place();
    UnlockFileEx(file, 0, 1, 0, &place);
  }
  // The bytes are on disk once synced: a failing close changes nothing there.
  CloseHandle(file);
  return result;
}

bool process_gone(unsigned long long id) {
  if (id > 0xFFFFFFFFull) return true;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
  // No such process answers ERROR_INVALID_PARAMETER; one we may not open is alive.
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// Removes temporary files of name in folder left by a process that is gone (a run killed
// before its rename), once untouched for a while; nothing else.
void remove_leftovers(const std::wstring& folder, const std::string& name) {
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + L".*.tmp").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  FILETIME now_time{};
  GetSystemTimeAsFileTime(&now_time);
  auto ticks = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  const unsigned long long now = ticks(now_time);
  do {
    const auto owner = temp_owner(narrow(found.cFileName, CP_UTF8), name);
    if (!owner || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    // Our own id on a leftover means an earlier process had it: ours are removed before we return.
    const bool gone = *owner == GetCurrentProcessId() || process_gone(*owner);
    const unsigned long long written = ticks(found.ftLastWriteTime);
    if (gone && now > written && (now - written) / 10000000ull >= static_cast<unsigned long long>(stale_after_seconds))
      DeleteFileW((folder + found.cFileName).c_str());
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

// Replaces of one file by processes of this machine take turns, through a mutex named after
// the file: ReplaceFileW may move the old file aside for a moment (wine's does), and another
// replace meanwhile would fail half-way and leave files of its own behind.
class ReplaceTurn {
 public:
  explicit ReplaceTurn(const std::wstring& target) {
    std::wstring key = target;
    CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    unsigned long long hash = 14695981039346656037ull;  // FNV-1a
    for (wchar_t c : key) hash = (hash ^ static_cast<unsigned long long>(c)) * 1099511628211ull;
    wchar_t name[64];
    swprintf(name, 64, L"Local\\roadtools-replace-%016llx", hash);
    mutex_ = CreateMutexW(nullptr, FALSE, name);
    // An abandoned turn (its process killed) passes to us; a turn held over 5 s is skipped.
    held_ = mutex_ && WaitForSingleObject(mutex_, 5000) != WAIT_TIMEOUT;
  }
  ~ReplaceTurn() {
    if (held_) ReleaseMutex(mutex_);
    if (mutex_) CloseHandle(mutex_);
  }
  ReplaceTurn(const ReplaceTurn&) = delete;
  ReplaceTurn& operator=(const ReplaceTurn&) = delete;

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};

// ReplaceFileW on an existing file (it keeps the file's ACL, attributes, alternate data
// streams and creation time), MoveFileExW for a new one. A file held open without delete
// sharing cannot be replaced: that is asked first, so that ReplaceFileW never fails half-way.
// The error, or ERROR_SUCCESS.
DWORD replace_once(const std::wstring& temp, const std::wstring& target, bool exists) {
  if (!exists)
    return MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? ERROR_SUCCESS
               : GetLastError();
  ReplaceTurn turn(target);
  HANDLE probe = CreateFileW(target.c_str(), DELETE, share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(probe);
  return ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
             ? ERROR_SUCCESS
             : GetLastError();
}

// Tries step (which returns ERROR_SUCCESS or its error) again while another replace of the same
// file in progress refuses it for a moment (one of the errors passing, about 1 s at most).
// Whether it succeeded.
template <typename Step, typename Passing>
bool within_a_moment(Step step, Passing passing) {
  const ULONGLONG start = GetTickCount64();
  DWORD pause = 1;
  for (;;) {
    const DWORD error = step();
    if (error == ERROR_SUCCESS) return true;
    if (!passing(error) || GetTickCount64() - start >= 1000) return false;
    Sleep(pause);
    if (pause < 32) pause *= 2;
  }
}

bool move_over(const std::wstring& temp, const std::wstring& target, bool exists) {
  return within_a_moment([&] { return replace_once(temp, target, exists); }, [](DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
  });
}

// A handle that asks for none of the file's bytes, which no sharing mode held by another
// process can refuse. Another replace of the same file in progress (its old name pending
// deletion, its new one not yet there) refuses it for a moment, as it refuses a rename.
HANDLE open_attributes_only(const std::wstring& target) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  within_a_moment(
      [&] {
        handle = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle != INVALID_HANDLE_VALUE ? ERROR_SUCCESS : GetLastError();
      },
      [](DWORD error) {
        return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_FILE_NOT_FOUND;
      });
  return handle;
}

}  // namespace

WriteResult replace_file(const std::string& path, std::string_view data) {
  const std::wstring target = wide_path(path);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  DWORD links = 1;
  FILETIME created{};
  unsigned long long old_size = 0;
  if (exists) {
    // A read-only file, one its user may not write, or a folder is refused as writing would
    // be; replacing it through its folder would not ask.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return WriteResult::not_created;
    HANDLE probe =
        CreateFileW(target.c_str(), GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) return WriteResult::not_created;
    if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
    // Counted through a handle that no sharing mode refuses: the probe above may have been
    // refused for sharing.
    links = 0;
    HANDLE info_handle = open_attributes_only(target);
    if (info_handle != INVALID_HANDLE_VALUE) {
      const bool disk = GetFileType(info_handle) == FILE_TYPE_DISK;
      BY_HANDLE_FILE_INFORMATION info{};
      if (GetFileInformationByHandle(info_handle, &info)) {
        links = info.nNumberOfLinks;
        created = info.ftCreationTime;
        old_size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
      }
      CloseHandle(info_handle);
      if (!disk) return WriteResult::not_created;
    }
  }
  // Every name of a file with several must see the new bytes: it is written in place, and so
  // is a file whose names could not be counted.
  if (links != 1) return write_in_place_at(target, data);

  // The full path ends in its name after the last backslash.
  const std::size_t cut = target.find_last_of(L'\\') + 1;
  const std::wstring folder = target.substr(0, cut);
  const std::string name = narrow(std::wstring_view(target).substr(cut), CP_UTF8);
  remove_leftovers(folder, name);

  // Hidden while it is being written, so that a leftover does not show in the folder.
  static unsigned serial = 0;
  std::wstring temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    // The limit counts UTF-16 units, never more than the UTF-8 bytes it is applied to.
    temp = folder + widen(temp_name(name, GetCurrentProcessId(), serial++, usual_name_limit), CP_UTF8);
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
      break;
  }
  // A folder that takes no new file: the file itself may still be writable.
  if (file == INVALID_HANDLE_VALUE) return exists ? write_in_place_at(target, data) : WriteResult::not_created;

  bool written = write_all(file, data) && FlushFileBuffers(file);
  // What ReplaceFileW keeps, given beforehand where it does not (wine).
  if (exists && (created.dwLowDateTime != 0 || created.dwHighDateTime != 0))
    SetFileTime(file, &created, nullptr, nullptr);
  if (!CloseHandle(file)) written = false;
  // The new file shows as the old one did (not hidden, unless that one was).
  constexpr DWORD kept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD shown = exists && (attributes & kept) ? attributes & kept : FILE_ATTRIBUTE_NORMAL;
  if (!written || !SetFileAttributesW(temp.c_str(), shown)) {
    DeleteFileW(temp.c_str());
    // The new file could not be filled (a full disk): where the new bytes fit in the old
    // ones' room, writing in place takes no more.
    if (!written && exists && data.size() <= old_size) return write_in_place_at(target, data);
    return written ? WriteResult::not_created : WriteResult::not_written;
  }
  if (move_over(temp, target, exists)) return WriteResult::ok;
  DeleteFileW(temp.c_str());
  // Refused (another process holds the file open sharing read and write): write it in place.
  return exists ? write_in_place_at(target, data) : WriteResult::not_created;
}

}  // namespace platform
