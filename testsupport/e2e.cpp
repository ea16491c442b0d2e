/*
 * Runs programs under test and host tools as child processes for the end-to-end tests, and returns
 * their exit status, output and message boxes. E2E_PROGRAM names the program, and an .exe
 * extension switches on wine, its environment and Z: paths. Both run and run_tool build a Started,
 * whose constructor spawns the child with its output going to two temporary files; wait then reaps
 * the child, reads and removes those files and, for a Windows program, picks the boxes out of
 * wine's relay trace. Scratch supplies the folder a test works in, and run_in_deep_folder forks by
 * itself because its folder lies beyond what a path can name.
 */
#include "e2e.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace e2e {

namespace {

// A Windows program on this Linux host runs under wine unless E2E_RUNNER names another runner.
bool windows_program() {
  const char* p = std::getenv("E2E_PROGRAM");
  return p && fs::path(p).extension() == ".exe";
}

// E2E_RUNNER is split at white space with no quoting, so "a -b" gives two words. When it is set it
// replaces wine altogether, and the words go in front of the program's path.
std::vector<std::string> runner_words() {
  std::vector<std::string> words;
  if (const char* r = std::getenv("E2E_RUNNER")) {
    std::istringstream in(r);
    for (std::string w; in >> w;) words.push_back(w);
  } else if (windows_program()) {
    words.push_back("wine");
  }
  return words;
}

// Under wine: headless (a message box then fails at once, as on a locked desktop), in the
// prefix that the build prepared beside the Windows programs, quiet but for the relay trace
// of MessageBoxA, which that prefix limits to this one call.
std::vector<std::string> wine_environment() {
  if (!windows_program()) return {};
  return {"WINEDEBUG=-all,+relay", "DISPLAY=", "WINEPREFIX=" + wine_prefix().string()};
}

// A code point as UTF-8.
void append_utf8(std::string& out, unsigned c) {
  // Three bytes are enough because the caller passes at most four hex digits. For example 0x20ac
  // becomes e2 82 ac: 2 from the top four bits, then 02 and 2c from two groups of six.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xe0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// A quoted string of the relay trace at p ('"' already passed), with its escapes undone.
// Wide strings (L"...") write other characters as \XXXX; they come back as UTF-8.
std::string relay_string(const std::string& line, std::size_t& p, bool wide) {
  // On return p stands just past the closing quote, so the caller can search on from there for the
  // next argument.
  std::string out;
  while (p < line.size() && line[p] != '"') {
    char c = line[p++];
    if (c == '\\' && p < line.size()) {
      c = line[p++];
      if (c == 'n') c = '\n';
      else if (c == 'r') c = '\r';
      else if (c == 't') c = '\t';
      else if (c == 'x' && !wide && p + 1 < line.size()) {
        // A narrow \xe9 becomes the single byte e9; the text stays in the program's own code page.
        c = static_cast<char>(std::stoi(line.substr(p, 2), nullptr, 16));
        p += 2;
      } else if (wide && std::isxdigit(static_cast<unsigned char>(c)) && p + 2 < line.size()) {
        // The first digit has already been consumed, so the four start at p - 1: \00e9 gives 0xe9,
        // written as c3 a9. The continue keeps that first digit from being appended as well.
        append_utf8(out, static_cast<unsigned>(std::stoul(line.substr(p - 1, 4), nullptr, 16)));
        p += 3;
        continue;
      }
    }
    // An escape with no case above, such as \" or \\, lands here with its backslash dropped and
    // the character itself kept.
    out += c;
  }
  ++p;
  return out;
}

// "Call user32.MessageBoxA(00000000,00c939d0 "text",14002a030 "caption",00000030) ret=..."
// or the same of MessageBoxW with L"text" and L"caption".
std::vector<Box> relay_boxes(const std::string& errors) {
  // A trace line that lacks a quoted text, a quoted caption or a comma after them adds no box; the
  // others come out in the order of the calls.
  std::vector<Box> boxes;
  std::istringstream lines(errors);
  for (std::string line; std::getline(lines, line);) {
    bool wide = false;
    std::size_t p = line.find("Call user32.MessageBoxA(");
    if (p == std::string::npos) {
      p = line.find("Call user32.MessageBoxW(");
      wide = true;
    }
    if (p == std::string::npos) continue;
    Box box;
    p = line.find('"', p);
    if (p == std::string::npos) continue;
    box.text = relay_string(line, ++p, wide);
    p = line.find('"', p);
    if (p == std::string::npos) continue;
    box.caption = relay_string(line, ++p, wide);
    p = line.find(',', p);
    if (p == std::string::npos) continue;
    // The parse stops at the first character that is no hex digit, so "00000030) ret=..." gives
    // 0x30.
    box.style = static_cast<unsigned>(std::stoul(line.substr(p + 1), nullptr, 16));
    boxes.push_back(box);
  }
  return boxes;
}

}  // namespace

void expect_box(const Result& r, const std::string& caption, const std::string& text, unsigned style) {
  if (native()) {
    // A native program reports the box as one line on standard error, which must hold nothing
    // else. The style does not appear there and goes unchecked.
    EXPECT_EQ(r.errors, caption + ": " + text + "\n");
  } else {
    EXPECT_EQ(r.boxes, (std::vector<Box>{{text, caption, style}}));
  }
}

void expect_no_box(const Result& r) {
  // One of the two checks does the work in each case: under wine, wait has moved the trace to log
  // and left errors empty, while without a Windows program no boxes are ever parsed.
  EXPECT_EQ(r.errors, "");
  EXPECT_TRUE(r.boxes.empty());
}

std::string seen_path(const fs::path& path) {
  if (!windows_program()) return path.string();
  // Wine shows the host's root folder as drive Z:, so /tmp/a becomes Z:\tmp\a. The path must be
  // absolute for this to hold.
  std::string text = "Z:" + path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

fs::path wine_prefix() {
  if (!windows_program()) return {};
  if (const char* p = std::getenv("WINEPREFIX")) return p;
  // With no WINEPREFIX set, /b/bin/x.exe gives /b/wineprefix. E2E_PROGRAM is known to be set here,
  // since windows_program has just found its extension.
  return fs::path(std::getenv("E2E_PROGRAM")).parent_path().parent_path() / "wineprefix";
}

// Native means that no runner stands in front, so a Linux program started through E2E_RUNNER does
// not count.
bool native() { return runner_words().empty(); }

fs::path program() {
  const char* p = std::getenv("E2E_PROGRAM");
  if (!p || !*p) throw std::runtime_error("E2E_PROGRAM is not set");
  // Made absolute because children are started in other folders, where a relative path would lead
  // elsewhere.
  return fs::absolute(p);
}

Scratch::Scratch() {
  std::random_device rd;
  // The random number together with the process id keeps test binaries that run at the same time
  // out of each other's folders.
  root_ = fs::temp_directory_path() / ("e2e-" + std::to_string(rd()) + std::to_string(::getpid()));
  fs::create_directories(root_ / "bin");
}

Scratch::~Scratch() {
  // Errors go into ec throughout, because an exception leaving a destructor would end the whole
  // test binary.
  std::error_code ec;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  // The walk visits what is inside the root but not the root itself, which needs its write
  // permission back too before its entries can be removed.
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

fs::path Scratch::install() const {
  fs::path src = program();
  fs::path dst = bin() / src.filename();
  fs::copy_file(src, dst, fs::copy_options::overwrite_existing);
  return dst;
}

void Scratch::write(const fs::path& relative, const std::string& bytes) const {
  fs::create_directories((root_ / relative).parent_path());
  write_file(root_ / relative, bytes);
}

std::string Scratch::read(const fs::path& relative) const { return read_file(root_ / relative); }

bool Scratch::exists(const fs::path& relative) const { return fs::exists(root_ / relative); }

namespace {

std::vector<std::string> setpriv_words(unsigned uid, unsigned gid, const fs::path& exe,
                                       const std::vector<std::string>& args) {
  // Without --clear-groups the program would keep the supplementary groups of root and could reach
  // files that the given user may not.
  std::vector<std::string> words = {"--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
                                    "--clear-groups", exe.string()};
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

}  // namespace

Result run_unprivileged(const fs::path& exe, const std::vector<std::string>& args, const fs::path& cwd,
                        const std::vector<std::string>& extra_env) {
  if (!native()) throw std::runtime_error("run_unprivileged needs a native program");
  // Root passes most permission checks, so a test of refused access needs another user. A caller
  // who is not root is unprivileged already and runs the program directly.
  if (::geteuid() != 0) return run(exe, args, cwd, extra_env);
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) throw std::runtime_error("no user nobody to run as");
  return run("setpriv", setpriv_words(nobody->pw_uid, nobody->pw_gid, exe, args), cwd, extra_env);
}

Result run_as(unsigned uid, unsigned gid, const fs::path& exe, const std::vector<std::string>& args,
              const fs::path& cwd) {
  if (!native()) throw std::runtime_error("run_as needs a native program");
  // Only root can change to another user; for others uid and gid are ignored and the program runs
  // as the caller.
  if (::geteuid() != 0) return run(exe, args, cwd);
  return run("setpriv", setpriv_words(uid, gid, exe, args), cwd);
}

DeepRun run_in_deep_folder(const fs::path& root, const fs::path& exe, const std::vector<std::string>& args,
                           const std::string& file_name) {
  if (!native()) throw std::runtime_error("run_in_deep_folder needs a native program");
  const std::string name(200, 'd');
  constexpr int depth = 22;  // 22 x 201 bytes: past PATH_MAX (4096)
  DeepRun deep;
  deep.folder = root.string();
  for (int k = 0; k < depth; ++k) deep.folder += "/" + name;
  const std::string exe_text = exe.string(), program = "./" + exe.filename().string();
  // The child opens these after it has changed folder, so root and exe must be absolute paths.
  const std::string out = (root / "deep.out").string(), err = (root / "deep.err").string();
  const std::string kept = (root / "deep.file").string();
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // Only a process that walks into the folder step by step gets there: a child does it all.
  const pid_t child = ::fork();
  // The child leaves only through _exit, so the test framework's copied state and unflushed output
  // are not run or written a second time. Statuses 120 to 124 tell which step around the program
  // failed, and reach the caller in result.status like a status of the program.
  if (child == 0) {
    auto copy = [](int from, int to) {
      char piece[65536];
      ssize_t n;
      while ((n = ::read(from, piece, sizeof piece)) > 0)
        if (::write(to, piece, static_cast<std::size_t>(n)) != n) return false;
      return n == 0;
    };
    if (::chdir(root.c_str()) != 0) ::_exit(120);
    // Each step names a single folder of 200 characters, within the 255 a name may have, so no
    // call ever sees the long path.
    for (int k = 0; k < depth; ++k)
      if (::mkdir(name.c_str(), 0755) != 0 || ::chdir(name.c_str()) != 0) ::_exit(121);
    const int from = ::open(exe_text.c_str(), O_RDONLY);
    const int to = ::open(program.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0755);
    // The copy must be closed for writing before it is started, since Linux refuses to execute a
    // file that is open for writing.
    if (from < 0 || to < 0 || !copy(from, to) || ::close(to) != 0) ::_exit(122);
    ::close(from);
    // A second fork, because this process has to outlive the program: it stands in the deep folder
    // and can still open the file by its short name.
    const pid_t run = ::fork();
    if (run == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(in, 0);
      ::dup2(o, 1);
      ::dup2(e, 2);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    if (run < 0 || ::waitpid(run, &status, 0) != run) ::_exit(123);
    const int file = ::open(file_name.c_str(), O_RDONLY);
    // A file that the program did not make is no error: nothing is copied to kept, and deep.file
    // is left unset.
    if (file >= 0) {
      const int copied = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (copied < 0 || !copy(file, copied)) ::_exit(124);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) throw std::runtime_error("cannot start the deep run");
  deep.result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  deep.result.output = read_file(out);
  // A sanitizer's runtime warns there that it cannot name the executable: not the program's words.
  std::istringstream lines(read_file(err));
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with("==")) deep.result.errors += line + "\n";
  if (fs::exists(kept)) deep.file = read_file(kept);
  // rm walks a tree of any depth; the path library stops at PATH_MAX.
  run_tool({"rm", "-rf", (root / name).string()});
  return deep;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

namespace {

// The environment of this process with entries added; later entries win.
std::vector<std::string> environment_with(const std::vector<std::vector<std::string>>& additions) {
  std::vector<std::string> env_store;
  for (char** e = environ; *e; ++e) env_store.emplace_back(*e);
  for (const auto& entries : additions) {
    for (const auto& entry : entries) {
      // The name keeps its '=', so DISPLAY= does not also remove a variable such as DISPLAYS=.
      // Every entry must therefore contain one.
      const std::string name = entry.substr(0, entry.find('=') + 1);
      std::erase_if(env_store, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
      env_store.push_back(entry);
    }
  }
  return env_store;
}

}  // namespace

Started::Started(std::vector<std::string> words, const fs::path& cwd, const std::vector<std::string>& env,
                 bool program_under_test)
    : program_under_test_(program_under_test) {
  std::vector<char*> argv;
  // The pointers lead into words, which is taken by value so that it is writable and lives until
  // the spawn is done.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_store = env;
  std::vector<char*> envp;
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Output goes to files, not pipes, so that a chatty runner can never block the child.
  int out_fd = ::mkstemp(out_name_);
  int err_fd = ::mkstemp(err_name_);
  if (out_fd < 0 || err_fd < 0) throw std::runtime_error("cannot make output files");

  // Change folder around the spawn (each test binary starts one process at a time).
  fs::path here = fs::current_path();
  // The child inherits the current folder, which belongs to the whole process; no other thread may
  // rely on it until it is restored below.
  fs::current_path(cwd);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A program that reads its input sees the end at once instead of waiting on the terminal of
  // whoever runs the tests.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  int rc = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // Restored before rc is looked at, so a failed spawn leaves the test in its own folder as well.
  fs::current_path(here);
  ::close(out_fd);
  ::close(err_fd);
  // The destructor does not run for an object whose constructor throws, so the output files are
  // removed here.
  if (rc != 0) {
    pid_ = -1;
    ::unlink(out_name_);
    ::unlink(err_name_);
    throw std::runtime_error("cannot start " + words.front());
  }
}

Started::Started(const fs::path& exe, const std::vector<std::string>& args, const fs::path& cwd,
                 const std::vector<std::string>& extra_env)
    : Started(
          [&] {
            std::vector<std::string> words = runner_words();
            words.push_back(exe.string());
            words.insert(words.end(), args.begin(), args.end());
            return words;
          }(),
          cwd, environment_with({wine_environment(), extra_env}), true) {}

Started::~Started() {
  // After wait, pid_ is -1 and nothing is left to do. A program nobody waited for is killed, so
  // that it does not outlive its test.
  if (pid_ > 0) {
    if (!wstatus_) {  // an ended program's id is no longer ours to signal
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::unlink(out_name_);
    ::unlink(err_name_);
  }
}

bool Started::ended() {
  // A child can be reaped only once, so the status is kept and later calls answer from it without
  // asking the system again.
  if (wstatus_) return true;
  if (pid_ <= 0) return false;
  int wstatus = 0;
  if (::waitpid(pid_, &wstatus, WNOHANG) != pid_) return false;
  wstatus_ = wstatus;
  return true;
}

Result Started::wait(double seconds) {
  Result result;
  if (pid_ <= 0) return result;
  bool ended = this->ended();
  // A negative limit waits for as long as the program takes; with 0 the program is looked at once
  // and killed if it still runs.
  if (!ended && seconds < 0) {
    int wstatus = 0;
    if (::waitpid(pid_, &wstatus, 0) == pid_) wstatus_ = wstatus;
    ended = wstatus_.has_value();
  }
  // Looks every 50 ms, so a limit of 150 s allows about 3000 looks, and an early end is noticed
  // within one step.
  for (double waited = 0; !ended && waited < seconds; waited += 0.05) {
    ::usleep(50000);
    ended = this->ended();
  }
  if (!ended) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // From here a second wait returns an empty result, and the destructor neither signals the old id
  // nor removes the files again.
  pid_ = -1;
  // Both a program killed at the limit and one ended by a signal give -1, which no exit status can
  // be.
  result.status = ended && WIFEXITED(*wstatus_) ? WEXITSTATUS(*wstatus_) : -1;
  result.output = read_file(out_name_);
  result.errors = read_file(err_name_);
  ::unlink(out_name_);
  ::unlink(err_name_);
  // Tools started by run_tool keep their standard error in errors, even while the program under
  // test is a Windows one.
  if (program_under_test_ && windows_program()) {
    result.boxes = relay_boxes(result.errors);
    result.log = std::move(result.errors);
    result.errors.clear();  // the trace, not the program's own words
  }
  return result;
}

Result run(const fs::path& exe, const std::vector<std::string>& args, const fs::path& cwd,
           const std::vector<std::string>& extra_env) {
  return Started(exe, args, cwd, extra_env).wait();
}

Result run_tool(const std::vector<std::string>& words, const std::vector<std::string>& extra_env) {
  // Neither runner words nor wine's environment are added: the tool runs on the host itself, in
  // the current folder.
  return Started(words, fs::current_path(), environment_with({extra_env}), false).wait();
}

void end_wine_session(double seconds) {
  if (!windows_program()) return;
  const std::vector<std::string> env = {"WINEPREFIX=" + wine_prefix().string()};
  // Fractions of a second are cut off, so 2.9 gives 2. Pass at least 1, since timeout takes 0 as
  // no limit.
  const std::string limit = std::to_string(static_cast<int>(seconds));
  if (run_tool({"timeout", limit, "wineserver", "--wait"}, env).status == 0) return;
  // Still going then (a program hung, or a loaded machine): end it, or the next program joins it.
  run_tool({"wineserver", "--kill"}, env);
  // The kill is only a request; waiting again lets the server be gone before the next program
  // starts.
  run_tool({"timeout", limit, "wineserver", "--wait"}, env);
}

VirtualScreen::VirtualScreen(int width, int height) {
  // Xvfb picks a free display itself and writes its number once it takes connections.
  int ready[2];
  // The write end is inherited by Xvfb, under the same descriptor number that -displayfd names.
  if (::pipe(ready) != 0) throw std::runtime_error("cannot make a pipe");
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // -noreset: by default the server resets when its last client leaves (each xdotool call
  // is one), and a program that connects during that reset is turned away.
  std::vector<std::string> words = {"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen,
                                    "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, ready[0]);
  const int rc = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ready[1]);
  // This process has closed its write end, so if Xvfb dies early the read meets the end of the
  // pipe instead of blocking, and number stays empty.
  std::string number;
  char c = 0;
  while (rc == 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(ready[0]);
  if (rc != 0 || number.empty()) {
    if (rc == 0) ::kill(pid_, SIGKILL);
    throw std::runtime_error("cannot start Xvfb");
  }
  display_ = ":" + number;
}

// SIGTERM lets the server remove its lock file and socket, and waiting for it leaves no zombie
// behind.
VirtualScreen::~VirtualScreen() {
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace e2e
