// Test support implementation.
#include "support/test_program.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace unitprof::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "unitprof-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

SuiteContext SampleContext() {
  SuiteContext context;
  context.AsOfDate = "12-22-2026";
  context.TitleLine1 = "Harbour View Estates";
  context.TitleLine2 = "Property Management Suite";
  context.OccupantNoun = "Tenant";
  context.UnitNoun = "Unit";
  context.TermNoun = "Lease";
  context.DataPath = "";
  context.EnterKeyName = "Enter";
  context.UnitCount = 3;
  context.UnitNumbers[1] = "A101";
  context.UnitNumbers[2] = "A102";
  context.UnitNumbers[3] = "B201";
  context.ColorAccentBack = 3;
  context.ColorFrame = 9;
  context.ColorHeading = 10;
  context.ColorLabel = 11;
  context.ColorText = 15;
  context.ColorTitle = 1;
  context.ColorNotice = 12;
  context.ColorItem = 14;
  context.ColorErrorBack = 4;
  context.CursorTopOverwrite = 6;
  context.CursorBottom = 7;
  context.CursorTopInsert = 3;
  context.OccupantLayout = {15, 6, 30, 30, 30, 4, 10};
  context.OccupantFields.assign(context.OccupantLayout.size() + 1, "");
  context.TermLayout = {3, 3};
  context.TermStartField = 1;
  context.TermEndField = 2;
  return context;
}

TestProgram::TestProgram() : context(SampleContext()) {
  context.DataPath = data.path().string() + "/";
}

std::string Padded(const std::string& text, size_t width) {
  std::string padded = text.substr(0, width);
  padded.resize(width, ' ');
  return padded;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace unitprof::testing
