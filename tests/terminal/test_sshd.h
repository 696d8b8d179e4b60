// An sshd of the test's own on the loopback address, for end-to-end tests that log in as a
// user does (ssh, mosh): keys and configuration in a scratch folder, in the foreground, on
// 127.0.0.1 and a free port, for the user the test runs as; stopped when it goes.
//
//   unitprof::testing::TestSshd sshd;
//   if (!sshd.why().empty()) GTEST_SKIP() << "no sshd for the test: " << sshd.why();
//   TmuxSession tmux(SshCommand(sshd, "-tt", "echo hello"));
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "small_suite.h"

namespace unitprof::testing {

class TestSshd {
 public:
  TestSshd();
  ~TestSshd();
  TestSshd(const TestSshd&) = delete;
  TestSshd& operator=(const TestSshd&) = delete;

  // Empty when it runs; else why it does not.
  const std::string& why() const { return why_; }
  int port() const { return port_; }
  const std::string& user() const { return user_; }
  std::string UserKey() const { return scratch_.File("user_key"); }
  // What sshd has logged (errors only).
  std::string Log() const { return scratch_.Read("sshd.log"); }

 private:
  void Start();
  void WriteConfig();
  // Starts sshd and waits until it listens; pid_ stays -1 (why_ set) when it does not.
  void Launch();

  SuiteFolder scratch_;
  std::string user_;
  std::string why_;
  int port_ = -1;
  pid_t pid_ = -1;
};

// The ssh command that logs in to `sshd` without asking anything and runs `remote` there
// (a command line for the remote shell), with `ssh_options` (such as "-tt") before it.
std::vector<std::string> SshCommand(const TestSshd& sshd,
                                    const std::vector<std::string>& ssh_options,
                                    const std::string& remote);

// Single quotes for the remote shell.
std::string Quoted(const std::string& text);

}  // namespace unitprof::testing
