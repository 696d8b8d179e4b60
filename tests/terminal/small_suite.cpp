// The small suite of the end-to-end tests: its folder and its context file.
#include "small_suite.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace unitprof::testing {

SuiteFolder::SuiteFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "unitprof-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

SuiteFolder::~SuiteFolder() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

void SuiteFolder::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream(File(name), std::ios::binary) << bytes;
}

std::string SuiteFolder::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string SmallSuiteContext(const std::vector<std::string>& units) {
  std::string text =
      "AsOfDate=04-01-1996\n"
      "TitleLine1=Harbour View Estates\n"
      "TitleLine2=Property Management Suite\n"
      "OccupantNoun=Tenant\n"
      "UnitNoun=Flat\n"
      "TermNoun=Lease\n"
      "DataPath=DATA/\n"
      "EnterKeyName=Enter\n"
      "ColorAccentBack=2\n"
      "ColorFrame=3\n"
      "ColorHeading=10\n"
      "ColorLabel=11\n"
      "ColorText=15\n"
      "ColorTitle=1\n"
      "ColorNotice=12\n"
      "ColorItem=14\n"
      "ColorErrorBack=4\n"
      "CursorTopOverwrite=6\n"
      "CursorBottom=7\n"
      "CursorTopInsert=3\n"
      "OccupantFile=TENANTS.DAT\n"
      "OccupantLayout=15,6,30,30,30,4,10\n"
      "TermFile=LEASES.DAT\n"
      "TermLayout=3,3\n"
      "TermStartField=1\n"
      "TermEndField=2\n";
  text += "UnitCount=" + std::to_string(units.size()) + "\n";
  for (size_t i = 0; i < units.size(); ++i) {
    text += "UnitNumbers." + std::to_string(i + 1) + "=" + units[i] + "\n";
  }
  return text;
}

const char kSmallSuiteCaptions[] =
    "Keys issued\r\nParking bay\r\nPets\r\nEmergency contact\r\nMeter numbers\r\n"
    "Access notes\r\nMaintenance notes\r\n";

void WriteSmallSuite(const SuiteFolder& suite, const std::vector<std::string>& units) {
  suite.Write("SUITE.CTX", SmallSuiteContext(units));
  std::filesystem::create_directory(suite.File("DATA"));
  suite.Write("DATA/UPROF.DAT", kSmallSuiteCaptions);
  suite.Write("TENANTS.DAT", std::string(units.size() * 125, ' '));
  suite.Write("LEASES.DAT", std::string(units.size() * 6, ' '));
}

std::string Padded(const std::string& text, size_t width) {
  std::string padded = text.substr(0, width);
  padded.resize(width, ' ');
  return padded;
}

}  // namespace unitprof::testing
