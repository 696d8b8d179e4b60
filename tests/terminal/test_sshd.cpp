// The test's own sshd: its keys, its configuration, its start and stop, and the login to it.
#include "test_sshd.h"

#include <arpa/inet.h>
#include <fcntl.h>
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
#include <thread>

#include "tmux_session.h"

namespace unitprof::testing {
namespace {

namespace fs = std::filesystem;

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

}  // namespace

TestSshd::TestSshd() {
  Start();
}

TestSshd::~TestSshd() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

void TestSshd::Start() {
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

void TestSshd::WriteConfig() {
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

void TestSshd::Launch() {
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

std::vector<std::string> SshCommand(const TestSshd& sshd,
                                    const std::vector<std::string>& ssh_options,
                                    const std::string& remote) {
  std::vector<std::string> command = {kSsh};
  command.insert(command.end(), ssh_options.begin(), ssh_options.end());
  for (const char* option :
       {"-F", "/dev/null", "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
        "-o", "BatchMode=yes", "-o", "IdentitiesOnly=yes", "-o", "LogLevel=ERROR", "-i"}) {
    command.push_back(option);
  }
  command.push_back(sshd.UserKey());
  command.push_back("-p");
  command.push_back(std::to_string(sshd.port()));
  command.push_back(sshd.user() + "@127.0.0.1");
  command.push_back(remote);
  return command;
}

// Single quotes for the remote shell.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

}  // namespace unitprof::testing
