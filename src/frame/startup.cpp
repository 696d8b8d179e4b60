// Start-up and the menu loop: the trap, the captions, the record file, then the menu for
// good; errors that go back to the menu or restart the suite unwind to this loop.
#include "frame/startup.h"

#include "frame/error_trap.h"
#include "frame/key_box.h"
#include "frame/line_numbers.h"
#include "frame/profile_menu.h"
#include "profiles/field_labels.h"
#include "profiles/profile_file.h"

namespace unitprof {
namespace {

// Keeps the trap installed while RunProgram runs and takes it out when the program
// leaves by an exception (a hand-off in the tests, an untrapped error), so that the
// console never points at a trap that is gone.
class InstalledTrap {
 public:
  explicit InstalledTrap(Program& program) : console_(program.console), trap_(program) {
    console_.InstallErrorHandler(&trap_);
  }
  ~InstalledTrap() { console_.InstallErrorHandler(nullptr); }
  InstalledTrap(const InstalledTrap&) = delete;
  InstalledTrap& operator=(const InstalledTrap&) = delete;

 private:
  Console& console_;
  ErrorTrap trap_;
};

// F1 at a key wait shows the key box of the screen in use, for as long as RunProgram runs.
class InstalledKeyBox : public HelpKeyHandler {
 public:
  explicit InstalledKeyBox(Program& program) : program_(program) {
    program_.console.InstallHelpKeyHandler(this);
  }
  ~InstalledKeyBox() override { program_.console.InstallHelpKeyHandler(nullptr); }
  InstalledKeyBox(const InstalledKeyBox&) = delete;
  InstalledKeyBox& operator=(const InstalledKeyBox&) = delete;
  bool TakeHelpKey() override { return ShowKeyBox(program_); }

 private:
  Program& program_;
};

// The captions file is open only while its routines run; one that an error unwound out of
// is let go, or its next opening would find the channel still in use.
void AbandonCaptionsFile(Program& program) {
  program.console.Release(kLabelsChannel);
}

}  // namespace

void RunProgram(Program& program) {
  program.console.SetLine(lines::kStartUp);
  program.MenuChoice = 1;
  InstalledTrap trap(program);
  InstalledKeyBox key_box(program);
  bool starting = true;
  bool restarting = false;
  for (;;) {
    try {
      if (restarting) {
        restarting = false;
        HandOffToRestart(program);
      }
      if (starting) {
        // Done once: a trap that goes back to the menu skips what is left of it.
        starting = false;
        LoadFieldLabels(program);
        OpenProfileFile(program);
      }
      for (;;) ProfileMenu(program);
    } catch (const BackToMenu&) {
      AbandonCaptionsFile(program);
    } catch (const RestartSuite&) {
      AbandonCaptionsFile(program);
      restarting = true;
    }
  }
}

}  // namespace unitprof
