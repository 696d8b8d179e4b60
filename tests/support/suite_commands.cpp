// Test support: the small suite on disk and the command runner.
#include "support/suite_commands.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "support/small_suite_context.h"

namespace unitprof::testing {

SuiteOnDisk::SuiteOnDisk(const std::vector<std::string>& units_in) : units(units_in) {
  std::filesystem::create_directory(dir.File("DATA"));
}

void SuiteOnDisk::WriteContext(const std::string& extra_lines) const {
  WriteFile(Context(), SmallSuiteContext(units, dir.path().string() + "/") + extra_lines);
}

std::string SuiteOnDisk::CopyTo(const std::string& folder) const {
  std::filesystem::copy(dir.path(), folder, std::filesystem::copy_options::recursive);
  const std::string copy = folder + "/SUITE.CTX";
  const std::string from = dir.path().string();
  std::string context = ReadFile(copy);
  for (size_t at; (at = context.find(from)) != std::string::npos;) {
    context.replace(at, from.size(), folder);
  }
  WriteFile(copy, context);
  return copy;
}

std::string TenantRecord(const std::string& name, const std::string& code,
                         const std::vector<std::string>& address, const std::string& phone) {
  std::string record = Padded(name, 15) + Padded(code, 6);
  for (size_t line = 0; line < 3; ++line) {
    record += Padded(line < address.size() ? address[line] : "", 30);
  }
  return record + "R001" + Padded(phone, 10);
}

std::string ProfileBytes(const std::vector<std::string>& fields, const std::string& key,
                         const std::string& mark) {
  std::string record;
  for (size_t i = 0; i < 7; ++i)
    record += Padded(i < fields.size() ? fields[i] : "", i < 5 ? 30 : 50);
  return record + Padded(mark, 4) + Padded(key, 7);
}

std::string CaptionLines(const std::vector<std::string>& captions) {
  std::string text;
  for (const std::string& caption : captions) text += caption + "\r\n";
  return text;
}

CommandOutcome RunCommand(const std::string& command, const TempDir& scratch) {
  const std::string err_file = scratch.File("command.err");
  CommandOutcome outcome;
  std::FILE* pipe = popen((command + " 2>" + ShellQuoted(err_file)).c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    outcome.out.append(buffer, n);
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.err = ReadFile(err_file);
  std::filesystem::remove(err_file);
  return outcome;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace unitprof::testing
