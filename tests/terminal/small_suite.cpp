// The small suite of the end-to-end tests: its folder and its context file.
#include "small_suite.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tmux_session.h"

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

DemoSuite::DemoSuite() {
  std::string pattern = (std::filesystem::temp_directory_path() / "unitprof-demo-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return;
  folder = pattern + "/suite";
  std::string output;
  made = RunProgram({MAKE_DEMO_SUITE, folder}, &output) == 0;
}

DemoSuite::~DemoSuite() {
  std::error_code ignored;
  if (!folder.empty())
    std::filesystem::remove_all(std::filesystem::path(folder).parent_path(), ignored);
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

}  // namespace unitprof::testing
