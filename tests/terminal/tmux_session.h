// A private tmux server with one pane running a program, for end-to-end tests in a real
// terminal: send keys, read the screen back (text and colours), wait for a text with a
// deadline.
//
//   unitprof::testing::TmuxSession tmux({"./build/unitprof"}, {.env = {{"SUITE_SOUND", "off"}}});
//   ASSERT_TRUE(tmux.WaitForText("Profile Menu")) << tmux.Screen();
//   tmux.SendKeys({"F10"});
//   EXPECT_TRUE(tmux.WaitForText("saved"));
//
// Every session starts its own server (tmux -L <unique name> -f /dev/null, escape-time 0) and
// kills it when it ends, so tests can run in parallel. The pane is 80 x 25 unless asked
// otherwise; the program runs with the given TERM and LANG (and LC_ALL, LC_CTYPE unset).
// The pane stays when the program ends, so that its last screen and exit status can be read.
// Waits poll the screen until a deadline: no fixed sleeps, several seconds of slack for a
// loaded machine.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace unitprof::testing {

// One cell of a pane as capture-pane -e shows it: its character (UTF-8) and its colours as
// terminal colours (0-255; -1 the terminal's own), bold and reverse.
struct TmuxCell {
  std::string glyph;
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  bool operator==(const TmuxCell&) const = default;
};

// The rows of a capture with -e (ScreenWithColors()) as cells. A row ends where tmux's
// capture does: blanks erased at its end may be left out.
std::vector<std::vector<TmuxCell>> ParseCells(const std::string& capture);

struct TmuxOptions {
  std::string term = "xterm-256color";
  std::string lang = "C.UTF-8";
  int width = 80;
  int height = 25;
  // More environment variables for the program.
  std::vector<std::pair<std::string, std::string>> env = {};
  // The program's working directory ("" for the test's own).
  std::string directory = {};
};

class TmuxSession {
 public:
  // How long the waits wait unless told.
  static constexpr double kDefaultSeconds = 10;

  // Starts the server and the pane running `command` (the program and its arguments, no
  // shell). ok() tells whether that worked.
  explicit TmuxSession(std::vector<std::string> command, TmuxOptions options = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool ok() const { return ok_; }

  // Keys by tmux's names, each sent as the terminal would: "F10", "C-End", "BTab", "Escape",
  // "IC", "DC", "Home", "End", "Up", "Left", "Enter", "C-j", "BSpace", "Tab", "C-c", "a".
  void SendKeys(const std::vector<std::string>& keys);
  // Text typed as it stands (UTF-8).
  void SendText(const std::string& text);

  // The pane's rows as text (UTF-8), each ended by '\n', without trailing blanks.
  std::string Screen();
  // Row `row` (1-based) of Screen(), without its '\n'.
  std::string Row(int row);
  // The lines scrolled off the top and then the pane's rows, as Screen() gives them. (When
  // the program has ended, tmux scrolls its last screen up a line for its own notice.)
  std::string ScreenAndHistory();
  // The rows with the SGR escape sequences of their colours and attributes (capture-pane -e;
  // blanks in the default colours at the end of a row are left out).
  std::string ScreenWithColors();
  // ScreenWithColors() as cells.
  std::vector<std::vector<TmuxCell>> Cells() { return ParseCells(ScreenWithColors()); }

  // Polls Screen() until it contains `text`; false when the deadline passes first.
  bool WaitForText(const std::string& text, double seconds = kDefaultSeconds);
  // Polls `done` (given Screen()) until it holds; false when the deadline passes first.
  bool WaitUntil(const std::function<bool(const std::string& screen)>& done,
                 double seconds = kDefaultSeconds);

  // Polls until the cursor shows on row `row` (1-based), in column `column` when that is not
  // 0. A field edit drops the keys typed before it began and shows the cursor only after
  // that: keys for a field are sent once its cursor shows.
  bool WaitForCursor(int row, int column = 0, double seconds = kDefaultSeconds);
  // The same for the row that shows `text`.
  bool WaitForCursorOn(const std::string& text, double seconds = kDefaultSeconds);

  // A tmux format about the pane, e.g. "#{cursor_x},#{cursor_y}", "#{cursor_flag}",
  // "#{pane_pid}".
  std::string Query(const std::string& format);
  // The process id of the program in the pane.
  int ProgramPid();
  // Waits for the program to end; its exit status, or 128 + the signal that ended it. tmux
  // may miss the status of a program that ends at once (it then reads 0): to check such a
  // status, run the program under a shell that echoes it.
  bool WaitForExit(int& status, double seconds = kDefaultSeconds);

  void Resize(int width, int height);

  // From now on appends every byte the program writes to the terminal to the file `path`
  // (tmux pipe-pane), for tests of what is sent: bells, cursor shapes, byte counts.
  void RecordOutput(const std::string& path);

  // Runs tmux with this session's server and `args`; its standard output.
  std::string Tmux(const std::vector<std::string>& args, int* status = nullptr);

 private:
  std::string socket_;
  std::string socket_path_;
  bool ok_ = false;
};

// Runs `argv` (no shell) with standard input from /dev/null; its standard output and, in
// `error_text` when given, its standard error. Returns the exit status (128 + signal when
// killed, -1 when it could not be started).
int RunProgram(const std::vector<std::string>& argv, std::string* output,
               std::string* error_text = nullptr,
               const std::vector<std::pair<std::string, std::string>>& env = {});

// A child process of `parent` (the program, when the pane runs it under a shell), or 0.
int ChildPid(int parent);

// The text of a file under /proc, "" when it cannot be read. A process that ends during the
// read gives ESRCH, on which std::ifstream would throw.
std::string ReadProcFile(const std::string& path);
// The process id written in the file `path`, or 0.
int ProcessIn(const std::string& path);
// Whether process `pid` runs: there, and not a zombie waiting for its reaper.
bool ProcessRuns(int pid);
// Polls until process `pid` no longer runs; false when `seconds` pass first. A process killed
// dies when it is next scheduled, which on a loaded machine can be a while after the kill.
bool WaitUntilEnded(int pid, double seconds = 10);

}  // namespace unitprof::testing
