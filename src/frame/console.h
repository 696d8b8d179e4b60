// The console services every screen uses: screen, keys, speaker, printer, files, hand-off,
// with failures raised as numbered run-time errors to the one installed error handler.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "frame/files.h"
#include "frame/platform.h"
#include "frame/run_error.h"
#include "frame/screen_buffer.h"

namespace unitprof {

// How a wait for a lock that another copy of the program holds goes on: asked again and again
// while the lock stays taken.
class LockWait {
 public:
  virtual ~LockWait() = default;
  // Waits a little (reading keys), `waited_ms` after the wait began: false when the user gives
  // the wait up.
  virtual bool KeepWaiting(int waited_ms) = 0;
  // The wait is over: the lock was taken, the wait was given up or failed.
  virtual void Ended() = 0;
};

// The help key's handler: F1 read by a key wait goes to it first.
class HelpKeyHandler {
 public:
  virtual ~HelpKeyHandler() = default;
  // True when it took the key (it showed the screen's key box and closed it again, the
  // screen as it was); false when F1 is no key of the screen now.
  virtual bool TakeHelpKey() = 0;
};

// Every operation that can fail reports its error number to the installed handler with the
// current line number, and goes on as the handler answers: kRetry performs the operation
// again with the same values, kSkip returns from it (leaving any result untouched), kMenu
// throws BackToMenu, kGiveUp throws GivenUp and kRestart throws RestartSuite. An error with no
// handler, or while the handler is at work, throws UntrappedError.
class Console {
 public:
  static constexpr int kChannels = 4;

  explicit Console(Platform& platform);

  // Errors.
  void InstallErrorHandler(ErrorHandler* handler) { handler_ = handler; }
  // The help key. While a handler is installed, WaitKey gives F1 to it, and waits on when
  // it takes the key; while the error trap or the handler itself is at work, F1 is a key
  // like any other.
  void InstallHelpKeyHandler(HelpKeyHandler* handler) { help_ = handler; }
  // A key that shows a view over the screen from any key wait, as F1 shows the key box (the
  // review screen's F2 and its history box): while one is installed, WaitKey gives `key` to
  // `view` and waits on when it took it (true); not while the error trap, the help key or
  // the view is at work (F1 shows its box over the view). An empty key takes it away.
  using ViewKey = std::function<bool()>;
  void InstallViewKey(std::string key, ViewKey view) {
    view_key_ = std::move(key);
    view_ = std::move(view);
  }
  // The program's current line number, which the error handler reads.
  void SetLine(int line) { line_ = line; }
  int Line() const { return line_; }
  // Raises error `error` as if an operation had failed; returns kRetry or kSkip.
  Recovery Raise(int error);

  // Screen.
  void Clear();
  // Foreground 0-31 (16 and up blink, shown steady), background 0-15; else error 5.
  void SetColor(int fg, int bg);
  // Rows 1-25, columns 1-80; else error 5.
  void MoveCursor(int row, int column);
  // Shows the cursor as scan lines `start` to `stop` (0-31; else error 5).
  void ShowCursor(int start, int stop);
  void HideCursor();
  void Write(std::string_view text);
  void WriteLine(std::string_view text);  // text and a line end
  void LineEnd();
  int CursorRow() const { return screen_.CursorRow(); }
  int CursorColumn() const { return screen_.CursorColumn(); }
  // Screen print position: blanks up to column n, or a line end and n - 1 blanks when the
  // position is already right of n.
  void ScreenTabTo(int column);
  const ScreenBuffer& Screen() const { return screen_; }
  // Puts back a screen taken from Screen(): every cell, the cursor and its shape, the
  // colours.
  void RestoreScreen(const ScreenBuffer& screen) { screen_ = screen; }

  // Shows the screen now; the key reads, tones and pauses show it themselves.
  void Present();

  // Keyboard.
  std::string ReadKey();  // without waiting: "" when no key is waiting
  std::string WaitKey();  // until a key comes (F1 and a view's key: see above)
  // A key that comes within `milliseconds`, or "".
  std::string ReadKeyWithin(int milliseconds);
  // The key read between printer lines: the screen is shown at most once a frame (the cell
  // buffer is always up to date; only showing it is paced), and a key is read only when
  // one is waiting; "" otherwise.
  std::string PollKey();
  static constexpr int kFrameMs = 16;

