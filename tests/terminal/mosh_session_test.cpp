// The real program under mosh: mosh-server started over ssh from an sshd of the test's own
// on the loopback address, mosh-client in a tmux pane. Under the TERM mosh gives
// (xterm-256color), whose entry has REP that mosh's emulator does not carry out, the menu
// and the review screen are the same, cell for cell, as the program shows them in tmux
// itself, and F10 saves.
#include <gtest/gtest.h>
#include <locale.h>
#include <signal.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "profiles/profile_record.h"
#include "small_suite.h"
#include "test_sshd.h"
#include "tmux_session.h"

namespace unitprof {
namespace {

using testing::Quoted;
using testing::SshCommand;
using testing::SuiteFolder;
using testing::TestSshd;
using testing::TmuxCell;
using testing::TmuxOptions;
using testing::TmuxSession;

constexpr char kMoshServer[] = "/usr/bin/mosh-server";
constexpr char kMoshClient[] = "/usr/bin/mosh-client";
// A mosh-server whose client has gone quiet this long ends by itself (if the test could not
// end it).
constexpr int kServerTimeoutSeconds = 120;

// Why mosh cannot start here; "" when it can.
std::string WhyNoMosh() {
  if (access(kMoshServer, X_OK) != 0 || access(kMoshClient, X_OK) != 0) {
    return "mosh-server or mosh-client is not installed (Debian: mosh)";
  }
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (utf8 == nullptr)
    return "no UTF-8 locale (C.UTF-8) here, and mosh refuses to start without one";
  freelocale(utf8);
  return "";
}

// A mosh-server started over ssh running `command` (for the remote shell); ended when it goes.
class MoshServer {
 public:
  MoshServer(const TestSshd& sshd, const std::string& command) {
    const std::string remote =
        "exec env LANG=C.UTF-8 MOSH_SERVER_NETWORK_TMOUT=" + std::to_string(kServerTimeoutSeconds) +
        " " + kMoshServer + " new -i 127.0.0.1 -c 256 -- " + command;
    std::string output, error;
    testing::RunProgram(SshCommand(sshd, {"-n"}, remote), &output, &error);
    std::smatch connect, detached;
    if (std::regex_search(output, connect, std::regex("MOSH CONNECT ([0-9]+) ([A-Za-z0-9/+]+)"))) {
      port_ = connect[1];
      key_ = connect[2];
    } else {
      why_ = "mosh-server did not start: " + output + error;
    }
    if (std::regex_search(error, detached, std::regex("detached, pid = ([0-9]+)"))) {
      pid_ = std::stoi(detached[1]);
    }
  }
  ~MoshServer() {
    if (pid_ > 0) kill(pid_, SIGTERM);  // its program goes with its terminal
  }
  MoshServer(const MoshServer&) = delete;
  MoshServer& operator=(const MoshServer&) = delete;

  const std::string& why() const { return why_; }
  const std::string& port() const { return port_; }
  const std::string& key() const { return key_; }

