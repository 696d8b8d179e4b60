// The headless test backend.
#include "frame/headless_backend.h"

#include "frame/cp437.h"
#include "frame/keys.h"

namespace unitprof {
namespace {

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";

template <class Pick>
std::string Dump(const ScreenBuffer& screen, Pick pick) {
  std::string out;
  for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
    for (int column = 1; column <= ScreenBuffer::kColumns; ++column) {
      out += kDigits[pick(screen.At(row, column)) & 31];
    }
    out += '\n';
  }
  return out;
}

}  // namespace

std::string ForegroundDump(const ScreenBuffer& screen) {
  return Dump(screen, [](const Cell& cell) { return cell.fg; });
}

std::string BackgroundDump(const ScreenBuffer& screen) {
  return Dump(screen, [](const Cell& cell) { return cell.bg; });
}

void HeadlessBackend::Script(std::initializer_list<std::string> keys) {
  for (const auto& key : keys) scripted_.push_back(key);
}

void HeadlessBackend::Script(const std::vector<std::string>& keys) {
  for (const auto& key : keys) scripted_.push_back(key);
}

void HeadlessBackend::ScriptText(std::string_view text) {
  for (char c : text) scripted_.push_back(std::string(1, c));
}

void HeadlessBackend::ScriptTyped(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size();) {
    char32_t ch = 0;
    if (Utf8Decode(utf8, i, ch)) {
      scripted_.push_back(TypedKey(ch));
    } else {
      scripted_.push_back(kUntypableKey);
      ++i;
    }
  }
}

void HeadlessBackend::TypeAhead(const std::string& key) {
  waiting_.push_back(key);
}

void HeadlessBackend::FailPrinterEndJob(int count, int error) {
  printer_end_failures_ = count;
  printer_end_error_ = error;
}

void HeadlessBackend::FailPrinter(int count, int error) {
  printer_failures_ = count;
  printer_error_ = error;
}

void HeadlessBackend::Present(const ScreenBuffer& screen) {
  ++presents_;
  last_screen_ = screen;
}

std::string HeadlessBackend::ReadKey(int timeout_ms) {
  if (!waiting_.empty()) {
    std::string key = waiting_.front();
    waiting_.pop_front();
    return key;
  }
  if (timeout_ms >= 0) {
    clock_ms_ += timeout_ms;  // the time a real wait would have taken
    return "";
  }
  if (scripted_.empty()) throw ScriptExhausted{last_screen_.TextDump()};
  std::string key = scripted_.front();
  scripted_.pop_front();
  return key;
}

void HeadlessBackend::Tone(int frequency, int ticks) {
  tones_.push_back({frequency, ticks});
}

void HeadlessBackend::Pause(int seconds) {
  pauses_.push_back(seconds);
  if (!waiting_.empty()) waiting_.pop_front();  // a waiting key ends the pause, used up
}

int HeadlessBackend::PrinterSend(std::string_view bytes) {
  if (printer_failures_ > 0) {
    --printer_failures_;
    return printer_error_;
  }
  printed_ += bytes;
  return 0;
}

int HeadlessBackend::PrinterEndJob() {
  printer_end_screens_.push_back(last_screen_);
  if (printer_end_pauses_ > 0 && !waiting_.empty()) {
    --printer_end_pauses_;
    return kPrinterJobPaused;
  }
  if (printer_end_failures_ > 0) {
    --printer_end_failures_;
    return printer_end_error_;
  }
  ++printer_jobs_ended_;
  return 0;
}

void HeadlessBackend::PrinterAbandonJob() {
  ++printer_jobs_ended_;
  ++printer_jobs_abandoned_;
}

int HeadlessBackend::HandOff(const std::string& program) {
  if (programs_.count(program) == 0) return 53;
  hand_offs_.push_back(program);
  throw HandedOff{program};
}

}  // namespace unitprof
