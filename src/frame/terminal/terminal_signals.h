// The terminal's way back on every way out: signal handlers that restore it before the
// program dies or stops, and the wake-up pipe that tells a key wait of a resize or a resume.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string>

namespace unitprof::terminal_signals {

// What TakeEvents reports.
enum Event : unsigned {
  kResized = 1,  // the terminal changed its size
  kResumed = 2,  // the program went on after a stop: the terminal is to be redrawn
};

// Installs the handlers for the signals whose disposition is the default (an ignored signal
// stays ignored) and ignores SIGPIPE, so that a printer command that has exited is an error
// of the write. Called before ncurses starts, so that it leaves these signals alone.
// False (errno set) when the wake-up pipe cannot be made.
bool Install();
// Puts back the dispositions Install found (before a hand-off, and at the end).
void Uninstall();

// From here on every way out (a signal, the exit, a hand-off) puts back `original`, the modes
// the terminal `tty` had before the program changed any: called before the first change.
void Arm(int tty, const termios& original);
// Sets the modes of the armed terminal (tcsetattr with `when`); a stop and continue puts
// them back as well. False (errno set) when the terminal refuses them.
bool SetTerminalModes(const termios& modes, int when);

// The modes and bytes that leave the screen (restoring the user's) and enter it (the
// program's modes and screen). Signal handlers can reach only static storage, so these are
// kept there for the one terminal the program runs on.
void SetScreen(const termios& program, const std::string& leave, const std::string& enter);

// Restores the terminal now: the leave bytes when the program holds the screen, the original
// modes when armed. Async-signal-safe.
void Leave();
// Takes the terminal (back): the program's modes and the enter bytes; arms and holds.
void Enter();
// The program holds the terminal, whose modes and screen it has set itself.
void Hold();

// Keeps the signals that end or stop the program from outside (not the faults) waiting while
// it lives, so that their handlers find the terminal either as it was or wholly taken, never
// half-way through ncurses' start-up.
class OutsideSignalsHeld {
 public:
  OutsideSignalsHeld();
  ~OutsideSignalsHeld();
  OutsideSignalsHeld(const OutsideSignalsHeld&) = delete;
  OutsideSignalsHeld& operator=(const OutsideSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// The read end of the wake-up pipe, to poll alongside the keyboard.
int WakeFd();
// The events since the last call (a set of Event bits); empties the pipe.
unsigned TakeEvents();

}  // namespace unitprof::terminal_signals