 private:
  std::string why_;
  std::string port_;
  std::string key_;
  int pid_ = 0;
};

// The cells of a pane as they look: a blank's ink is not seen, and the blanks at the end of a
// row are left out (tmux's capture keeps those written and leaves out those erased, and the
// two terminals are free to do either).
std::vector<std::vector<TmuxCell>> Look(TmuxSession& tmux) {
  std::vector<std::vector<TmuxCell>> rows = tmux.Cells();
  for (auto& row : rows) {
    for (TmuxCell& cell : row) {
      if (cell.glyph == " ") cell.fg = -1, cell.bold = false;
    }
    while (!row.empty() && row.back().glyph == " ") row.pop_back();
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// The first cell where two looks differ, "" when they are the same.
std::string FirstDifference(const std::vector<std::vector<TmuxCell>>& a,
                            const std::vector<std::vector<TmuxCell>>& b) {
  auto describe = [](const std::vector<TmuxCell>& row, size_t column) {
    if (column >= row.size()) return std::string("(nothing)");
    const TmuxCell& cell = row[column];
    return "'" + cell.glyph + "' " + std::to_string(cell.fg) + "/" + std::to_string(cell.bg) +
           (cell.bold ? " bold" : "") + (cell.reverse ? " reverse" : "");
  };
  for (size_t row = 0; row < std::max(a.size(), b.size()); ++row) {
    const std::vector<TmuxCell> none;
    const auto& x = row < a.size() ? a[row] : none;
    const auto& y = row < b.size() ? b[row] : none;
    for (size_t column = 0; column < std::max(x.size(), y.size()); ++column) {
      if (column < x.size() && column < y.size() && x[column] == y[column]) continue;
      std::ostringstream out;
      out << "row " << row + 1 << ", column " << column + 1 << ": " << describe(x, column)
          << " against " << describe(y, column);
      return out.str();
    }
  }
  return "";
}

// Waits until the pane under mosh looks like the one in tmux, cells and cursor (mosh sends
// the screen's state as it gets to it); the difference when the deadline passes first.
std::string DifferenceAfterWaiting(TmuxSession& mosh, TmuxSession& tmux) {
  std::string difference;
  const char* const cursor = "#{cursor_flag} #{cursor_x},#{cursor_y}";
  mosh.WaitUntil([&](const std::string&) {
    difference = FirstDifference(Look(mosh), Look(tmux));
    if (difference.empty() && mosh.Query(cursor) != tmux.Query(cursor)) {
      difference = "the cursor: " + mosh.Query(cursor) + " against " + tmux.Query(cursor);
    }
    return difference.empty();
  });
  return difference;
}

TEST(ProgramUnderMosh, ShowsTheMenuAndTheReviewScreenAsTmuxDoesAndF10Saves) {
  const std::string no_mosh = WhyNoMosh();
  if (!no_mosh.empty()) GTEST_SKIP() << "mosh cannot start here: " << no_mosh;
  TestSshd sshd;
  if (!sshd.why().empty()) GTEST_SKIP() << "no sshd for the test: " << sshd.why();

  // The same suite twice: one shown in tmux itself, one over mosh.
  ProfileRecord stored = BlankProfile("F1");
  stored.Field(1) = "ABCDEF";
  stored.Field(2) = "old text";
  SuiteFolder in_tmux, over_mosh;
  for (const SuiteFolder* suite : {&in_tmux, &over_mosh}) {
    ASSERT_FALSE(suite->path().empty());
    testing::WriteSmallSuite(*suite, {"F1", "F2"});
    suite->Write("DATA/UNITDS.DAT", EncodeProfile(stored));
  }

  TmuxOptions direct_options;
  direct_options.term = "xterm-256color";
  direct_options.directory = in_tmux.path();
  direct_options.env = {{"SUITE_CONTEXT", in_tmux.File("SUITE.CTX")}, {"SUITE_SOUND", "off"}};
  TmuxSession tmux({UNITPROF_BINARY}, direct_options);
  ASSERT_TRUE(tmux.ok());

  // The far side notes the TERM mosh gives the program.
  MoshServer server(
      sshd, "env -C " + Quoted(over_mosh.path()) + " SUITE_SOUND=off SUITE_CONTEXT=" +
                Quoted(over_mosh.File("SUITE.CTX")) + " /bin/sh -c " +
                Quoted("printf '%s' \"$TERM\" > REMOTE.TERM && exec " + Quoted(UNITPROF_BINARY)));
  if (!server.why().empty()) {
    GTEST_SKIP() << "mosh cannot start here: " << server.why() << "sshd's log:\n" << sshd.Log();
  }
  TmuxOptions client_options;
  client_options.term = "xterm-256color";
  client_options.env = {{"MOSH_KEY", server.key()}, {"MOSH_PREDICTION_DISPLAY", "never"}};
  TmuxSession mosh({kMoshClient, "127.0.0.1", server.port()}, client_options);
  ASSERT_TRUE(mosh.ok());

  for (TmuxSession* pane : {&tmux, &mosh}) {
    ASSERT_TRUE(pane->WaitForText("Return to the Main Menu")) << pane->ScreenAndHistory();
  }
  EXPECT_EQ(over_mosh.Read("REMOTE.TERM"), "xterm-256color");
  EXPECT_EQ(DifferenceAfterWaiting(mosh, tmux), "") << "the menu\nunder mosh:\n"
                                                    << mosh.Screen() << "in tmux:\n"
                                                    << tmux.Screen();

  for (TmuxSession* pane : {&tmux, &mosh}) {
    pane->SendKeys({"1"});
    ASSERT_TRUE(pane->WaitForText("Enter Flat number:")) << pane->Screen();
    ASSERT_TRUE(pane->WaitForCursor(10)) << pane->Screen();
    pane->SendText("F1");
    pane->SendKeys({"Enter"});
    ASSERT_TRUE(pane->WaitForText("Review or change the profile for Flat F1")) << pane->Screen();
    ASSERT_TRUE(pane->WaitForCursor(12)) << pane->Screen();
  }
  EXPECT_EQ(DifferenceAfterWaiting(mosh, tmux), "") << "the review screen\nunder mosh:\n"
                                                    << mosh.Screen() << "in tmux:\n"
                                                    << tmux.Screen();

  // Over the first two letters of field 1, then F10.
  mosh.SendText("XY");
  ASSERT_TRUE(mosh.WaitUntil([&](const std::string&) {
    return mosh.Row(12).find("XYCDEF") != std::string::npos;
  })) << mosh.Screen();
  mosh.SendKeys({"F10"});
  ASSERT_TRUE(mosh.WaitForText("Return to the Main Menu")) << mosh.Screen();
  ProfileRecord expected = stored;
  expected.Field(1) = "XYCDEF";
  EXPECT_EQ(over_mosh.Read("DATA/UNITDS.DAT"), EncodeProfile(expected));
}

}  // namespace
}  // namespace unitprof
