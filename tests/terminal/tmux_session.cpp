// The tmux harness: a private server per session, driven through the tmux command line.
#include "tmux_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <thread>

namespace unitprof::testing {
namespace {

constexpr char kSession[] = "test";
constexpr auto kPollInterval = std::chrono::milliseconds(20);

int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv, std::string* output, std::string* error_text,
               const std::vector<std::pair<std::string, std::string>>& env) {
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return -1;
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return -1;
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  std::string out_text;
  std::string err_text;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_count = 2;
  while (open_count > 0 && pid > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? out_text : err_text).append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  if (output != nullptr) *output = out_text;
  if (error_text != nullptr) *error_text = err_text;
  if (pid < 0) return -1;
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0) {
  }
  return StatusOf(wait_status);
}

std::string ReadProcFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return text;
}

int ProcessIn(const std::string& path) {
  std::ifstream in(path);
  int pid = 0;
  return in >> pid ? pid : 0;
}

bool ProcessRuns(int pid) {
  const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t name_end = stat.rfind(')');  // the command name may hold blanks and brackets
  return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] != 'Z';
}

bool WaitUntilEnded(int pid, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (ProcessRuns(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

int ChildPid(int parent) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string text = ReadProcFile(entry.path() / "stat");
    const size_t close = text.rfind(')');  // the command name may hold blanks and brackets
    int ppid = 0;
    char state = 0;
    if (close != std::string::npos &&
        std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
      return std::atoi(name.c_str());
    }
  }
  return 0;
}

TmuxSession::TmuxSession(std::vector<std::string> command, TmuxOptions options) {
  static std::atomic<int> sessions{0};
  // A random part too: the server of a test process that was killed outlives it, and a later
  // test process can get the same id (process ids wrap around, at 32768 on some machines).
  socket_ = "unitprof-test-" + std::to_string(getpid()) + "-" + std::to_string(sessions++) + "-" +
            std::to_string(std::random_device{}());
  std::vector<std::string> args = {"-f",
                                   "/dev/null",
                                   "start-server",
                                   ";",
                                   "set-option",
                                   "-s",
                                   "escape-time",
                                   "0",
                                   ";",
                                   "set-option",
                                   "-s",
                                   "exit-empty",
                                   "off",
                                   ";",
                                   "set-option",
                                   "-g",
                                   "remain-on-exit",
                                   "on",
                                   ";",
                                   "set-option",
                                   "-g",
                                   "status",
                                   "off",
                                   ";",
                                   "new-session",
                                   "-d",
                                   "-s",
                                   kSession,
                                   "-x",
                                   std::to_string(options.width),
                                   "-y",
                                   std::to_string(options.height)};
  if (!options.directory.empty()) {
    args.push_back("-c");
    args.push_back(options.directory);
  }
  for (const char* arg : {"env", "-u", "LC_ALL", "-u", "LC_CTYPE", "-u", "ESCDELAY"}) {
    args.push_back(arg);
  }
  args.push_back("TERM=" + options.term);
  args.push_back("LANG=" + options.lang);
  for (const auto& [name, value] : options.env) args.push_back(name + "=" + value);
  for (const std::string& arg : command) args.push_back(arg);
  int status = 0;
  Tmux(args, &status);
  ok_ = status == 0;
  if (ok_) socket_path_ = Query("#{socket_path}");
}

TmuxSession::~TmuxSession() {
  Tmux({"kill-server"});
  std::error_code ignored;
  if (!socket_path_.empty()) std::filesystem::remove(socket_path_, ignored);  // tmux leaves it
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args, int* status) {
  std::vector<std::string> argv = {TMUX_PROGRAM, "-u", "-L", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string output;
  const int result = RunProgram(argv, &output);
  if (status != nullptr) *status = result;
  return output;
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", kSession};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

void TmuxSession::SendText(const std::string& text) {
  Tmux({"send-keys", "-t", kSession, "-l", text});
}

namespace {

// tmux leaves out blanks that were erased but keeps ones that were written: trim both.
std::string TrimRows(const std::string& capture) {
  std::string screen;
  std::istringstream rows(capture);
  for (std::string row; std::getline(rows, row);) {
    row.erase(row.find_last_not_of(' ') + 1);
    screen += row + '\n';
  }
  return screen;
}

}  // namespace

std::string TmuxSession::Screen() {
  return TrimRows(Tmux({"capture-pane", "-p", "-t", kSession}));
}

std::string TmuxSession::ScreenAndHistory() {
  return TrimRows(Tmux({"capture-pane", "-p", "-S", "-", "-t", kSession}));
}

std::string TmuxSession::Row(int row) {
  const std::string screen = Screen();
  size_t start = 0;
  for (int i = 1; i < row; ++i) {
    start = screen.find('\n', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  const size_t end = screen.find('\n', start);
  return screen.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<std::vector<TmuxCell>> ParseCells(const std::string& capture) {
  std::vector<std::vector<TmuxCell>> rows(1);
  TmuxCell pen;
  for (size_t i = 0; i < capture.size();) {
    const auto byte = static_cast<unsigned char>(capture[i]);
    if (byte == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      const size_t end = capture.find_first_of("ABCDEFGHJKSTfhlmnr", i + 2);
      if (end == std::string::npos) break;
      std::vector<int> params;
      std::stringstream list(capture.substr(i + 2, end - i - 2));
      for (std::string p; std::getline(list, p, ';');) params.push_back(std::atoi(p.c_str()));
      if (params.empty()) params.push_back(0);
      for (size_t k = 0; capture[end] == 'm' && k < params.size(); ++k) {
        const int p = params[k];
        if (p == 0) pen = TmuxCell{};
        if (p == 1) pen.bold = true;
        if (p == 22) pen.bold = false;
        if (p == 7) pen.reverse = true;
        if (p == 27) pen.reverse = false;
        if (p >= 30 && p <= 37) pen.fg = p - 30;
        if (p >= 90 && p <= 97) pen.fg = p - 90 + 8;
        if (p >= 40 && p <= 47) pen.bg = p - 40;
        if (p >= 100 && p <= 107) pen.bg = p - 100 + 8;
        if (p == 39) pen.fg = -1;
        if (p == 49) pen.bg = -1;
        if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
          (p == 38 ? pen.fg : pen.bg) = params[k + 2];
          k += 2;
        }
      }
      i = end + 1;
    } else if (byte == '\n') {
      rows.emplace_back();
      ++i;
    } else {
      const size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      TmuxCell cell = pen;
      cell.glyph = capture.substr(i, length);
      rows.back().push_back(cell);
      i += length;
    }
  }
  return rows;
}

std::string TmuxSession::ScreenWithColors() {
  return Tmux({"capture-pane", "-p", "-e", "-t", kSession});
}

bool TmuxSession::WaitUntil(const std::function<bool(const std::string&)>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  for (;;) {
    if (done(Screen())) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool TmuxSession::WaitForText(const std::string& text, double seconds) {
  return WaitUntil(
      [&](const std::string& screen) { return screen.find(text) != std::string::npos; }, seconds);
}

namespace {

// Whether the cursor shows on `row` (1-based), and in `column` unless that is 0.
bool CursorShowsAt(TmuxSession& tmux, int row, int column) {
  int shown = 0, x = -1, y = -1;
  const std::string place = tmux.Query("#{cursor_flag} #{cursor_x} #{cursor_y}");
  return std::sscanf(place.c_str(), "%d %d %d", &shown, &x, &y) == 3 && shown == 1 &&
         y == row - 1 && (column == 0 || x == column - 1);
}

}  // namespace

bool TmuxSession::WaitForCursor(int row, int column, double seconds) {
  return WaitUntil([&](const std::string&) { return CursorShowsAt(*this, row, column); }, seconds);
}

bool TmuxSession::WaitForCursorOn(const std::string& text, double seconds) {
  return WaitUntil(
      [&](const std::string& screen) {
        const size_t at = screen.find(text);
        if (at == std::string::npos) return false;
        const int row = 1 + static_cast<int>(std::count(screen.begin(), screen.begin() + at, '\n'));
        return CursorShowsAt(*this, row, 0);
      },
      seconds);
}

std::string TmuxSession::Query(const std::string& format) {
  std::string value = Tmux({"display-message", "-p", "-t", kSession, format});
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

int TmuxSession::ProgramPid() {
  return std::atoi(Query("#{pane_pid}").c_str());
}

bool TmuxSession::WaitForExit(int& status, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (Query("#{pane_dead}") != "1") {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  // tmux marks the pane dead when its terminal closes and learns the exit status when it
  // reaps the process, usually a moment later (tmux 3.3 sometimes never shows it: then the
  // status reads as 0).
  const auto reaped_by = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (Query("#{pane_dead_status}#{pane_dead_signal}").empty() &&
         std::chrono::steady_clock::now() < reaped_by) {
    std::this_thread::sleep_for(kPollInterval);
  }
  const std::string signal = Query("#{pane_dead_signal}");
  status = !signal.empty() && signal != "0" ? 128 + std::atoi(signal.c_str())
                                            : std::atoi(Query("#{pane_dead_status}").c_str());
  return true;
}

void TmuxSession::Resize(int width, int height) {
  Tmux(
      {"resize-window", "-t", kSession, "-x", std::to_string(width), "-y", std::to_string(height)});
}

void TmuxSession::RecordOutput(const std::string& path) {
  Tmux({"pipe-pane", "-t", kSession, "exec cat >> '" + path + "'"});
}

}  // namespace unitprof::testing