  // Speaker.
  void Tone(int frequency, int ticks);
  void Pause(int seconds);

  // Printer. Each call is one output: on a retry it is sent again whole (the printer adds
  // only what it did not take of it). The print position counts printable bytes only;
  // control bytes, and the letter after an ESC, take no column; a line end returns it to 1,
  // even straight after an ESC (whose letter a CR never is).
  void PrinterWrite(std::string_view bytes);
  void PrinterLineEnd();
  void PrinterTabTo(int column);
  void PrinterSendBlanks(int count);
  // Ends the print job that the outputs since the last end began; nothing when none has
  // been tried since, so every way out of a run can end it without ending it twice. A job
  // that cannot be finished (a PDF that cannot be written) is a printer fault like any
  // other: a retry tries to finish it again. Esc while it waits for the printer gives the run
  // up as Esc at the printer prompt does: to the menu; any other key that comes meanwhile is
  // read and given to `on_key` (the spacebar's question), and the wait goes on.
  void PrinterEndJob(const std::function<void(const std::string& key)>& on_key = {});
  // The user stopped the run: what the printer holds and has not written is let go.
  void PrinterDropHeld();
  // Gives the print run up, raising nothing: the error trap's way out of a failed run;
  // nothing when no job is open.
  void PrinterAbandonJob();
  int PrinterPosition() const { return printer_position_; }

  // Files on channels 1-4 (another channel, or one not open where an open one is needed:
  // error 52).
  void OpenTextInput(int channel, const std::string& path);
  void OpenTextOutput(int channel, const std::string& path);
  // Lines written to a new file that replaces `path` whole when the channel is closed: until
  // then, and after a failure that abandons the channel, `path` stays as it was.
  void OpenTextReplace(int channel, const std::string& path);
  // A record file opened for reading and writing, created when missing.
  void OpenRecordFile(int channel, const std::string& path, int record_length);
  // One of the suite's shared files: read only, kept open across a hand-off. Raises no
  // error (it runs before the error trap is installed): false leaves the channel closed.
  bool OpenSharedRecordFile(int channel, const std::string& path, int record_length);
  // Reads one line into `line`; on a skipped error `line` is unchanged.
  void ReadLine(int channel, std::string& line);
  void WriteTextLine(int channel, std::string_view text);  // text and CR LF
  // Record n (1-based) into `record`, blank-padded to the record length when the file ends
  // before it; on a skipped error `record` is unchanged.
  void GetRecord(int channel, int n, std::string& record);
  // Writes record n, blank-padded or cut to the record length.
  void PutRecord(int channel, int n, std::string_view record);
  // A record as an update sees it under the record's lock: the bytes stored now, and the
  // write of the new ones.
  class LockedRecord {
   public:
    // The record as stored when the lock was taken: shorter than the record length when the
    // file ends before its end.
    const std::string& Stored() const { return stored_; }
    // Writes `record` (blank-padded or cut to the record length) and syncs it, before the lock
    // is let go: 0 or an error number. A write or sync that fails puts the stored bytes (and
    // the file's old length) back, so that a save given up leaves the record as it was.
    int Write(std::string_view record);
    // Appends `line` to the journal file `path` and syncs it (FileSystem::AppendLine), with
    // the record still locked and before it is written; while another copy appends, it waits
    // as for the record's lock. 0, an error number (nothing is appended: the update gives it
    // back and writes nothing), or kGivenUp when the user gave the wait up (the update gives
    // it back too, and nothing is written).
    int Append(const std::string& path, std::string_view line);
    static constexpr int kGivenUp = -4;

