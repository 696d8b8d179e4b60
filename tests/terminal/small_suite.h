// A small suite in a folder of its own for the real binary's end-to-end tests.
#pragma once

#include <string>
#include <vector>

#include "support/small_suite_context.h"

namespace unitprof::testing {

// A fresh folder under the system's temp folder, removed with everything in it at the end;
// path() is empty when it could not be made.
class SuiteFolder {
 public:
  SuiteFolder();
  ~SuiteFolder();
  SuiteFolder(const SuiteFolder&) = delete;
  SuiteFolder& operator=(const SuiteFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;  // "" when missing

 private:
  std::string path_;
};

// The demo suite (make_demo_suite) in `folder`, a fresh folder's "suite" folder, removed with
// it at the end; `made` tells whether it was written.
struct DemoSuite {
  DemoSuite();
  ~DemoSuite();
  DemoSuite(const DemoSuite&) = delete;
  DemoSuite& operator=(const DemoSuite&) = delete;
  std::string Context() const { return folder + "/SUITE.CTX"; }
  std::string Data(const std::string& name) const { return folder + "/DATA/" + name; }
  std::string folder;
  bool made = false;
};

// The whole small suite in `suite`: SUITE.CTX (as SmallSuiteContext gives it), DATA/ with the
// seven captions in UPROF.DAT, and blank TENANTS.DAT and LEASES.DAT records for every unit.
void WriteSmallSuite(const SuiteFolder& suite, const std::vector<std::string>& units);

// The captions WriteSmallSuite writes, as UPROF.DAT holds them.
extern const char kSmallSuiteCaptions[];

}  // namespace unitprof::testing
