// The one-field editor through which every entry passes, in text and amount mode.
#pragma once

#include <cstdint>
#include <string>

namespace unitprof {

class Console;

struct EditParams {
  std::string FieldText;
  int16_t NavigationKeys = 0;
  int16_t InputMode = 0;
  int16_t FieldStyle = 0;
  int16_t Column = 0;
  int16_t Row = 0;
  int16_t Width = 0;
  int16_t Justify = 0;
  int16_t UpperCase = 0;
  std::string RejectChars;
  std::string AllowChars;
  int16_t EditFg = 0;
  int16_t EditBg = 0;
  int16_t DoneFg = 0;
  int16_t DoneBg = 0;
  int16_t AutoExit = 0;
  int16_t MessagePending = 0;
  int16_t CursorTopOverwrite = 0;
  int16_t CursorBottom = 0;
  int16_t CursorTopInsert = 0;
  int16_t MessageRow = 0;
  int16_t MessageColumn = 0;
  std::string MessageText;
  std::string EndKey;
  std::string ExitKeys;
  int16_t MessageFg = 0;
  int16_t MessageBg = 0;
};

void FieldEditor(Console& console, EditParams& params);

// Whether text mode takes the typed character `c`: one of AllowChars when that is set,
// else the codes 32 to 126 and 128 to 255 (the letters, signs and lines of code page 437);
// never one of RejectChars.
bool AcceptsTypedCharacter(const EditParams& params, char c);

}  // namespace unitprof
