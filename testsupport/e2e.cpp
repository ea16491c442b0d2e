#include "e2e.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// A quoted string of the relay trace at p ('"' already passed), with its escapes undone.
std::string relay_string(const std::string& line, std::size_t& p) {
  std::string out;
  while (p < line.size() && line[p] != '"') {
    char c = line[p++];
    if (c == '\\' && p < line.size()) {
      c = line[p++];
      if (c == 'n') c = '\n';
      else if (c == 'r') c = '\r';
      else if (c == 't') c = '\t';
      else if (c == 'x' && p + 1 < line.size()) {
        c = static_cast<char>(std::stoi(line.substr(p, 2), nullptr, 16));
        p += 2;
      }
    }
    out += c;
  }
  ++p;
  return out;
}

// "Call user32.MessageBoxA(00000000,00c939d0 "text",14002a030 "caption",00000030) ret=..."
std::vector<Box> relay_boxes(const std::string& errors) {
  std::vector<Box> boxes;
  std::istringstream lines(errors);
  const std::string call = "Call user32.MessageBoxA(";
  for (std::string line; std::getline(lines, line);) {
    std::size_t p = line.find(call);
    if (p == std::string::npos) continue;
    Box box;
    p = line.find('"', p);
    if (p == std::string::npos) continue;
    box.text = relay_string(line, ++p);
    p = line.find('"', p);
    if (p == std::string::npos) continue;
    box.caption = relay_string(line, ++p);
    p = line.find(',', p);
    if (p == std::string::npos) continue;
    box.style = static_cast<unsigned>(std::stoul(line.substr(p + 1), nullptr, 16));
    boxes.push_back(box);
  }
  return boxes;
}

}  // namespace

void expect_box(const Result& r, const std::string& caption, const std::string& text, unsigned style) {
  if (native()) {
    EXPECT_EQ(r.errors, caption + ": " + text + "\n");
  } else {
    EXPECT_EQ(r.boxes, (std::vector<Box>{{text, caption, style}}));
  }
}

void expect_no_box(const Result& r) {
  EXPECT_EQ(r.errors, "");
  EXPECT_TRUE(r.boxes.empty());
}

std::string seen_path(const fs::path& path) {
  if (!windows_program()) return path.string();
  std::string text = "Z:" + path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

fs::path wine_prefix() {
  if (!windows_program()) return {};
  if (const char* p = std::getenv("WINEPREFIX")) return p;
  return fs::path(std::getenv("E2E_PROGRAM")).parent_path().parent_path() / "wineprefix";
}

bool native() { return runner_words().empty(); }

fs::path program() {
  const char* p = std::getenv("E2E_PROGRAM");
  if (!p || !*p) throw std::runtime_error("E2E_PROGRAM is not set");
  return fs::absolute(p);
}

Scratch::Scratch() {
  std::random_device rd;
  root_ = fs::temp_directory_path() / ("e2e-" + std::to_string(rd()) + std::to_string(::getpid()));
  fs::create_directories(root_ / "bin");
}

Scratch::~Scratch() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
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

Result run_unprivileged(const fs::path& exe, const std::vector<std::string>& args, const fs::path& cwd,
                        const std::vector<std::string>& extra_env) {
  if (!native()) throw std::runtime_error("run_unprivileged needs a native program");
  if (::geteuid() != 0) return run(exe, args, cwd, extra_env);
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) throw std::runtime_error("no user nobody to run as");
  std::vector<std::string> words = {"--reuid=" + std::to_string(nobody->pw_uid),
                                    "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", exe.string()};
  words.insert(words.end(), args.begin(), args.end());
  return run("setpriv", words, cwd, extra_env);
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

Result run(const fs::path& exe, const std::vector<std::string>& args, const fs::path& cwd,
           const std::vector<std::string>& extra_env) {
  std::vector<std::string> words = runner_words();
  words.push_back(exe.string());
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // Later entries win: the environment, then wine's settings, then the caller's.
  std::vector<std::string> env_store;
  auto put = [&env_store](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(env_store, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
    env_store.push_back(entry);
  };
  for (char** e = environ; *e; ++e) env_store.emplace_back(*e);
  for (const auto& e : wine_environment()) put(e);
  for (const auto& e : extra_env) put(e);
  std::vector<char*> envp;
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Output goes to files, not pipes, so that a chatty runner can never block the child.
  char out_name[] = "/tmp/e2e-outXXXXXX";
  char err_name[] = "/tmp/e2e-errXXXXXX";
  int out_fd = ::mkstemp(out_name);
  int err_fd = ::mkstemp(err_name);
  if (out_fd < 0 || err_fd < 0) throw std::runtime_error("cannot make output files");

  // Change folder around the spawn (each test binary starts one process at a time).
  fs::path here = fs::current_path();
  fs::current_path(cwd);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err_fd, 2);

  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  fs::current_path(here);
  ::close(out_fd);
  ::close(err_fd);

  Result result;
  if (rc == 0) {
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.output = read_file(out_name);
    result.errors = read_file(err_name);
    if (windows_program()) {
      result.boxes = relay_boxes(result.errors);
      result.errors.clear();  // the trace, not the program's own words
    }
  }
  ::unlink(out_name);
  ::unlink(err_name);
  if (rc != 0) throw std::runtime_error("cannot start " + words.front());
  return result;
}

}  // namespace e2e
