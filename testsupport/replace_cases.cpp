#include "replace_cases.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <string_view>
#include <ostream>
#include <sstream>

namespace e2e {

namespace {

// Pieces joined into one string (g++ 12 warns wrongly on some chains of operator+).
std::string joined(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text += piece;
  return text;
}

}  // namespace

const std::vector<ReplaceCase> REPLACE_CASES = {
    // A shared install folder, or a user without the right to make files there.
    {.name = "FolderTakesNoNewFile", .folder_takes_new_files = false, .native_only = true},
    // Written in place, and the write fails: the old bytes are put back.
    {.name = "FolderTakesNoNewFileDiskFull", .folder_takes_new_files = false, .full_disk = true, .replaced = false,
     .written_in_place_failed = true, .native_only = true},
    // No right to write the file itself (under wine: the read-only attribute).
    {.name = "ReadOnlyFile", .file_writable = false, .replaced = false, .replaced_on_windows = false},
    // The rename is refused (sticky folder), but the file is writable by our user.
    {.name = "StickyFolderFileOfAnotherUser", .sticky_folder = true, .native_only = true},
    // The add-on still reading the earlier file through the C library.
    {.name = "HeldOpenSharingReadWrite", .held_sharing = "rw"},
    // Held without write sharing: Windows lets neither the rename nor a write through.
    {.name = "HeldOpenSharingRead", .held_sharing = "r", .replaced_on_windows = false},
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }
std::string case_name(const ReplaceCase& c) { return c.name; }

std::optional<std::string> cannot_run(const ReplaceCase& c) {
  if (c.native_only && !native()) return "rights and limits reach only a native program";
  if (c.sticky_folder && ::geteuid() != 0) return "another user's file needs the suite to run as root";
  return std::nullopt;
}

bool replaced(const ReplaceCase& c) { return native() ? c.replaced : c.replaced_on_windows; }

fs::perms permissions_of(const ReplaceCase& c) {
  using fs::perms;
  const perms read = perms::owner_read | perms::group_read | perms::others_read;
  return c.file_writable ? read | perms::owner_write | perms::group_write | perms::others_write : read;
}

Result run_replace_case(const ReplaceCase& c, const fs::path& exe, const std::vector<std::string>& args,
                        const fs::path& cwd, const fs::path& target, rlim_t full_disk_bytes) {
  using fs::perms;
  const fs::path folder = target.parent_path();
  // Under wine a file without write bits shows the read-only attribute.
  fs::permissions(target, permissions_of(c));
  if (!c.folder_takes_new_files)
    fs::permissions(folder, perms::owner_write | perms::group_write | perms::others_write, fs::perm_options::remove);
  if (c.sticky_folder) fs::permissions(folder, perms::all | perms::sticky_bit);

  Result r;
  if (c.held_sharing) {
    std::vector<std::string> words = {"run",           "--hold", seen_path(target), "--share",
                                      c.held_sharing, "--",     seen_path(exe)};
    words.insert(words.end(), args.begin(), args.end());
    r = run(tool(), words, cwd);
    r.output.clear();  // the tool's own report of the status
  } else if (c.full_disk) {
    FileSizeLimit limit(full_disk_bytes);
    r = run_unprivileged(exe, args, cwd);
  } else {
    r = native() ? run_unprivileged(exe, args, cwd) : run(exe, args, cwd);
  }
  fs::permissions(folder, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                              perms::others_exec);
  return r;
}

void age(const fs::path& path, int seconds) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

Leftovers plant_leftovers(const fs::path& target) {
  const fs::path folder = target.parent_path();
  const std::string name = target.filename().string();
  // No process has an id this large on Linux (pid_max is at most 2^22) nor on Windows here.
  const std::string gone = "99999999";
  Leftovers planted;
  auto plant = [&](const std::string& entry, bool stale, int seconds_old) {
    write_file(folder / entry, "left by " + entry);
    age(folder / entry, seconds_old);
    (stale ? planted.stale : planted.kept).insert(entry);
  };
  auto hidden = [&name](const std::string& tail) { return joined({".", name, tail}); };
  plant(hidden("." + gone + "-0.tmp"), true, 3600);
  plant(hidden("." + gone + "-7.tmp"), true, 120);
  plant(hidden(".99999998-0.tmp"), false, 0);  // its writer may be elsewhere, still writing
  plant(name + ".tmp" + gone + "_0", false, 3600);  // not our pattern
  plant(hidden("." + gone + "-0.tmp.keep"), false, 3600);
  plant(hidden("x." + gone + "-0.tmp"), false, 3600);  // another file's
  // A living process's: natively this test's own (its id means nothing under wine).
  if (native()) plant(hidden(joined({".", std::to_string(::getpid()), "-0.tmp"})), false, 3600);
  const std::string folder_entry = hidden(".99999997-0.tmp");
  fs::create_directory(folder / folder_entry);
  age(folder / folder_entry, 3600);
  planted.kept.insert(folder_entry);
  return planted;
}

Result run_traced(const fs::path& exe, const std::vector<std::string>& args, const fs::path& cwd,
                  const std::vector<std::string>& strace_options) {
  std::vector<std::string> words = strace_options;
  words.push_back("--");
  words.push_back(exe.string());
  words.insert(words.end(), args.begin(), args.end());
  // LeakSanitizer cannot work under a tracer: a sanitized build would end with a failure.
  const char* asan = std::getenv("ASAN_OPTIONS");
  return run("strace", words, cwd, {joined({"ASAN_OPTIONS=", asan ? asan : "", asan ? ":" : "", "detect_leaks=0"})});
}

bool folder_synced_after_rename(const std::string& log, const fs::path& target) {
  // rename(".x.1-0.tmp", "<folder>/x") = 0 (or "x" alone), then fsync(3</folder>) = 0: -y names the fd.
  const std::string renamed = joined({target.filename().string(), "\") = 0"});
  const std::string synced = joined({"<", target.parent_path().string(), ">) = 0"});
  bool seen_rename = false;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("rename") != std::string::npos && line.ends_with(renamed)) seen_rename = true;
    if (seen_rename && line.find("fsync(") != std::string::npos && line.ends_with(synced)) return true;
  }
  return false;
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

fs::path tool() { return program().parent_path() / ("platform_tool" + program().extension().string()); }

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  ::getrlimit(RLIMIT_FSIZE, &old_);
  rlimit lower = old_;
  lower.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &lower);
}

FileSizeLimit::~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

}  // namespace e2e
