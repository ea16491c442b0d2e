// The Windows build of the test tool; see platform_tool_posix.cpp for what it does. Here the
// held file's sharing is that of CreateFileW, and PROGRAM is started with its path as written,
// so that a relative path stays relative in the program's own argument 0. Here alone,
// "run --lock writers" also takes the in-place writers' lock on the held file, as a writer
// that hangs would hold it, until the end.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "entries_beside.h"
#include "platform/os.h"
#include "replace_steps.h"

namespace {

std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

int replace(const wchar_t* target, const wchar_t* source) {
  platform::FileBytes bytes;
  if (platform::read_file(utf8(source), bytes) != platform::ReadResult::ok) return 3;
  switch (platform::replace_file(utf8(target), bytes.view())) {
    case platform::WriteResult::ok: return 0;
    case platform::WriteResult::not_created: return 1;
    case platform::WriteResult::not_written: return 2;
  }
  return 3;
}

// What ReplaceFileW keeps, as one line: "attributes <hex> created <100-ns ticks> links <n>".
int describe(const wchar_t* path) {
  HANDLE file = CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool got = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!got) return 1;
  const unsigned long long created =
      (static_cast<unsigned long long>(info.ftCreationTime.dwHighDateTime) << 32) | info.ftCreationTime.dwLowDateTime;
  std::printf("attributes %lx created %llu links %lu\n", static_cast<unsigned long>(info.dwFileAttributes), created,
              static_cast<unsigned long>(info.nNumberOfLinks));
  return 0;
}

// Gives the file attributes a plain write would not (hidden, archive, not indexed) and a
// creation time long past, so that a replace that loses them shows it.
int mark(const wchar_t* path) {
  if (!SetFileAttributesW(path, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED))
    return 1;
  HANDLE file = CreateFileW(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  SYSTEMTIME long_ago{2001, 2, 0, 3, 4, 5, 6, 0};
  FILETIME created{};
  const bool set = SystemTimeToFileTime(&long_ago, &created) && SetFileTime(file, &created, nullptr, nullptr);
  CloseHandle(file);
  return set ? 0 : 1;
}

// One word of a command line as the C runtime splits it again.
std::wstring quoted(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
    } else {
      if (c == L'"') out.append(backslashes + 1, L'\\');
      backslashes = 0;
    }
    out += c;
  }
  out.append(backslashes, L'\\');
  return out + L"\"";
}

DWORD sharing(const std::wstring& letters) {
  DWORD share = 0;
  for (wchar_t c : letters) {
    if (c == L'r') share |= FILE_SHARE_READ;
    if (c == L'w') share |= FILE_SHARE_WRITE;
    if (c == L'd') share |= FILE_SHARE_DELETE;
  }
  return share;
}

// Until a program started makes a file beside the held one (its temporary file, just before
// its rename), for at most 20 s.
void wait_for_new_entry(const std::filesystem::path& file, std::size_t entries_before) {
  for (int waited = 0; waited < 20000 && entries_beside(file) <= entries_before; ++waited) Sleep(1);
}

int run(int argc, wchar_t** argv) {
  const wchar_t* hold = nullptr;
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  int times = 1;
  int release_after = -1;
  bool lock_writers = false;
  int i = 2;
  for (; i < argc && std::wcscmp(argv[i], L"--") != 0; i += 2) {
    if (i + 1 >= argc) return 125;
    if (!std::wcscmp(argv[i], L"--hold")) hold = argv[i + 1];
    else if (!std::wcscmp(argv[i], L"--share")) share = sharing(argv[i + 1]);
    else if (!std::wcscmp(argv[i], L"--times")) times = _wtoi(argv[i + 1]);
    else if (!std::wcscmp(argv[i], L"--release-after-new-file")) release_after = _wtoi(argv[i + 1]);
    else if (!std::wcscmp(argv[i], L"--lock") && !std::wcscmp(argv[i + 1], L"writers")) lock_writers = true;
    else return 125;
  }
  if (i + 1 >= argc || times < 1) return 125;
  HANDLE held = INVALID_HANDLE_VALUE;
  std::size_t entries_before = 0;
  if (hold) {
    entries_before = entries_beside(hold);
    held =
        CreateFileW(hold, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 124;
    if (lock_writers) {
      OVERLAPPED place{};
      place.Offset = static_cast<DWORD>(platform::in_place_lock_offset);
      place.OffsetHigh = static_cast<DWORD>(platform::in_place_lock_offset >> 32);
      if (!LockFileEx(held, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) return 124;
    }
  }

  std::wstring command_line;
  for (int k = i + 1; k < argc; ++k) command_line += (command_line.empty() ? L"" : L" ") + quoted(argv[k]);
  std::vector<HANDLE> started;
  for (int k = 0; k < times; ++k) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring line = command_line;  // CreateProcessW may write into it
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
      CloseHandle(process.hThread);
      started.push_back(process.hProcess);
    }
  }
  if (held != INVALID_HANDLE_VALUE && release_after >= 0) {
    wait_for_new_entry(hold, entries_before);
    Sleep(static_cast<DWORD>(release_after));
    CloseHandle(held);
    held = INVALID_HANDLE_VALUE;
  }
  int first_failure = static_cast<int>(started.size()) == times ? 0 : 126;
  for (HANDLE process : started) {
    WaitForSingleObject(process, INFINITE);
    DWORD code = 128;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    std::printf("%lu\n", static_cast<unsigned long>(code));
    if (first_failure == 0) first_failure = static_cast<int>(code);
  }
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  return first_failure;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // the statuses read the same as the Linux build's
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"replace" && argc == 4) return replace(argv[2], argv[3]);
  if (command == L"run") return run(argc, argv);
  if (command == L"describe" && argc == 3) return describe(argv[2]);
  if (command == L"mark" && argc == 3) return mark(argv[2]);
  std::fprintf(stderr,
               "usage: platform_tool replace TARGET SOURCE\n"
               "       platform_tool describe FILE | mark FILE\n"
               "       platform_tool run [--hold FILE] [--share r|rw|rwd] [--lock writers]\n"
               "                         [--release-after-new-file MS] [--times N] -- PROGRAM [ARGUMENTS...]\n");
  return 125;
}
