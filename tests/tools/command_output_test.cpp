// unitprof-export and unitprof-check as an administrator meets them: an output that cannot be
// written (a full device, a closed standard output, a full disk) is told in words with a
// failure status, and -C FOLDER takes a suite's relative paths from FOLDER, while a relative
// path that is not found names the folder it was taken from.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/read_only_folder.h"
#include "support/small_suite_context.h"
#include "support/suite_commands.h"

namespace unitprof {
namespace {

using testing::CommandOutcome;
using testing::ProfileBytes;
using testing::ShellQuoted;
using testing::SuiteOnDisk;
using testing::TempDir;

// The two commands, and the status each gives when its output cannot be written: the
// check's 1 means findings, so it gives 2; the export's manual page gives 1.
struct Command {
  const char* name;
  const char* path;
  int write_failure_status;
};
const Command kCommands[] = {{"unitprof-export", UNITPROF_EXPORT, 1},
                             {"unitprof-check", UNITPROF_CHECK, 2}};

class CommandOutput : public ::testing::Test {
 protected:
  CommandOutput() {
    suite.WriteContext();
    suite.WriteTenants("");  // records past the end read as blanks: nobody assigned
    suite.WriteLeases("");
    suite.WriteProfiles(ProfileBytes({"2 front, 1 back"}, "A1"));
  }
  CommandOutcome Run(const Command& command, const std::string& arguments) {
    return testing::RunCommand(std::string(command.path) + " " + arguments, scratch);
  }
  std::string ContextOption() const { return "--context " + ShellQuoted(suite.Context()); }

  SuiteOnDisk suite{{"A1", "B2"}};
  TempDir scratch;
};

TEST_F(CommandOutput, AnOutputThatCannotBeWrittenIsToldInWords) {
  for (const Command& command : kCommands) {
    for (const auto& c : testing::kUnwritableOutputs) {
      const CommandOutcome outcome = Run(command, ContextOption() + " " + c.redirect);
      EXPECT_EQ(outcome.status, command.write_failure_status) << command.name << c.redirect;
      EXPECT_EQ(outcome.err, std::string(command.name) + ": " + c.says)
          << command.name << c.redirect;
    }
  }
}

// Standard output and --output on a disk that is full.
TEST_F(CommandOutput, AFullDiskIsToldInWordsAndTheOutputFileStaysAsItWas) {
  testing::ReadOnlyFolder disk;  // a 4 MB tmpfs, filled here
  UNITPROF_NEEDS_MOUNTED(disk);
  const std::string kept = disk.File("profiles.csv");
  testing::WriteFile(kept, "the last export\n");
  {
    std::ofstream filler(disk.File("filler"), std::ios::binary);
    const std::string block(1 << 16, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  for (const Command& command : kCommands) {
    const CommandOutcome outcome =
        Run(command, ContextOption() + " > " + ShellQuoted(disk.File("out.txt")));
    EXPECT_EQ(outcome.status, command.write_failure_status) << command.name;
    EXPECT_EQ(outcome.err, std::string(command.name) +
                               ": standard output could not be written: the disk is full\n");
  }
  const CommandOutcome to_file =
      Run(kCommands[0], ContextOption() + " --output " + ShellQuoted(kept));
  EXPECT_EQ(to_file.status, 1);
  EXPECT_EQ(to_file.err, "unitprof-export: " + kept +
                             ": could not be written: the disk is full; it is as it was\n");
  EXPECT_EQ(testing::ReadFile(kept), "the last export\n");
}

// A suite whose context names its files relative to the suite's folder, as a suite's
// programs take them, checked and exported from another folder.
TEST_F(CommandOutput, FolderOptionTakesTheSuitesPathsFromThere) {
  testing::WriteFile(suite.Context(), testing::SmallSuiteContext(suite.units));
  const std::string folder = suite.dir.path().string();
  const std::string elsewhere = scratch.path().string();
  for (const Command& command : kCommands) {
    // From another folder, the relative paths are not found: the message names the folder
    // they were taken from, and the way out.
    const CommandOutcome lost = testing::RunCommand(
        "cd " + ShellQuoted(elsewhere) + " && " + command.path + " " + ContextOption(), scratch);
    EXPECT_EQ(lost.status, 2) << command.name;
    // (The check reads UNITDS.DAT first, the export UPROF.DAT.)
    EXPECT_EQ(lost.err.rfind(std::string(command.name) + ": DATA/", 0), 0u) << lost.err;
    EXPECT_TRUE(lost.err.ends_with(".DAT (from the folder " + elsewhere +
                                   "): its folder does not exist; -C FOLDER takes the suite's "
                                   "paths from FOLDER\n"))
        << lost.err;
    // -C FOLDER, and -CFOLDER; --context is taken from there too.
    for (const std::string& option : {"-C " + ShellQuoted(folder), "-C" + ShellQuoted(folder)}) {
      const CommandOutcome found =
          testing::RunCommand("cd " + ShellQuoted(elsewhere) + " && " + command.path + " " +
                                  option + " --context SUITE.CTX",
                              scratch);
      EXPECT_EQ(found.status, 0) << command.name << found.err;
      EXPECT_EQ(found.err, "") << command.name;
    }
  }
  // A relative -C from the parent folder; the export's --output lands in the suite's folder.
  const CommandOutcome relative = testing::RunCommand(
      "cd " + ShellQuoted(suite.dir.path().parent_path().string()) + " && " + UNITPROF_EXPORT +
          " -C " + ShellQuoted(suite.dir.path().filename().string()) +
          " --context SUITE.CTX --output profiles.csv",
      scratch);
  EXPECT_EQ(relative.status, 0) << relative.err;
  EXPECT_EQ(testing::ReadFile(suite.dir.File("profiles.csv")).rfind("Flat,Tenant,", 0), 0u);
  const CommandOutcome summary = testing::RunCommand(
      std::string(UNITPROF_CHECK) + " -C " + ShellQuoted(folder) + " --context SUITE.CTX", scratch);
  EXPECT_EQ(summary.out, "DATA/UNITDS.DAT: 2 units listed, 1 profile, no findings\n");
}

TEST_F(CommandOutput, AFolderOptionThatCannotBeTakenIsBadUse) {
  testing::WriteFile(scratch.File("file"), "");
  const struct {
    std::string arguments;
    std::string says;
  } cases[] = {
      {"-C", "-C needs a folder (see "},
      {"-C ''", "-C needs a folder (see "},
      {"-C " + ShellQuoted(scratch.File("none")),
       "-C " + scratch.File("none") + ": no such folder"},
      {"-C " + ShellQuoted(scratch.File("file")), "-C " + scratch.File("file") + ": not a folder"},
  };
  for (const Command& command : kCommands) {
    for (const auto& c : cases) {
      const CommandOutcome outcome = Run(command, ContextOption() + " " + c.arguments);
      EXPECT_EQ(outcome.status, 2) << command.name << " " << c.arguments;
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(outcome.err.rfind(std::string(command.name) + ": " + c.says, 0), 0u)
          << command.name << " " << c.arguments << ": " << outcome.err;
    }
  }
}

}  // namespace
}  // namespace unitprof
