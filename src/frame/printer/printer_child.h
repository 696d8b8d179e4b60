// The printer's child processes (a print command, the PDF filter): each started in a process
// group of its own, and stopped with its group when the program ends for any reason.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace unitprof {

// How often a wait on a printer child or device asks whether the user gave the run up.
inline constexpr std::chrono::milliseconds kPrinterGiveUpCheck{10};

// Starts `path` with `argv` (ending in nullptr): standard input from `input_fd`, standard
// output to `output_fd` (-1: /dev/null), standard error to /dev/null, none of the program's
// other files, the default signal dispositions and an empty signal mask, in a process group
// of its own. The child is kept in the program-wide list of printer children until it is
// reaped by WaitPrinterChild or StopPrinterChild. The pid, or -1 with the errno value in
// `error`.
pid_t StartPrinterChild(const char* path, const char* const argv[], int input_fd, int output_fd,
                        int& error);

// Starts `command` through /bin/sh, reading a pipe whose other end, not blocking, comes back
// in `input_fd`; what it writes goes nowhere. The pid, or -1 with the printer's run-time
// error number in `error`: 68 (device unavailable) when there is no shell, else 25.
pid_t StartPrinterCommand(const std::string& command, int& input_fd, int& error);

// Waits up to `wait` for `pid` to exit: true with its wait status when it has (a child reaped
// elsewhere counts as a good exit, its status being unknown), and it is forgotten.
bool WaitPrinterChild(pid_t pid, std::chrono::milliseconds wait, int& status);

// WaitPrinterChild, asking `give_up` (when set) every kPrinterGiveUpCheck: 1 when the child
// has exited (its status in `status`), 0 when `wait` ran out, -1 when `give_up` said so.
int WaitPrinterChildOrGiveUp(pid_t pid, std::chrono::milliseconds wait, int& status,
                             const std::function<bool()>& give_up);

// Stops `pid` and everything in its process group: SIGTERM, then SIGKILL after `grace`;
// reaped and forgotten.
void StopPrinterChild(pid_t pid, std::chrono::milliseconds grace = std::chrono::milliseconds(1000));

// Stops every printer child still running, with its group, and reaps it: the program's ways
// out (a signal, a hang-up, a fatal error, a hand-off) call this. Async-signal-safe.
void StopAllPrinterChildren();

}  // namespace unitprof
