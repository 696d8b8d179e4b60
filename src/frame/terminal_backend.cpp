// Placeholder until the ncursesw backend lands.
#include "frame/terminal_backend.h"

namespace unitprof {

std::unique_ptr<TerminalBackend> TerminalBackend::Start(std::string& error) {
  error = "the terminal backend is not built yet";
  return nullptr;
}
TerminalBackend::~TerminalBackend() = default;
void TerminalBackend::Present(const ScreenBuffer&) {}
std::string TerminalBackend::ReadKey(int) {
  return "";
}
void TerminalBackend::Tone(int, int) {}
void TerminalBackend::Pause(int) {}
int TerminalBackend::PrinterSend(std::string_view) {
  return 0;
}
void TerminalBackend::PrinterEndJob() {}
int TerminalBackend::HandOff(const std::string&) {
  return 53;
}

}  // namespace unitprof
