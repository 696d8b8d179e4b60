// handoff_probe: a stand-in that records what a hand-off gave it, for the hand-off tests.
// It writes into the folder named by SUITE_PROBE_REPORT: "context-path" (SUITE_CONTEXT as
// it arrived), "context" (the bytes of the file it names, as this program sees them) and,
// last, "descriptors" (one line per open descriptor above 2: number, access "r"/"w"/"rw",
// "cloexec" or "inherit", and its target).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

int main() {
  const char* report = std::getenv("SUITE_PROBE_REPORT");
  const char* context = std::getenv("SUITE_CONTEXT");
  if (report == nullptr || context == nullptr) {
    std::fputs("handoff_probe: SUITE_PROBE_REPORT and SUITE_CONTEXT must be set\n", stderr);
    return 2;
  }
  const std::filesystem::path folder(report);

  std::ostringstream descriptors;
  std::error_code failure;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", failure)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    if (fd <= 2) continue;
    const int status = fcntl(fd, F_GETFL);
    const int fd_flags = fcntl(fd, F_GETFD);
    if (status < 0 || fd_flags < 0) continue;  // the listing's own descriptor, gone by now
    const int access = status & O_ACCMODE;
    descriptors << fd << ' '
                << (access == O_RDONLY   ? "r"
                    : access == O_WRONLY ? "w"
                                         : "rw")
                << ' ' << ((fd_flags & FD_CLOEXEC) ? "cloexec" : "inherit") << ' '
                << std::filesystem::read_symlink(entry.path(), failure).string() << '\n';
  }

  std::ifstream in(context, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::ofstream(folder / "context", std::ios::binary) << bytes.str();
  std::ofstream(folder / "context-path", std::ios::binary) << context;
  // Written last: its presence tells the test that the report is complete.
  std::ofstream(folder / "descriptors.tmp") << descriptors.str();
  std::filesystem::rename(folder / "descriptors.tmp", folder / "descriptors", failure);
  return 0;
}
