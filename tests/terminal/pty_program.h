// A program on a pseudo-terminal of the test's own, for what tmux cannot show: a terminal that
// never answers a question, a kill at a chosen moment, a terminal that goes away.
//
//   unitprof::testing::PtyProgram program({UNITPROF_BINARY}, {.env = {{"LANG", "C"}}});
//   program.Drain(100);                    // 100 ms of the program's output, nothing answered
//   kill(program.pid(), SIGTERM);
//   int status = 0;
//   program.WaitForExit(status, 5);        // 128 + SIGTERM
//   program.Modes() == program.ModesAtStart();  // the terminal's modes, as stty -g gives them
//
// The program is the leader of a session of its own with the terminal as its controlling
// terminal, as a login shell's child is. It is killed and reaped when the object goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace unitprof::testing {

struct PtyOptions {
  int rows = 25;
  int columns = 80;
  // Set in the program's environment (LC_ALL and LC_CTYPE are unset, TERM is xterm-256color
  // unless given here).
  std::vector<std::pair<std::string, std::string>> env = {};
  // Left out of the program's environment (TMUX, XTERM_VERSION: where the test runs is no
  // terminal of the program's).
  std::vector<std::string> unset = {};
  // The program's working directory ("" for the test's own).
  std::string directory = {};
  // Signals the program starts with ignored (as nohup leaves SIGHUP).
  std::vector<int> ignored_signals = {};
};

class PtyProgram {
 public:
  explicit PtyProgram(const std::vector<std::string>& command, const PtyOptions& options = {});
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  bool ok() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The terminal's modes in the form of stty -g (input, output, control and local flags, then
  // the control characters, in hex), read through the master side.
  std::string Modes() const;
  // Modes() before the program started.
  const std::string& ModesAtStart() const { return modes_at_start_; }
  // Reads the program's output for `milliseconds`, answering nothing.
  void Drain(int milliseconds);
  // Everything the program has written so far.
  const std::string& Output() const { return output_; }
  // Types `bytes` at the terminal (written to the master side as they stand).
  void Type(const std::string& bytes);
  // Reads the output until `text` shows after byte `from` of Output(); false when `seconds`
  // pass first.
  bool DrainUntil(const std::string& text, size_t from = 0, double seconds = 10);

  void Resize(int rows, int columns);
  // Closes the master side: the terminal is gone, as when its window is closed.
  void CloseMaster();

  // Waits (reading the output meanwhile) for the program to end: its exit status, or 128 + the
  // signal that ended it. False when it is still running at the deadline.
  bool WaitForExit(int& status, double seconds);

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string output_;
  std::string modes_at_start_;
};

}  // namespace unitprof::testing
