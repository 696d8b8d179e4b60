// The commands' --help and their man pages: every option and exit status in both.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "support/suite_commands.h"

namespace unitprof {
namespace {

// The options a usage text or a man page names ("--format", "-h"), roff's "\-" read as "-".
std::set<std::string> OptionsNamed(std::string text) {
  for (size_t at; (at = text.find("\\-")) != std::string::npos;) text.replace(at, 2, "-");
  std::set<std::string> options;
  const std::regex option(R"((^|[^\w-])(--?[a-z][a-z-]*))");
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) {
    options.insert((*it)[2]);
  }
  return options;
}

// The exit statuses a text names in "0 ...; 1 ...; 2 ..." (usage) or ".B 0" (man page).
std::set<std::string> StatusesNamed(const std::string& text, const std::regex& status) {
  std::set<std::string> statuses;
  for (std::sregex_iterator it(text.begin(), text.end(), status), end; it != end; ++it) {
    statuses.insert((*it)[1]);
  }
  return statuses;
}

TEST(CommandPages, HelpAndManPageAgree) {
  testing::TempDir scratch;
  const struct {
    std::string command;
    std::string binary;
    std::string title;
  } commands[] = {{"unitprof-export", UNITPROF_EXPORT, "UNITPROF-EXPORT"},
                  {"unitprof-check", UNITPROF_CHECK, "UNITPROF-CHECK"},
                  {"unitprof-history", UNITPROF_HISTORY, "UNITPROF-HISTORY"}};
  for (const auto& [command, binary, title] : commands) {
    const testing::CommandOutcome help = testing::RunCommand(binary + " --help", scratch);
    ASSERT_EQ(help.status, 0) << command;
    const std::string page =
        testing::ReadFile(std::string(UNITPROF_SOURCE_DIR) + "/docs/man/" + command + ".1");
    ASSERT_FALSE(page.empty()) << command;
    EXPECT_EQ(OptionsNamed(help.out), OptionsNamed(page)) << command;
    const auto exit_part = page.substr(page.find(".SH EXIT STATUS"));
    const auto page_statuses =
        StatusesNamed(exit_part.substr(0, exit_part.find(".SH", 1)), std::regex(R"(\.B (\d)\n)"));
    const auto help_statuses =
        StatusesNamed(help.out.substr(help.out.find("Exit status:")), std::regex(R"([:;] (\d) )"));
    EXPECT_EQ(page_statuses, (std::set<std::string>{"0", "1", "2"})) << command;
    EXPECT_EQ(help_statuses, page_statuses) << command;
    EXPECT_NE(page.find(".TH " + title + " 1"), std::string::npos) << command;
  }
}

}  // namespace
}  // namespace unitprof
