// Program entry: arguments, the suite context, the terminal, then the menu loop.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/console.h"
#include "frame/printer/pdf_printer.h"
#include "frame/program.h"
#include "frame/startup.h"
#include "frame/suite_context.h"
#include "frame/terminal/terminal_backend.h"
#include "frame/version.h"

namespace {

constexpr char kUsage[] =
    "Usage: unitprof [-h | --help | --version]\n"
    "Keeps the free-text profiles of the units of a property suite. It is started by the\n"
    "suite's main menu, which hands it the suite context in the file named by the\n"
    "environment variable SUITE_CONTEXT; it takes no arguments of its own.\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "Environment:\n"
    "  SUITE_CONTEXT  the suite context file (required)\n"
    "  SUITE_PRINTER  where printed pages go: a file or device, |command, pdf:PATH or\n"
    "                 pdf:|command (default LPT1.PRN)\n"
    "  SUITE_SOUND    bell or off (default bell)\n"
    "  SUITE_PALETTE  pc or terminal (default pc; terminal: its own 16 colours)\n"
    "  PAPERSIZE      the paper of printed PDFs: letter, legal or a4 (default: the one\n"
    "                 named in /etc/papersize, else letter)\n"
    "  ESCDELAY       milliseconds to wait after an Esc for a key sequence (default 25)\n"
    "It leaves by handing over to the suite's MENU.EXE or START.EXE; it exits with 2 when it\n"
    "cannot start and 1 after an error during error recovery. See unitprof(1).\n";

// How to try the program without a suite. An installed program names the demo generator
// installed with it; one run from the source tree names ./demo.
std::string DemoAdvice() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    const std::string program(self, static_cast<size_t>(length));
    const std::string folder = program.substr(0, program.rfind('/') + 1);
    char maker[4096];
    char guide[4096];
    if (realpath((folder + UNITPROF_DEMO_MAKER).c_str(), maker) != nullptr &&
        access(maker, X_OK) == 0) {
      std::string advice = std::string("to try it on a demo suite, run ") + maker + " FOLDER";
      if (realpath((folder + UNITPROF_QUICK_START).c_str(), guide) != nullptr) {
        advice += std::string("\n(") + guide + " shows the rest)";
      }
      return advice + ".\n";
    }
  }
  return "to try it on a demo suite, run ./demo in the unitprof source folder.\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("unitprof %s\n", unitprof::kVersion);
      return 0;
    }
    std::fprintf(stderr, "unitprof: unexpected argument '%s'\n%s", argv[1], kUsage);
    return 2;
  }

  const char* context_path = std::getenv("SUITE_CONTEXT");
  if (context_path == nullptr || *context_path == '\0') {
    std::fprintf(stderr,
                 "unitprof: SUITE_CONTEXT is not set. unitprof is started by the suite's main "
                 "menu;\n%s",
                 DemoAdvice().c_str());
    return 2;
  }
  unitprof::SuiteContext context;
  std::string error;
  if (!unitprof::LoadSuiteContext(context_path, context, error) ||
      !unitprof::CheckSharedFiles(context, error)) {
    std::fprintf(stderr, "unitprof: %s\n", error.c_str());
    return 2;
  }
  // The pdf: printer's paper, as the system names it: a name no paper has is refused now,
  // not at the end of the first print run.
  if (!unitprof::CheckPdfPaper(unitprof::PrinterFromEnvironment(), error)) {
    std::fprintf(stderr, "unitprof: %s\n", error.c_str());
    return 2;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("unitprof: must be started on a terminal (stdin and stdout).\n", stderr);
    return 2;
  }

  auto terminal = unitprof::TerminalBackend::Start(error);
  if (!terminal) {
    std::fprintf(stderr, "unitprof: %s\n", error.c_str());
    return 2;
  }
  unitprof::Console console(*terminal);
  unitprof::OpenSuiteChannels(console, context);
  unitprof::Program program{console, context};
  try {
    unitprof::RunProgram(program);
  } catch (const unitprof::UntrappedError& fault) {
    terminal.reset();  // restores the terminal
    std::fprintf(stderr, "unitprof: error %d in line %d during error recovery; the program ends.\n",
                 fault.error, fault.line);
    return 1;
  }
}
