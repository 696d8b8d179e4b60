// ncurses key codes and characters as DOS keys, and the extra key sequences.
#include "frame/terminal/terminal_keys.h"

#include <curses.h>

#include <vector>

#include "frame/keys.h"

namespace unitprof {
namespace {

// Key codes for the keys a terminfo entry does not name; above any code ncurses assigns.
constexpr int kFirstPrivateCode = 0x6000;

// Extended terminfo keys, whose codes ncurses assigns at run time, with their scan codes and
// the sequences terminals send for them.
struct NamedKey {
  const char* cap;
  unsigned char scan;
  std::vector<const char*> sequences;
};
const NamedKey kNamedKeys[] = {
    {"kEND5", kScanCtrlEnd, {"\033[1;5F", "\033[4;5~", "\033[8^", "\033[4^", "\033O5F"}},
    {"kHOM5", 119, {"\033[1;5H", "\033[1;5~", "\033[7^", "\033[1^", "\033O5H"}},
    {"kLFT5", 115, {"\033[1;5D", "\033O5D", "\033Od"}},
    {"kRIT5", 116, {"\033[1;5C", "\033O5C", "\033Oc"}},
    {"kPRV5", 132, {"\033[5;5~", "\033[5^"}},
    {"kNXT5", 118, {"\033[6;5~", "\033[6^"}},
};

// Sequences of keys ncurses has fixed codes for.
struct FixedKey {
  int code;
  std::vector<const char*> sequences;
};
const FixedKey kFixedKeys[] = {
    {KEY_HOME, {"\033[1~", "\033[7~", "\033[H", "\033OH"}},
    {KEY_END, {"\033[4~", "\033[8~", "\033[F", "\033OF"}},
    {KEY_IC, {"\033[2~"}},
    {KEY_DC, {"\033[3~"}},
    {KEY_UP, {"\033[A", "\033OA"}},
    {KEY_DOWN, {"\033[B", "\033OB"}},
    {KEY_RIGHT, {"\033[C", "\033OC"}},
    {KEY_LEFT, {"\033[D", "\033OD"}},
    {KEY_PPAGE, {"\033[5~"}},
    {KEY_NPAGE, {"\033[6~"}},
    {KEY_BTAB, {"\033[Z"}},
    {KEY_ENTER, {"\033OM"}},
    {KEY_F(1), {"\033OP", "\033[11~"}},
    {KEY_F(2), {"\033OQ", "\033[12~"}},
    {KEY_F(3), {"\033OR", "\033[13~"}},
    {KEY_F(4), {"\033OS", "\033[14~"}},
    {KEY_F(5), {"\033[15~"}},
    {KEY_F(6), {"\033[17~"}},
    {KEY_F(7), {"\033[18~"}},
    {KEY_F(8), {"\033[19~"}},
    {KEY_F(9), {"\033[20~"}},
    {KEY_F(10), {"\033[21~"}},
    {KEY_F(11), {"\033[23~"}},
    {KEY_F(12), {"\033[24~"}},
};

// ncurses key codes and their scan codes; the shifted movement keys give the plain ones
// codes, as on the DOS keyboard.
struct KeyScan {
  int code;
  unsigned char scan;
};
const KeyScan kKeyScans[] = {
    {KEY_F(1), 59},        {KEY_F(2), 60},          {KEY_F(3), 61},
    {KEY_F(4), 62},        {KEY_F(5), 63},          {KEY_F(6), 64},
    {KEY_F(7), 65},        {KEY_F(8), 66},          {KEY_F(9), 67},
    {KEY_F(10), kScanF10}, {KEY_F(11), 133},        {KEY_F(12), 134},
    {KEY_F(13), 84},       {KEY_F(14), 85},         {KEY_F(15), 86},
    {KEY_F(16), 87},       {KEY_F(17), 88},         {KEY_F(18), 89},
    {KEY_F(19), 90},       {KEY_F(20), 91},         {KEY_F(21), 92},
    {KEY_F(22), 93},       {KEY_F(23), 135},        {KEY_F(24), 136},
    {KEY_HOME, kScanHome}, {KEY_A1, kScanHome},     {KEY_SHOME, kScanHome},
    {KEY_UP, kScanUp},     {KEY_PPAGE, 73},         {KEY_A3, 73},
    {KEY_SPREVIOUS, 73},   {KEY_LEFT, kScanLeft},   {KEY_SLEFT, kScanLeft},
    {KEY_B2, 76},          {KEY_RIGHT, kScanRight}, {KEY_SRIGHT, kScanRight},
    {KEY_END, kScanEnd},   {KEY_C1, kScanEnd},      {KEY_SEND, kScanEnd},
    {KEY_DOWN, kScanDown}, {KEY_NPAGE, 81},         {KEY_C3, 81},
    {KEY_SNEXT, 81},       {KEY_IC, kScanIns},      {KEY_SIC, kScanIns},
    {KEY_DC, kScanDel},    {KEY_SDC, kScanDel},     {KEY_BTAB, kScanShiftTab},
};

// Binds `sequence` to `code` unless the entry already binds it (or a longer one starts so).
void BindSequence(const char* sequence, int code) {
  if (key_defined(sequence) == 0) define_key(sequence, code);
}

}  // namespace

void TerminalKeys::Bind() {
  int next_private = kFirstPrivateCode;
  for (const NamedKey& key : kNamedKeys) {
    const char* own = tigetstr(key.cap);
    const bool has_own = own != nullptr && own != reinterpret_cast<const char*>(-1);
    int code = has_own ? key_defined(own) : 0;
    if (code <= 0) {
      code = next_private++;
      if (has_own) BindSequence(own, code);
    }
    scans_[code] = key.scan;
    for (const char* sequence : key.sequences) BindSequence(sequence, code);
  }
  for (const FixedKey& key : kFixedKeys) {
    for (const char* sequence : key.sequences) BindSequence(sequence, key.code);
  }
}

std::string TerminalKeys::ForKeyCode(int code) const {
  if (code == KEY_BACKSPACE) return std::string(1, kBackspace);
  if (code == KEY_ENTER) return std::string(1, kEnter);
  for (const KeyScan& key : kKeyScans) {
    if (key.code == code) return ExtendedKey(key.scan);
  }
  const auto found = scans_.find(code);
  return found == scans_.end() ? "" : ExtendedKey(found->second);
}

std::string TerminalKeys::ForCharacter(char32_t ch) {
  return TypedKey(ch);
}

}  // namespace unitprof
