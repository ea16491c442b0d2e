#pragma once
// The situations in which a program replaces a file, as users meet them, as one table that
// every program's end-to-end suite runs against its own file (and the platform tool's against
// the OS layer itself). Each case says whether the new bytes stand afterwards; where they do
// not, the old ones must, byte for byte, with no other file left beside them.

#include <sys/resource.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "e2e.h"

namespace e2e {

struct ReplaceCase {
  const char* name;
  bool folder_takes_new_files = true;   // otherwise no new file may be made beside the file
  bool sticky_folder = false;           // world-writable and sticky; the file belongs to another user
  bool file_writable = true;            // by the user that runs the program (else the read-only attribute)
  const char* held_sharing = nullptr;   // another process holds the file open to read and write, sharing "rw" or "r"
  bool full_disk = false;               // room for the old bytes, not for the new
  bool replaced = true;                 // the new bytes stand afterwards
  bool replaced_on_windows = true;      // the same for the Windows program
  bool written_in_place_failed = false; // the failure came while writing (not_written), not before
  bool native_only = false;             // needs rights or limits that reach only a native program
};

extern const std::vector<ReplaceCase> REPLACE_CASES;

void PrintTo(const ReplaceCase& c, std::ostream* os);
std::string case_name(const ReplaceCase& c);

// Why the case cannot run here (a Windows program, or not root for another user's file).
std::optional<std::string> cannot_run(const ReplaceCase& c);

// Whether the new bytes are to stand for the program under test.
bool replaced(const ReplaceCase& c);

// The file's permissions that the case sets up and that must hold afterwards: 0666, or 0444
// for a file that may not be written.
fs::perms permissions_of(const ReplaceCase& c);

// Sets the case up around target (which already holds its old bytes), runs exe with args in
// cwd as the case wants it (as a user the rights bind, holding the file open, under a file
// size limit of full_disk_bytes), and gives the folder its rights back.
Result run_replace_case(const ReplaceCase& c, const fs::path& exe, const std::vector<std::string>& args,
                        const fs::path& cwd, const fs::path& target, rlim_t full_disk_bytes);

// Files planted beside target that look like what a replace of it leaves: those a replace
// must remove (a gone process's, untouched for long) and those it must leave as they are
// (too recent, a living process's, another name's, a folder, a name only alike).
struct Leftovers {
  std::set<std::string> stale;
  std::set<std::string> kept;
};
Leftovers plant_leftovers(const fs::path& target);

// A natively run program traced by strace with these options (before "--" and the program).
Result run_traced(const fs::path& exe, const std::vector<std::string>& args, const fs::path& cwd,
                  const std::vector<std::string>& strace_options);

// Whether a strace log (taken with -y) shows target renamed into place and then its folder synced.
bool folder_synced_after_rename(const std::string& log, const fs::path& target);

// Sets a file's time of last change back by this many seconds.
void age(const fs::path& path, int seconds);

// The names in a folder, to see that nothing was left beside a file.
std::set<std::string> names_in(const fs::path& folder);

// The test tool beside the program under test (its Linux or Windows build alike).
fs::path tool();

// Lowers the file-size limit of the test process, and so of the programs it starts, to stand
// in for a full disk. SIGXFSZ keeps its default: a program must not let the first write past
// the limit end it half way.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
};

}  // namespace e2e
