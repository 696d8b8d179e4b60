// Test support: a small suite on disk for the commands that read one, and running a command.
#pragma once

#include <string>
#include <vector>

#include "support/test_program.h"

namespace unitprof::testing {

// A suite of flats in a fresh folder: the context file SUITE.CTX (every path in it absolute),
// tenants in TENANTS.DAT (15,6,30,30,30,4,10), leases in LEASES.DAT (3,3) and the data
// folder DATA/ with UNITDS.DAT and UPROF.DAT, each written only when asked for.
class SuiteOnDisk {
 public:
  explicit SuiteOnDisk(const std::vector<std::string>& units);
  std::string Context() const { return dir.File("SUITE.CTX"); }
  std::string Data(const std::string& name) const { return dir.File("DATA/" + name); }
  void WriteContext(const std::string& extra_lines = "") const;
  void WriteTenants(const std::string& bytes) const { WriteFile(dir.File("TENANTS.DAT"), bytes); }
  void WriteLeases(const std::string& bytes) const { WriteFile(dir.File("LEASES.DAT"), bytes); }
  void WriteProfiles(const std::string& bytes) const { WriteFile(Data("UNITDS.DAT"), bytes); }
  void WriteCaptions(const std::string& bytes) const { WriteFile(Data("UPROF.DAT"), bytes); }
  // Copies the suite's files into `folder`, its context naming them there; the copy's context.
  std::string CopyTo(const std::string& folder) const;

  TempDir dir;
  std::vector<std::string> units;
};

// One tenant record: name, salutation code, three address lines, phone.
std::string TenantRecord(const std::string& name, const std::string& code,
                         const std::vector<std::string>& address, const std::string& phone);
// One 261-byte profile record: seven fields, the record mark, the owner key.
std::string ProfileBytes(const std::vector<std::string>& fields, const std::string& key,
                         const std::string& mark = "\xC7\xC4\xC4\xB6");
// Seven caption lines with CR LF.
std::string CaptionLines(const std::vector<std::string>& captions);

struct CommandOutcome {
  int status = -1;  // the exit status; -1 when the command did not exit
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `command` through the shell, its standard error kept apart in `scratch`.
CommandOutcome RunCommand(const std::string& command, const TempDir& scratch);

// The ways a command's standard output cannot be written, as a shell redirect, and what the
// command says of it on standard error after its name and ": ".
struct UnwritableOutput {
  const char* redirect;
  const char* says;
};
inline constexpr UnwritableOutput kUnwritableOutputs[] = {
    {"> /dev/full", "standard output could not be written: the disk is full\n"},
    {">&-", "standard output is closed; nothing was written\n"},
};

// `text` in single quotes for the shell.
std::string ShellQuoted(const std::string& text);

}  // namespace unitprof::testing