   private:
    friend class Console;
    LockedRecord(Console& console, FileSystem& files, OpenFile& file, long offset, int length,
                 LockWait* wait)
        : console_(console),
          files_(files),
          file_(file),
          offset_(offset),
          length_(length),
          wait_(wait) {}
    Console& console_;
    FileSystem& files_;
    OpenFile& file_;
    long offset_;
    int length_;
    LockWait* wait_;
    long old_length_ = 0;
    std::string stored_;
    bool written_ = false;
  };
  // Record n updated as one step under a lock on its bytes, which another copy of the program
  // updating the same record waits for (and this one for it). `update` runs with the lock
  // held: it reads the record (Stored) and may write it (Write), and gives back 0, or an error
  // number. The lock is held by an object that lets it go on every way out, exceptions
  // included; an error is raised with the lock let go (unless a failed write could not be put
  // back: then the record stays locked until it is), and a retry starts again from the lock.
  // An update that gives back LockedRecord::kGivenUp has been given up by the user.
  // While another copy holds the lock, `wait` is asked between looks at it (keys are read,
  // Esc gives up); without one the lock is waited for in the kernel.
  enum class UpdateResult { kWritten, kNotWritten, kGivenUp };
  using RecordUpdate = std::function<int(LockedRecord& record)>;
  UpdateResult UpdateRecord(int channel, int n, const RecordUpdate& update,
                            LockWait* wait = nullptr);
  // Takes the lock of a save that replaces `path` whole (FileSystem::LockReplaced) into
  // `lock`, waiting as UpdateRecord does while another copy's save holds it. False when the
  // wait was given up.
  bool LockReplacedFile(const std::string& path, ReplaceLock& lock, LockWait* wait = nullptr);
  // Appends `line` to the journal file `path` and syncs it (FileSystem::AppendLine), waiting
  // as UpdateRecord does while another copy appends. False when nothing was appended: the
  // wait was given up, or the error skipped.
  bool AppendLine(const std::string& path, std::string_view line, LockWait* wait = nullptr);
  // True when the file open on `channel` is no longer the one its name names (another was
  // put in its place, or it was removed). Raises nothing.
  bool IsReplaced(int channel);
  // The file's length in bytes; 0 on a skipped error.
  long FileLength(int channel);
  void Close(int channel);
  // Lets go of a channel whose work was abandoned by an unwind, raising nothing.
  void Release(int channel);
  bool IsOpen(int channel) const;

  // Hand-off: starts `program` in place of this one; returns only when the hand-off failed
  // and the error was skipped.
  void HandOff(const std::string& program);

  // The file layer itself, for a view that reads a file outside the channels and shows its
  // own words when that fails (the review screen's history box): nothing there goes to the
  // error handler.
  FileSystem& Files() { return platform_.Files(); }
  // The time of day (UTC) and who the program runs for, which a save notes in the history.
  int64_t UtcClockMs() { return platform_.UtcClockMs(); }
  SaveSource Source() { return platform_.Source(); }

  Platform& platform() { return platform_; }

 private:
  struct Channel {
    bool open = false;
    int record_length = 0;
    OpenFile file;
  };

  // Runs `op` (returning 0 or an error number) until it succeeds or the error is skipped.
  template <class Op>
  bool Attempt(Op&& op);
  Channel* Open(int channel);  // the open channel, or nullptr after raising 52
  // Takes a lock with `lock` (given whether to wait in the kernel: 0, kLockBusy or an error
  // number), asking `wait` between tries while it is busy: 0, an error number or
  // kLockGivenUp.
  int TakeLock(const std::function<int(bool wait)>& lock, LockWait* wait);
  static constexpr int kLockGivenUp = LockedRecord::kGivenUp;
  void OpenChannel(int channel, const std::string& path, FileMode mode, int record_length);
  void PresentAt(int64_t now_ms);
  void AdvancePrinterPosition(std::string_view bytes);

  Platform& platform_;
  ScreenBuffer screen_;
  ErrorHandler* handler_ = nullptr;
  bool handler_at_work_ = false;
  HelpKeyHandler* help_ = nullptr;
  bool help_at_work_ = false;
  std::string view_key_;
  ViewKey view_;
  bool view_at_work_ = false;
  int line_ = 0;
  int64_t last_present_ms_ = 0;
  bool presented_ = false;
  int printer_position_ = 1;
  bool printer_after_escape_ = false;
  bool printer_job_open_ = false;  // an output was tried since the job last ended
  std::array<Channel, kChannels + 1> channels_;
};

// Sets the console's current line for the time a routine runs and gives the caller's line
// back when it returns, as a subroutine call returns to the line it was called from.
class LineScope {
 public:
  LineScope(Console& console, int line) : console_(console), caller_line_(console.Line()) {
    console_.SetLine(line);
  }
  ~LineScope() { console_.SetLine(caller_line_); }
  LineScope(const LineScope&) = delete;
  LineScope& operator=(const LineScope&) = delete;

 private:
  Console& console_;
  int caller_line_;
};

}  // namespace unitprof
