#pragma once
// End-to-end test support: start a built program in a scratch folder laid out like the
// add-on's (ROOT/bin/<program>), feed it files, and read back files and exit status.
//
// The program under test comes from the environment, so that one case table serves the
// Linux build and the Windows build under wine:
//   E2E_PROGRAM  path of the built program (required); a .exe runs under wine, headless,
//                in the prefix BIN/../wineprefix
//   E2E_RUNNER   optional command that starts it instead

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

// A message box the Windows program asked for, as wine's relay trace of MessageBoxA shows it.
struct Box {
  std::string text;
  std::string caption;
  unsigned style = 0;
  bool operator==(const Box&) const = default;
};

struct Result {
  int status = -1;     // exit status; -1 when the program did not end normally
  std::string output;  // standard output
  std::string errors;  // standard error (on Linux the box writes "caption: text" here); empty under wine
  std::vector<Box> boxes;  // under wine: every MessageBoxA call, with its style
  std::string log;         // under wine: all of standard error, wine's own messages included
};

// True when the program runs natively, so that its message box text can be read on stderr.
bool native();

// A path as the program sees it: unchanged natively, as drive Z: with '\' under wine.
std::string seen_path(const fs::path& path);

// The wine prefix a Windows program runs in (empty for a native program).
fs::path wine_prefix();

// The built program named by E2E_PROGRAM.
fs::path program();

class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const fs::path& root() const { return root_; }
  fs::path bin() const { return root_ / "bin"; }

  // Copies the program under test into bin/ and returns its path there.
  fs::path install() const;

  void write(const fs::path& relative, const std::string& bytes) const;
  std::string read(const fs::path& relative) const;
  bool exists(const fs::path& relative) const;

 private:
  fs::path root_;
};

// Runs exe (through E2E_RUNNER if set) with args in folder cwd; standard input is empty.
// extra_env entries ("NAME=value") are added to the environment.
Result run(const fs::path& exe, const std::vector<std::string>& args, const fs::path& cwd,
           const std::vector<std::string>& extra_env = {});

// A program under test started without waiting for it, so that a test can drive its windows
// meanwhile: as run, but ended by wait(), or killed when the object goes.
class Started {
 public:
  Started(const fs::path& exe, const std::vector<std::string>& args, const fs::path& cwd,
          const std::vector<std::string>& extra_env = {});
  ~Started();
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  // Waits for the end (at most seconds, unless negative); a program still running then is
  // killed and gives status -1.
  Result wait(double seconds = -1);

  // True once the program has ended (wait() then returns at once with its status).
  bool ended();

 private:
  friend Result run_tool(const std::vector<std::string>&, const std::vector<std::string>&);
  Started(std::vector<std::string> words, const fs::path& cwd, const std::vector<std::string>& env,
          bool program_under_test);

  int pid_ = -1;
  std::optional<int> wstatus_;  // the waitpid status, once ended() saw the end
  bool program_under_test_ = false;
  char out_name_[20] = "/tmp/e2e-outXXXXXX";
  char err_name_[20] = "/tmp/e2e-errXXXXXX";
};

// Runs a tool of this host (words[0] found on PATH) in the working folder, never under a
// runner: xdotool, for instance. extra_env as for run.
Result run_tool(const std::vector<std::string>& words, const std::vector<std::string>& extra_env = {});

// Waits, at most seconds, until the wine session of the prefix has ended. A program started
// afterwards begins a session of its own: one started while a headless session lingers
// joins that session and gets no window on its X server.
void end_wine_session(double seconds = 30);

// A private X server (Xvfb) for the tests that drive real windows, on a free display,
// stopped when the object goes.
class VirtualScreen {
 public:
  VirtualScreen(int width, int height);
  ~VirtualScreen();
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  // The environment entry that puts a program on this screen.
  std::string display_entry() const { return "DISPLAY=" + display_; }

 private:
  int pid_ = -1;
  std::string display_;
};

// As run, but as a user without rights of its own: "nobody" (through setpriv) when the tests
// run as root, whom permission bits do not bind; otherwise this user. Native programs only:
// throws for a program that needs a runner.
Result run_unprivileged(const fs::path& exe, const std::vector<std::string>& args, const fs::path& cwd,
                        const std::vector<std::string>& extra_env = {});

// As run, but as user uid in group gid and no other (through setpriv) when the tests run as
// root; as this user otherwise. Native programs only.
Result run_as(unsigned uid, unsigned gid, const fs::path& exe, const std::vector<std::string>& args,
              const fs::path& cwd);

// A run in a folder deeper than PATH_MAX, which no absolute path the system takes can name:
// made under root one 200-byte name at a time, the native program copied into it and started
// there as "./<its name>". folder is its path as text; file the bytes of the named file in it
// after the run, when there is one. The deep folders are removed afterwards.
struct DeepRun {
  Result result;
  std::string folder;
  std::optional<std::string> file;
};
DeepRun run_in_deep_folder(const fs::path& root, const fs::path& exe, const std::vector<std::string>& args,
                           const std::string& file_name);

// The run showed exactly this one box: natively read from standard error (where the style
// does not show), under wine from the trace of MessageBoxA, style included.
void expect_box(const Result& r, const std::string& caption, const std::string& text, unsigned style);

// The run showed no box.
void expect_no_box(const Result& r);

// Files as bytes, for comparisons that must hold byte for byte.
std::string read_file(const fs::path& path);
void write_file(const fs::path& path, const std::string& bytes);

}  // namespace e2e
