// The printer's child processes (a print command, the PDF filter): each started in a process
// group of its own, remembered until that group is empty, and stopped with its group when the
// program ends for any reason.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace unitprof {

// What a printer's wait asks, every kPrinterWaitStep, of whoever waits on it: to go on, to give
// the run up (Esc), or to stop waiting for now, because a key has come that the program is to
// read (the spacebar's question); a wait paused is taken up again where it stood.
enum class PrinterWait { kGoOn, kGiveUp, kPause };
using PrinterWaitCheck = std::function<PrinterWait()>;
inline constexpr std::chrono::milliseconds kPrinterWaitStep{20};

// Starts `path` with `argv` (ending in nullptr): standard input from `input_fd`, standard
// output to `output_fd` (-1: /dev/null), standard error to /dev/null, none of the program's
// other files, the default signal dispositions and an empty signal mask, in a process group
// of its own. Its group is kept in the program-wide list of printer children until no process
// is left in it: the program reaps what its children leave (it is their subreaper), so that
// what a command starts can be waited for too. A child that could not be remembered (the list
// full of groups still running) is not started: EAGAIN. The pid, or -1 with the errno value in
// `error`.
pid_t StartPrinterChild(const char* path, const char* const argv[], int input_fd, int output_fd,
                        int& error);

// Starts `command` through /bin/sh, reading a pipe whose other end, not blocking, comes back
// in `input_fd`; what it writes goes nowhere. The pid, or -1 with the printer's run-time
// error number in `error`: 68 (device unavailable) when there is no shell, else 25.
pid_t StartPrinterCommand(const std::string& command, int& input_fd, int& error);

// Waits up to `wait` for `pid` to exit: true with its wait status when it has (a child reaped
// elsewhere counts as a good exit, its status being unknown). Its group stays remembered while
// something it started still runs in it.
bool WaitPrinterChild(pid_t pid, std::chrono::milliseconds wait, int& status);

// WaitPrinterChild, asking `check` (when set) every kPrinterWaitStep: 1 when the child has
// exited (its status in `status`), 0 when `wait` ran out, -1 when `check` gave the run up, -2
// when it paused the wait.
int WaitPrinterChildAsking(pid_t pid, std::chrono::milliseconds wait, int& status,
                           const PrinterWaitCheck& check);

// Stops `pid` and everything in its process group: SIGTERM (and SIGCONT, for a stopped one),
// and once the group is empty, or after `grace` whatever its leader did, SIGKILL to the whole
// group; the group is waited for until it is empty (a process that cannot die, stuck in the
// kernel, is waited for a few seconds and stays remembered), and forgotten.
void StopPrinterChild(pid_t pid, std::chrono::milliseconds grace = std::chrono::milliseconds(1000));

// Stops every printer child's group still remembered, as StopPrinterChild does, all at once
// with a short grace: the program's ways out (a signal, a hang-up, a fatal error, a hand-off)
// call this. Async-signal-safe.
void StopAllPrinterChildren();

// Before the program's image is replaced by a hand-off: the next program does not inherit the
// reaping of this one's orphans (started again with the next printer child if the hand-off
// fails).
void LetGoOfPrinterOrphans();

// The number of printer children's groups remembered now (for tests).
int RememberedPrinterGroups();

}  // namespace unitprof
