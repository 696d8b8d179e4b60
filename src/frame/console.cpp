// Console services over a platform backend, with numbered run-time errors.
#include "frame/console.h"

#include <algorithm>

#include "frame/keys.h"

namespace unitprof {
namespace {

constexpr int kFileAlreadyOpen = 55;
constexpr int kBadRecordNumber = 63;

}  // namespace

Console::Console(Platform& platform) : platform_(platform) {}

Recovery Console::Raise(int error) {
  if (handler_ == nullptr || handler_at_work_) throw UntrappedError{error, line_};
  handler_at_work_ = true;
  Recovery recovery;
  try {
    recovery = handler_->Handle(error, line_);
  } catch (...) {
    handler_at_work_ = false;
    throw;
  }
  handler_at_work_ = false;
  if (recovery == Recovery::kMenu) throw BackToMenu{};
  if (recovery == Recovery::kGiveUp) throw GivenUp{};
  if (recovery == Recovery::kRestart) throw RestartSuite{};
  return recovery;
}

template <class Op>
bool Console::Attempt(Op&& op) {
  for (;;) {
    const int error = op();
    if (error == 0) return true;
    if (Raise(error) == Recovery::kSkip) return false;
  }
}

// Screen.

void Console::Clear() {
  screen_.Clear();
}

void Console::SetColor(int fg, int bg) {
  Attempt([&] {
    if (fg < 0 || fg > 31 || bg < 0 || bg > 15) return static_cast<int>(kIllegalArgument);
    screen_.SetColor(fg, bg);
    return 0;
  });
}

void Console::MoveCursor(int row, int column) {
  Attempt([&] {
    if (row < 1 || row > ScreenBuffer::kRows || column < 1 || column > ScreenBuffer::kColumns) {
      return static_cast<int>(kIllegalArgument);
    }
    screen_.MoveCursor(row, column);
    return 0;
  });
}

void Console::ShowCursor(int start, int stop) {
  Attempt([&] {
    if (start < 0 || start > 31 || stop < 0 || stop > 31) return static_cast<int>(kIllegalArgument);
    screen_.SetCursorShape(CursorShape{true, start, stop});
    return 0;
  });
}

void Console::HideCursor() {
  CursorShape shape = screen_.Shape();
  shape.visible = false;
  screen_.SetCursorShape(shape);
}

void Console::Write(std::string_view text) {
  screen_.Write(text);
}

void Console::WriteLine(std::string_view text) {
  screen_.Write(text);
  screen_.LineEnd();
}

void Console::LineEnd() {
  screen_.LineEnd();
}

void Console::ScreenTabTo(int column) {
  column = std::max(column, 1);
  if (screen_.PrintPosition() > column) {
    screen_.LineEnd();
    screen_.Write(std::string(column - 1, ' '));
  } else {
    screen_.Write(std::string(column - screen_.PrintPosition(), ' '));
  }
}

void Console::Present() {
  PresentAt(platform_.ClockMs());
}

void Console::PresentAt(int64_t now_ms) {
  platform_.Present(screen_);
  last_present_ms_ = now_ms;
  presented_ = true;
}

// Keyboard and speaker.

std::string Console::ReadKey() {
  Present();
  return platform_.ReadKey(0);
}

std::string Console::PollKey() {
  const int64_t now = platform_.ClockMs();
  if (!presented_ || now - last_present_ms_ >= kFrameMs) PresentAt(now);
  if (!platform_.KeyWaiting()) return "";
  return platform_.ReadKey(0);
}

std::string Console::ReadKeyWithin(int milliseconds) {
  Present();
  return platform_.ReadKey(std::max(milliseconds, 0));
}

std::string Console::WaitKey() {
  static const std::string kHelpKey = ExtendedKey(kScanF1);
  struct AtWork {
    bool& flag;
    explicit AtWork(bool& f) : flag(f) { flag = true; }
    ~AtWork() { flag = false; }
  };
  for (;;) {
    Present();
    std::string key = platform_.ReadKey(-1);
    // While the trap is at work every key is its own; the key box shows over a view too.
    if (handler_at_work_ || help_at_work_) return key;
    if (key == kHelpKey && help_ != nullptr) {
      const AtWork at_work(help_at_work_);
      if (!help_->TakeHelpKey()) return key;
    } else if (!view_at_work_ && !view_key_.empty() && key == view_key_ && view_) {
      const AtWork at_work(view_at_work_);
      if (!view_()) return key;
    } else {
      return key;
    }
  }
}

void Console::Tone(int frequency, int ticks) {
  Present();
  platform_.Tone(frequency, ticks);
}

void Console::Pause(int seconds) {
  Present();
  platform_.Pause(seconds);
}

// Printer.

void Console::AdvancePrinterPosition(std::string_view bytes) {
  for (char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    if (code == '\r') {
      // A line end, even where an ESC before it would take its CR for a second byte.
      printer_position_ = 1;
      printer_after_escape_ = false;
    } else if (printer_after_escape_) {
      printer_after_escape_ = false;
    } else if (code == 0x1B) {
      printer_after_escape_ = true;
    } else if (code >= 32 && code != 127) {
      ++printer_position_;
    }
  }
}

void Console::PrinterWrite(std::string_view bytes) {
  printer_job_open_ = true;
  const bool sent = Attempt([&] {
    int result = platform_.PrinterSend(bytes);
    if (result == kPrinterWouldWait) {
      // The printer is slow: while it is waited for, the screen shows the echo so far.
      Present();
      result = platform_.PrinterSend(bytes);
    }
    return result;
  });
  if (sent) AdvancePrinterPosition(bytes);
}

void Console::PrinterLineEnd() {
  PrinterWrite("\r\n");
}

void Console::PrinterTabTo(int column) {
  column = std::max(column, 1);
  if (printer_position_ > column) {
    PrinterWrite("\r\n" + std::string(column - 1, ' '));
  } else {
    PrinterWrite(std::string(column - printer_position_, ' '));
  }
}

void Console::PrinterSendBlanks(int count) {
  PrinterWrite(std::string(std::max(count, 0), ' '));
}

void Console::PrinterEndJob(const std::function<void(const std::string& key)>& on_key) {
  if (!printer_job_open_) return;
  // Ended, or given up with a skip, the job is over; Esc at the printer prompt gives it up
  // through PrinterAbandonJob, and so does Esc while the printer is waited for.
  bool given_up = false;
  Attempt([&] {
    for (;;) {
      Present();  // the run's last lines while the printer finishes; a prompt wiped
      const int result = platform_.PrinterEndJob();
      if (result != kPrinterJobPaused) {
        given_up = result == kPrinterJobGivenUp;
        return given_up ? 0 : result;
      }
      const std::string key = ReadKey();
      if (on_key && !key.empty()) on_key(key);
    }
  });
  if (given_up) {
    PrinterAbandonJob();
    throw BackToMenu{};
  }
  printer_job_open_ = false;
}

void Console::PrinterDropHeld() {
  if (printer_job_open_) platform_.PrinterDropHeld();
}

void Console::PrinterAbandonJob() {
  if (!printer_job_open_) return;
  printer_job_open_ = false;
  platform_.PrinterAbandonJob();
}

// Files.

Console::Channel* Console::Open(int channel) {
  for (;;) {
    if (channel >= 1 && channel <= kChannels && channels_[channel].open) {
      return &channels_[channel];
    }
    if (Raise(kBadFileNumber) == Recovery::kSkip) return nullptr;
  }
}

bool Console::IsOpen(int channel) const {
  return channel >= 1 && channel <= kChannels && channels_[channel].open;
}

void Console::OpenChannel(int channel, const std::string& path, FileMode mode, int record_length) {
  Attempt([&] {
    if (channel < 1 || channel > kChannels) return static_cast<int>(kBadFileNumber);
    Channel& slot = channels_[channel];
    if (slot.open) return kFileAlreadyOpen;
    const int error = platform_.Files().Open(path, mode, slot.file);
    if (error != 0) return error;
    slot.open = true;
    slot.record_length = record_length;
    return 0;
  });
}

void Console::OpenTextInput(int channel, const std::string& path) {
  OpenChannel(channel, path, FileMode::kTextInput, 0);
}

void Console::OpenTextOutput(int channel, const std::string& path) {
  OpenChannel(channel, path, FileMode::kTextOutput, 0);
}

void Console::OpenTextReplace(int channel, const std::string& path) {
  OpenChannel(channel, path, FileMode::kTextReplace, 0);
}

void Console::OpenRecordFile(int channel, const std::string& path, int record_length) {
  OpenChannel(channel, path, FileMode::kRecords, record_length);
}

bool Console::OpenSharedRecordFile(int channel, const std::string& path, int record_length) {
  if (channel < 1 || channel > kChannels || channels_[channel].open) return false;
  Channel& slot = channels_[channel];
  if (platform_.Files().Open(path, FileMode::kRecordsReadOnly, slot.file) != 0) return false;
  slot.open = true;
  slot.record_length = record_length;
  return true;
}

void Console::ReadLine(int channel, std::string& line) {
  Channel* slot = Open(channel);
  if (slot == nullptr) return;
  std::string taken;
  if (Attempt([&] { return platform_.Files().ReadLine(slot->file, taken); })) {
    line = std::move(taken);
  }
}

void Console::WriteTextLine(int channel, std::string_view text) {
  Channel* slot = Open(channel);
  if (slot == nullptr) return;
  std::string bytes(text);
  bytes += "\r\n";
  Attempt([&] { return platform_.Files().Write(slot->file, bytes); });
}

void Console::GetRecord(int channel, int n, std::string& record) {
  Channel* slot = Open(channel);
  if (slot == nullptr) return;
  std::string bytes;
  const bool read = Attempt([&] {
    if (n < 1) return kBadRecordNumber;
    const long offset = static_cast<long>(n - 1) * slot->record_length;
    return platform_.Files().ReadAt(slot->file, offset, slot->record_length, bytes);
  });
  if (!read) return;
  bytes.resize(slot->record_length, ' ');
  record = std::move(bytes);
}

void Console::PutRecord(int channel, int n, std::string_view record) {
  Channel* slot = Open(channel);
  if (slot == nullptr) return;
  std::string bytes(record.substr(0, slot->record_length));
  bytes.resize(slot->record_length, ' ');
  Attempt([&] {
    if (n < 1) return kBadRecordNumber;
    const long offset = static_cast<long>(n - 1) * slot->record_length;
    return platform_.Files().WriteAt(slot->file, offset, bytes);
  });
}

int Console::TakeLock(const std::function<int(bool wait)>& lock, LockWait* wait) {
  if (wait == nullptr) return lock(true);
  const int64_t began = platform_.ClockMs();
  for (;;) {
    const int taken = lock(false);
    if (taken != kLockBusy) {
      wait->Ended();
      return taken;
    }
    if (!wait->KeepWaiting(static_cast<int>(platform_.ClockMs() - began))) {
      wait->Ended();
      return kLockGivenUp;
    }
  }
}

int Console::LockedRecord::Write(std::string_view record) {
  std::string bytes(record.substr(0, static_cast<size_t>(length_)));
  bytes.resize(static_cast<size_t>(length_), ' ');
  // A failed write puts the old bytes back itself.
  if (const int error = files_.WriteAt(file_, offset_, bytes)) return error;
  if (const int error = files_.Sync(file_)) {
    files_.Restore(file_, offset_, stored_, old_length_, offset_ + length_);
    return error;
  }
  written_ = true;
  return 0;
}

int Console::LockedRecord::Append(const std::string& path, std::string_view line) {
  return console_.TakeLock([&](bool in_kernel) { return files_.AppendLine(path, line, in_kernel); },
                           wait_);
}

Console::UpdateResult Console::UpdateRecord(int channel, int n, const RecordUpdate& update,
                                            LockWait* wait) {
  Channel* slot = Open(channel);
  if (slot == nullptr) return UpdateResult::kNotWritten;
  FileSystem& files = platform_.Files();
  OpenFile& file = slot->file;
  const int length = slot->record_length;
  const long offset = static_cast<long>(n - 1) * length;
  // The record's lock, let go on every way out: a record whose failed write could not be put
  // back is put back first, as far as the disk lets it.
  struct HeldLock {
    FileSystem& files;
    OpenFile& file;
    RecordLock lock;
    ~HeldLock() {
      files.FinishRestore(file);
      files.UnlockRecord(file, lock);
    }
  } held{files, file, {}};
  UpdateResult result = UpdateResult::kNotWritten;
  Attempt([&] {
    if (n < 1) return static_cast<int>(kBadRecordNumber);
    if (!held.lock.record) {
      const int taken = TakeLock(
          [&](bool in_kernel) {
            return files.LockRecord(file, offset, length, held.lock, in_kernel);
          },
          wait);
      if (taken == kLockGivenUp) {
        result = UpdateResult::kGivenUp;
        return 0;
      }
      if (taken != 0) return taken;
    }
    // A record left half put back is finished first, the lock kept meanwhile, so that no
    // other copy reads it as it stands.
    if (const int error = files.FinishRestore(file)) return error;
    LockedRecord record(*this, files, file, offset, length, wait);
    int error = files.ReadAt(file, offset, static_cast<size_t>(length), record.stored_);
    if (error == 0) error = files.Length(file, record.old_length_);
    if (error == 0) error = update(record);
    if (record.written_) result = UpdateResult::kWritten;
    if (error == kLockGivenUp) {
      result = UpdateResult::kGivenUp;
      error = 0;
    }
    // Let go before the error is raised: the disk message may stand for a long time.
    if (!files.RestorePending(file)) files.UnlockRecord(file, held.lock);
    return error;
  });
  return result;
}

bool Console::LockReplacedFile(const std::string& path, ReplaceLock& lock, LockWait* wait) {
  FileSystem& files = platform_.Files();
  bool given_up = false;
  Attempt([&] {
    const int taken =
        TakeLock([&](bool in_kernel) { return files.LockReplaced(path, lock, in_kernel); }, wait);
    given_up = taken == kLockGivenUp;
    return given_up ? 0 : taken;
  });
  return !given_up;
}

bool Console::AppendLine(const std::string& path, std::string_view line, LockWait* wait) {
  FileSystem& files = platform_.Files();
  bool given_up = false;
  const bool done = Attempt([&] {
    const int appended =
        TakeLock([&](bool in_kernel) { return files.AppendLine(path, line, in_kernel); }, wait);
    given_up = appended == kLockGivenUp;
    return given_up ? 0 : appended;
  });
  return done && !given_up;
}

bool Console::IsReplaced(int channel) {
  return IsOpen(channel) && platform_.Files().IsReplaced(channels_[channel].file);
}

long Console::FileLength(int channel) {
  Channel* slot = Open(channel);
  if (slot == nullptr) return 0;
  long length = 0;
  Attempt([&] { return platform_.Files().Length(slot->file, length); });
  return length;
}

void Console::Close(int channel) {
  if (!IsOpen(channel)) return;  // closing a closed channel is no error
  Channel& slot = channels_[channel];
  if (!Attempt([&] { return platform_.Files().Close(slot.file); })) {
    // Skipped: the descriptor is let go all the same.
    FileSystem::ForceClose(slot.file);
  }
  slot = Channel{};
}

void Console::Release(int channel) {
  if (!IsOpen(channel)) return;
  FileSystem::ForceClose(channels_[channel].file);
  channels_[channel] = Channel{};
}

// Hand-off.

void Console::HandOff(const std::string& program) {
  Attempt([&] { return platform_.HandOff(program); });
}

}  // namespace unitprof
