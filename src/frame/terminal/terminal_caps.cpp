// Reading the terminfo capabilities the terminal backend needs.
#include "frame/terminal/terminal_caps.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

namespace unitprof {
namespace {

std::string StringCap(const char* cap) {
  const char* value = tigetstr(cap);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
  return value;
}

bool FlagCap(const char* cap) {
  return tigetflag(cap) > 0;
}

// Padding is a delay for slow hardware terminals; a pseudo-terminal needs none.
std::string WithoutPadding(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
      const size_t end = text.find('>', i);
      if (end != std::string::npos) {
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

TerminalCaps ReadTerminalCaps(const std::string& name) {
  TerminalCaps caps;
  caps.name = name;
  caps.cup = StringCap("cup");
  caps.hpa = StringCap("hpa");
  caps.vpa = StringCap("vpa");
  caps.cuf = StringCap("cuf");
  caps.cub = StringCap("cub");
  caps.cuf1 = WithoutPadding(StringCap("cuf1"));
  caps.cub1 = WithoutPadding(StringCap("cub1"));
  caps.cud1 = WithoutPadding(StringCap("cud1"));
  caps.cuu1 = WithoutPadding(StringCap("cuu1"));
  caps.cr = WithoutPadding(StringCap("cr"));
  caps.home = WithoutPadding(StringCap("home"));
  caps.clr = WithoutPadding(StringCap("clear"));
  caps.el = WithoutPadding(StringCap("el"));
  caps.ech = StringCap("ech");
  caps.rep = StringCap("rep");
  caps.csr = StringCap("csr");
  caps.ind = WithoutPadding(StringCap("ind"));
  caps.indn = StringCap("indn");
  caps.dl1 = WithoutPadding(StringCap("dl1"));
  caps.dl = StringCap("dl");
  caps.il1 = WithoutPadding(StringCap("il1"));
  caps.il = StringCap("il");
  caps.sgr0 = WithoutPadding(StringCap("sgr0"));
  caps.bold = WithoutPadding(StringCap("bold"));
  caps.rev = WithoutPadding(StringCap("rev"));
  caps.setaf = StringCap("setaf");
  caps.setab = StringCap("setab");
  caps.smacs = WithoutPadding(StringCap("smacs"));
  caps.rmacs = WithoutPadding(StringCap("rmacs"));
  caps.enacs = WithoutPadding(StringCap("enacs"));
  caps.rmam = WithoutPadding(StringCap("rmam"));
  caps.smam = WithoutPadding(StringCap("smam"));
  caps.civis = WithoutPadding(StringCap("civis"));
  caps.cnorm = WithoutPadding(StringCap("cnorm"));
  caps.ss = StringCap("Ss");
  caps.se = WithoutPadding(StringCap("Se"));
  caps.smcup = WithoutPadding(StringCap("smcup"));
  caps.rmcup = WithoutPadding(StringCap("rmcup"));
  caps.smkx = WithoutPadding(StringCap("smkx"));
  caps.rmkx = WithoutPadding(StringCap("rmkx"));
  caps.bel = WithoutPadding(StringCap("bel"));
  caps.colors = tigetnum("colors");
  if (caps.colors < 0 || caps.setaf.empty() || caps.setab.empty()) caps.colors = 0;
  caps.am = FlagCap("am");
  caps.xenl = FlagCap("xenl");
  caps.bce = FlagCap("bce");
  const std::string acsc = StringCap("acsc");
  for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
    const auto vt100 = static_cast<unsigned char>(acsc[i]);
    if (vt100 < caps.acs.size()) caps.acs[vt100] = acsc[i + 1];
  }
  if (caps.smacs.empty()) caps.acs.fill(0);
  return caps;
}

bool LoadTerminalCaps(const std::string& name, TerminalCaps& caps) {
  TERMINAL* previous = cur_term;
  int status = 0;
  // A file descriptor that is no terminal: only the database entry is wanted.
  if (setupterm(name.c_str(), -1, &status) != OK) {
    set_curterm(previous);
    return false;
  }
  caps = ReadTerminalCaps(name);
  TERMINAL* loaded = set_curterm(previous);
  del_curterm(loaded);
  return true;
}

void TakeMultiplexerBackgroundErase(TerminalCaps& caps) {
  if (std::getenv("STY") != nullptr) {
    const std::string suffix = "-bce";
    const bool says_screen_erases =
        caps.name.size() >= suffix.size() &&
        caps.name.compare(caps.name.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (!says_screen_erases) caps.bce = false;
    return;
  }
  if (std::getenv("TMUX") == nullptr) return;
  if (caps.name.rfind("screen", 0) == 0 || caps.name.rfind("tmux", 0) == 0) caps.bce = true;
}

std::string FormatCap(const std::string& cap, int p1, int p2) {
  if (cap.empty()) return "";
  const char* text = tiparm(cap.c_str(), p1, p2);
  return text == nullptr ? "" : WithoutPadding(text);
}

}  // namespace unitprof
