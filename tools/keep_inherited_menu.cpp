// keep_inherited_menu: a stand-in main menu for the descriptor tests that keeps every
// descriptor it inherits, as a suite's programs may. Each start appends one line to the
// file named by SUITE_ROUNDS_REPORT: how many descriptors above 2 it was handed. Until the
// report has SUITE_ROUNDS lines it starts ./unitprof again in its place, carrying everything
// on; then it ends with status 0.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

int HandedOverDescriptors() {
  std::vector<int> listed;
  std::error_code failure;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", failure)) {
    listed.push_back(std::atoi(entry.path().filename().c_str()));
  }
  // Asked once the listing is over: its own descriptor is gone by then.
  int count = 0;
  for (int fd : listed) count += fd > 2 && fcntl(fd, F_GETFD) >= 0 ? 1 : 0;
  return count;
}

}  // namespace

int main() {
  const char* report = std::getenv("SUITE_ROUNDS_REPORT");
  const char* rounds_text = std::getenv("SUITE_ROUNDS");
  if (report == nullptr || rounds_text == nullptr) {
    std::fputs("keep_inherited_menu: SUITE_ROUNDS_REPORT and SUITE_ROUNDS must be set\n", stderr);
    return 2;
  }
  const int descriptors = HandedOverDescriptors();
  int rounds = 0;
  {
    std::ofstream(report, std::ios::app) << descriptors << '\n';
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) ++rounds;
  }  // both closed here: nothing of this program is handed on
  if (rounds >= std::atoi(rounds_text)) return 0;
  execl("./unitprof", "unitprof", static_cast<char*>(nullptr));
  std::perror("keep_inherited_menu: ./unitprof");
  return 127;
}
