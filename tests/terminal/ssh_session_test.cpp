// The real program over ssh: an sshd of the test's own on the loopback address, a login
// with ssh -tt inside tmux, and the keys of the review screen (typing, the arrows, Home,
// Ins, Ctrl+End, Shift+Tab, F10 and a lone Esc) acting as they do on a local terminal, for
// the terminal types a user brings along (xterm-256color, screen-256color, tmux-256color).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "profiles/profile_record.h"
#include "small_suite.h"
#include "tmux_session.h"

namespace unitprof {
namespace {

namespace fs = std::filesystem;
using testing::SuiteFolder;
using testing::TmuxOptions;
using testing::TmuxSession;

constexpr char kSshd[] = "/usr/sbin/sshd";
constexpr char kSsh[] = "/usr/bin/ssh";
constexpr char kSshKeygen[] = "/usr/bin/ssh-keygen";

// A port nobody listens on now (the kernel's choice).
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

bool Listening(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// An sshd of the test's own: keys and configuration in a scratch folder, in the foreground,
// on 127.0.0.1 and a free port, for the user the test runs as; stopped when it goes.
class TestSshd {
 public:
  TestSshd() { Start(); }
  ~TestSshd() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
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
  void Start() {
    if (access(kSshd, X_OK) != 0 || access(kSsh, X_OK) != 0 || access(kSshKeygen, X_OK) != 0) {
      why_ = "sshd, ssh or ssh-keygen is not installed (Debian: openssh-server, openssh-client)";
      return;
    }
    const passwd* account = getpwuid(geteuid());
    if (account == nullptr) {
      why_ = "the test's user has no account to log in to";
      return;
    }
    user_ = account->pw_name;
    const std::string shell = account->pw_shell == nullptr ? "" : account->pw_shell;
    if (shell.ends_with("/nologin") || shell.ends_with("/false")) {
      why_ = "the login shell of " + user_ + " (" + shell + ") runs no commands";
      return;
    }
    if (scratch_.path().empty()) {
      why_ = "no scratch folder";
      return;
    }
    for (const char* key : {"host_key", "user_key"}) {
      std::string output, error;
      if (testing::RunProgram({kSshKeygen, "-q", "-t", "ed25519", "-N", "", "-C", "unitprof-test",
                               "-f", scratch_.File(key)},
                              &output, &error) != 0) {
        why_ = "ssh-keygen failed: " + error;
        return;
      }
    }
    // As root, sshd insists on its privilege separation folder (the package's service makes
    // it at boot, and nothing booted the service here).
    if (geteuid() == 0 && !fs::exists("/run/sshd") && mkdir("/run/sshd", 0755) != 0) {
      why_ = std::string("sshd's /run/sshd cannot be made: ") + std::strerror(errno);
      return;
    }
    // A port taken between the choice and sshd's bind is tried again with another.
    for (int attempt = 0; attempt < 3 && pid_ <= 0; ++attempt) {
      port_ = FreePort();
      if (port_ <= 0) {
        why_ = "no free port on 127.0.0.1";
        return;
      }
      WriteConfig();
      Launch();
    }
    if (pid_ <= 0 && why_.empty()) why_ = "sshd did not start";
    if (pid_ > 0) why_.clear();
  }

  void WriteConfig() {
    scratch_.Write("sshd_config", "Port " + std::to_string(port_) +
                                      "\n"
                                      "ListenAddress 127.0.0.1\n"
                                      "HostKey " +
                                      scratch_.File("host_key") +
                                      "\n"
                                      "AuthorizedKeysFile " +
                                      scratch_.File("user_key.pub") +
                                      "\n"
                                      "PidFile none\n"
                                      "UsePAM no\n"
                                      "StrictModes no\n"
                                      "PermitRootLogin yes\n"
                                      "PubkeyAuthentication yes\n"
                                      "PasswordAuthentication no\n"
                                      "KbdInteractiveAuthentication no\n"
                                      "PrintMotd no\n"
                                      "PrintLastLog no\n"
                                      "UseDNS no\n"
                                      "LogLevel ERROR\n");
  }

  // Starts sshd and waits until it listens; pid_ stays -1 (why_ set) when it does not.
  void Launch() {
    const std::string config = scratch_.File("sshd_config");
    const std::string log = scratch_.File("sshd.log");
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDONLY);
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      dup2(null, STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      setsid();
      execl(kSshd, kSshd, "-D", "-e", "-f", config.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        why_ = "sshd ended at once: " + scratch_.Read("sshd.log");
        return;
      }
      if (Listening(port_)) {
        pid_ = pid;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    why_ = "sshd did not listen within 5 s: " + scratch_.Read("sshd.log");
  }

  SuiteFolder scratch_;
  std::string user_;
  std::string why_;
  int port_ = -1;
  pid_t pid_ = -1;
};

// Single quotes for the remote shell.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

class ReviewScreenOverSsh : public ::testing::TestWithParam<const char*> {};

TEST_P(ReviewScreenOverSsh, KeysActAsOnALocalTerminal) {
  const std::string term = GetParam();
  TestSshd sshd;
  if (!sshd.why().empty()) GTEST_SKIP() << "no sshd for the test: " << sshd.why();

  SuiteFolder suite;
  ASSERT_FALSE(suite.path().empty());
  testing::WriteSmallSuite(suite, {"F1", "F2"});
  ProfileRecord stored = BlankProfile("F1");
  stored.Field(1) = "ABCDEF";
  stored.Field(2) = "old text";
  suite.Write("DATA/UNITDS.DAT", EncodeProfile(stored));

  // TERM goes over in the terminal request, as a user's does; the far side notes what came.
  const std::string remote =
      "printf '%s' \"$TERM\" > " + Quoted(suite.File("REMOTE.TERM")) + " && cd " +
      Quoted(suite.path()) +
      " && exec env LANG=C.UTF-8 SUITE_SOUND=off SUITE_CONTEXT=" + Quoted(suite.File("SUITE.CTX")) +
      " " + Quoted(UNITPROF_BINARY);
  TmuxOptions options;
  options.term = term;
  TmuxSession tmux({kSsh,
                    "-tt",
                    "-F",
                    "/dev/null",
                    "-o",
                    "StrictHostKeyChecking=no",
                    "-o",
                    "UserKnownHostsFile=/dev/null",
                    "-o",
                    "BatchMode=yes",
                    "-o",
                    "IdentitiesOnly=yes",
                    "-o",
                    "LogLevel=ERROR",
                    "-i",
                    sshd.UserKey(),
                    "-p",
                    std::to_string(sshd.port()),
                    sshd.user() + "@127.0.0.1",
                    remote},
                   options);
  ASSERT_TRUE(tmux.ok());
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu"))
      << tmux.ScreenAndHistory() << "sshd's log:\n"
      << sshd.Log();
  EXPECT_EQ(suite.Read("REMOTE.TERM"), term);

  // The cursor shows the field being edited (row = field + 11), once its edit has dropped
  // the keys typed before it began.
  const auto editing = [&](int field) { return tmux.WaitForCursor(field + 11); };
  const auto shows = [&](int field, const std::string& text) {
    return tmux.WaitUntil([&](const std::string&) {
      const std::string row = tmux.Row(field + 11);
      return row.find(text) != std::string::npos;
    });
  };

  tmux.SendKeys({"1"});
  ASSERT_TRUE(tmux.WaitForText("Enter Flat number:")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitForCursor(10)) << tmux.Screen();
  tmux.SendText("f1");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("Review or change the profile for Flat F1")) << tmux.Screen();
  ASSERT_TRUE(editing(1)) << tmux.Screen();
  ASSERT_TRUE(shows(1, "ABCDEF")) << tmux.Screen();

  // Right twice, Ins, "x": inserted before C (overwrite would have replaced it).
  tmux.SendKeys({"Right", "Right", "IC"});
  tmux.SendText("x");
  ASSERT_TRUE(shows(1, "ABxCDEF")) << tmux.Screen();
  // Left ends the insert: "y" replaces the x.
  tmux.SendKeys({"Left"});
  tmux.SendText("y");
  ASSERT_TRUE(shows(1, "AByCDEF")) << tmux.Screen();
  // Ctrl+End clears from the cursor to the field's end.
  tmux.SendKeys({"C-End"});
  ASSERT_TRUE(tmux.WaitUntil([&](const std::string&) {
    const std::string row = tmux.Row(12);
    return row.find("ABy") != std::string::npos && row.find("CDEF") == std::string::npos;
  })) << tmux.Screen();

  // Down to field 2, a letter over its first; Up back to 1; Shift+Tab from 1 wraps to 7.
  tmux.SendKeys({"Down"});
  ASSERT_TRUE(editing(2)) << tmux.Screen();
  tmux.SendText("O");
  ASSERT_TRUE(shows(2, "Old text")) << tmux.Screen();
  tmux.SendKeys({"Up"});
  ASSERT_TRUE(editing(1)) << tmux.Screen();
  tmux.SendKeys({"BTab"});
  ASSERT_TRUE(editing(7)) << tmux.Screen();
  tmux.SendText("seven");
  ASSERT_TRUE(shows(7, "seven")) << tmux.Screen();
  // Home goes to field 1 from anywhere.
  tmux.SendKeys({"Home"});
  ASSERT_TRUE(editing(1)) << tmux.Screen();
  tmux.SendKeys({"F10"});
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();

  ProfileRecord expected = stored;
  expected.Field(1) = "ABy";
  expected.Field(2) = "Old text";
  expected.Field(7) = "seven";
  const std::string saved = EncodeProfile(expected);
  EXPECT_EQ(suite.Read("DATA/UNITDS.DAT"), saved);

  // A lone Esc leaves the review screen without writing: back at the menu, the file as F10
  // left it.
  tmux.SendKeys({"1"});
  ASSERT_TRUE(tmux.WaitForText("Enter Flat number:")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitForCursor(10)) << tmux.Screen();
  tmux.SendText("F1");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(shows(7, "seven")) << tmux.Screen();
  ASSERT_TRUE(editing(1)) << tmux.Screen();
  tmux.SendText("zzz");
  ASSERT_TRUE(shows(1, "zzz")) << tmux.Screen();
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();
  EXPECT_EQ(suite.Read("DATA/UNITDS.DAT"), saved);
}

INSTANTIATE_TEST_SUITE_P(Terms, ReviewScreenOverSsh,
                         ::testing::Values("xterm-256color", "screen-256color", "tmux-256color"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& ch : name) ch = ch == '-' ? '_' : ch;
                           return name;
                         });

}  // namespace
}  // namespace unitprof
