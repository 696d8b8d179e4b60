// The print run through the real printer port, which holds its bytes and writes them in large
// pieces, meeting printer faults: a full disk, a file size limit, a missing folder, a pipe
// that stops reading. The printer prompt shows, the fault is mended, Enter goes on, and the
// printer ends up with every byte of the run once: what the unfaulted run prints.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "reports/report_port_run.h"
#include "reports/report_run.h"
#include "support/pdf_text.h"

namespace unitprof {
namespace {

using testing::BasicReportRun;
using testing::ExpectEveryPortRunUnitOnce;
using testing::KeysToPrint;
using testing::PortBackend;
using testing::PortRunUnits;
using testing::ReadFile;
using testing::TextAt;
using testing::UnfaultedPortRunBytes;

struct Fault {
  const char* name;
  // Sets the fault up in `folder`: the printer's destination, the file it prints into, and
  // how the fault is mended; false (with `why`) where it cannot be made here.
  std::function<bool(const std::string& folder, std::string& destination, std::string& printed,
                     std::function<void()>& mend, std::string& why)>
      make;
  std::function<void(const std::string& folder)> clean = [](const std::string&) {};
};

const Fault kFaults[] = {
    {"a full disk (a small tmpfs)",
     [](const std::string& folder, std::string& destination, std::string& printed,
        std::function<void()>& mend, std::string& why) {
       const std::string disk = folder + "/disk";
       std::filesystem::create_directory(disk);
       if (mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
         why = std::string("mounting a tmpfs is not permitted here: ") + std::strerror(errno);
         return false;
       }
       destination = printed = disk + "/LPT1.PRN";
       mend = [disk] {
         mount("tmpfs", disk.c_str(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV, "size=4m");
       };
       return true;
     },
     [](const std::string& folder) { umount2((folder + "/disk").c_str(), MNT_DETACH); }},
    {"a file size limit",
     [](const std::string& folder, std::string& destination, std::string& printed,
        std::function<void()>& mend, std::string&) {
       destination = printed = folder + "/LPT1.PRN";
       signal(SIGXFSZ, SIG_IGN);
       rlimit limit{};
       getrlimit(RLIMIT_FSIZE, &limit);
       const rlimit previous = limit;
       limit.rlim_cur = 100000;
       setrlimit(RLIMIT_FSIZE, &limit);
       mend = [previous] { setrlimit(RLIMIT_FSIZE, &previous); };
       return true;
     },
     [](const std::string&) { signal(SIGXFSZ, SIG_DFL); }},
    {"a missing folder",
     [](const std::string& folder, std::string& destination, std::string& printed,
        std::function<void()>& mend, std::string&) {
       destination = printed = folder + "/spool/LPT1.PRN";
       mend = [folder] { std::filesystem::create_directory(folder + "/spool"); };
       return true;
     }},
    {"a pipe that stops reading",
     [](const std::string& folder, std::string& destination, std::string& printed,
        std::function<void()>& mend, std::string&) {
       const std::string go = folder + "/go";
       printed = folder + "/piped.out";
       // Reads nothing until told to go on: the pipe fills and the writes wait.
       destination = "|while [ ! -e " + go + " ]; do sleep 0.02; done; cat > " + printed;
       mend = [go] { testing::WriteFile(go, ""); };
       return true;
     }},
};

TEST(ReportPrinterFaults, EnterAfterTheFaultIsMendedPrintsEveryByteOnce) {
  signal(SIGPIPE, SIG_IGN);  // as the terminal backend has it
  const std::string unfaulted = UnfaultedPortRunBytes();
  ASSERT_GT(unfaulted.size(), 150000u);
  for (const Fault& fault : kFaults) {
    SCOPED_TRACE(fault.name);
    testing::TempDir folder;
    std::string destination, printed, why;
    std::function<void()> mend;
    if (!fault.make(folder.path().string(), destination, printed, mend, why)) {
      std::printf("skipped %s: %s\n", fault.name, why.c_str());
      continue;
    }
    {
      BasicReportRun<PortBackend> run(destination);
      run.backend.mend = mend;
      run.WriteSuite(PortRunUnits());
      run.backend.Script(KeysToPrint({1, 2, 3, 4, 5, 6, 7}));
      run.Run();
      EXPECT_GE(run.backend.prompts, 1);
      std::printf("prompts %d\n", run.backend.prompts);
      EXPECT_EQ(run.backend.mend, nullptr);  // the prompt came, and the fault was mended
      const std::string got = ReadFile(printed);
      EXPECT_EQ(got.size(), unfaulted.size());
      EXPECT_TRUE(got == unfaulted);
    }
    fault.clean(folder.path().string());
  }
}

// A pdf: printer whose folder is missing shows the printer prompt when the run starts, at its
// first line, as a file printer does, and not after the whole run has gone by on the screen.
// Mended, Enter prints the run, whose PDF holds every unit once.
TEST(ReportPrinterFaults, PdfPrinterInAMissingFolderPromptsAtTheRunsStart) {
  setenv("UNITPROF_PDF_FILTER", UNITPROF_PDF, 1);  // the test binary has no filter beside it
  setenv("PAPERSIZE", "letter", 1);
  testing::TempDir folder;
  const std::string spool = folder.File("spool");
  {
    // The missing folder shows at once, no wait runs out for it: the filter has a user's limit
    // without progress, so that a loaded machine that runs it late adds no prompt.
    BasicReportRun<PortBackend> run("pdf:" + spool + "/", kPrinterDeviceWait);
    std::string screen_at_prompt;
    run.backend.mend = [&] {
      for (int row = 1; row <= 23; ++row) screen_at_prompt += TextAt(run.backend.shown, row, 1, 80);
      std::filesystem::create_directory(spool);
    };
    run.WriteSuite(PortRunUnits());
    run.backend.Script(KeysToPrint({1, 2, 3, 4, 5, 6, 7}));
    run.Run();
    EXPECT_EQ(run.backend.prompts, 1);
    // At the prompt the screen's echo has shown no unit yet.
    EXPECT_EQ(screen_at_prompt.find("Unit:"), std::string::npos) << screen_at_prompt;
  }
  unsetenv("UNITPROF_PDF_FILTER");
  unsetenv("PAPERSIZE");
  ASSERT_TRUE(std::filesystem::exists(spool));
  const auto pdf = std::filesystem::directory_iterator(spool)->path().string();
  ExpectEveryPortRunUnitOnce(PdfPageTexts(pdf));
}

}  // namespace
}  // namespace unitprof
