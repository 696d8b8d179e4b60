// The one-field editor: entry, drawing, the key loop, the editing keys, text-mode typing and
// the finishing steps.
#include "screen/field_editor.h"

#include <algorithm>

#include "frame/cp437.h"
#include "frame/keys.h"
#include "screen/field_editor_session.h"
#include "screen/tones.h"

namespace unitprof {
namespace {

constexpr char kLeftMarker = '\xDD';   // half block at the field's left
constexpr char kRightMarker = '\xDE';  // half block at the field's right
constexpr int kLastColumn = 80;

bool IsAmountMode(const EditParams& params) {
  return params.InputMode == 1;
}

int TextLength(const EditSession& session) {
  return static_cast<int>(session.params.FieldText.size());
}

// Moves the cursor to `place` of the field (without showing it).
void MoveToPlace(EditSession& session, int place) {
  session.console.MoveCursor(session.params.Row, session.params.Column + place - 1);
}

void RemoveLeadingBlanks(std::string& text) {
  text.erase(0, text.find_first_not_of(' '));
}

void RemoveTrailingBlanks(std::string& text) {
  const size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
}

// Trimming and alignment: 1 leading blanks off, 2 trailing, 3 and above both; then 4
// centres and 5 right-aligns in the field's width.
void ApplyJustify(EditParams& params) {
  const int justify = params.Justify;
  if (justify <= 0) return;
  std::string& text = params.FieldText;
  if (justify != 2) RemoveLeadingBlanks(text);
  if (justify >= 2) RemoveTrailingBlanks(text);
  const int free_places = params.Width - static_cast<int>(text.size());
  if (justify == 4) text.insert(0, Repeat(' ', free_places / 2));
  if (justify == 5) text.insert(0, Repeat(' ', free_places));
}

std::string BuildEditKeys(const EditParams& params) {
  std::string keys = {static_cast<char>(kScanLeft),
                      static_cast<char>(kScanRight),
                      static_cast<char>(kScanEnd),
                      static_cast<char>(kScanIns),
                      static_cast<char>(kScanDel),
                      static_cast<char>(kScanCtrlEnd),
                      kEnter,
                      kBackspace};
  if (params.NavigationKeys == 1) {
    keys += {static_cast<char>(kScanHome), static_cast<char>(kScanUp), static_cast<char>(kScanDown),
             static_cast<char>(kScanShiftTab), kTab};
  }
  return keys;
}

void DrawFieldAtStart(EditSession& session) {
  Console& console = session.console;
  const EditParams& params = session.params;
  const int width = params.Width;
  if (params.FieldStyle == 1) {
    console.HideCursor();
    console.MoveCursor(params.Row, params.Column - 1);
    console.Write(kLeftMarker + Repeat(' ', width) + kRightMarker);
    console.MoveCursor(params.Row, params.Column);
    console.Write(params.FieldText);
  } else if (params.FieldStyle == 0 || params.FieldStyle == 2) {
    console.MoveCursor(params.Row, params.Column);
    console.Write(params.FieldText + Repeat(session.FillChar, width - TextLength(session)));
  }
}

void StartEdit(EditSession& session) {
  EditParams& params = session.params;
  session.FillChar = params.FieldStyle == 0 ? '_' : ' ';
  if (IsAmountMode(params)) {
    StartAmount(session);
  } else {
    if (TextLength(session) > params.Width) params.FieldText.resize(std::max(0, +params.Width));
    session.CursorPlace = 1;
    session.InsertOn = false;
  }
  session.EditKeys = BuildEditKeys(params);
  if (!IsAmountMode(params)) ApplyJustify(params);
  session.console.SetColor(params.EditFg, params.EditBg);
  DrawFieldAtStart(session);
  // Keys typed before the edit began are not meant for this field.
  while (!session.console.ReadKey().empty()) {
  }
}

bool AutoExitDue(const EditSession& session) {
  if (IsAmountMode(session.params)) return AmountExitDue(session);
  return session.params.AutoExit == 1 && session.CursorPlace > session.params.Width;
}

// Shows the cursor on its place in the shape of the insert state. On a field that ends in
// column 80 the place after a full field lies off the screen (an edit without the
// automatic exit gets there); the cursor then stays on column 80 instead of failing.
void ShowCursorAtPlace(EditSession& session) {
  const EditParams& params = session.params;
  const int column = std::min(params.Column + session.CursorPlace - 1, kLastColumn);
  session.console.MoveCursor(params.Row, column);
  session.console.ShowCursor(session.InsertOn ? params.CursorTopInsert : params.CursorTopOverwrite,
                             params.CursorBottom);
}

// Blanks the pending message, the first thing any key does while one stands.
void EraseMessage(EditSession& session) {
  Console& console = session.console;
  EditParams& params = session.params;
  if (params.MessageRow == 0 || params.MessageColumn == 0) {
    params.MessageRow = 1;
    params.MessageColumn = 1;
  }
  params.MessagePending = 0;
  console.SetColor(params.MessageFg, params.MessageBg);
  console.HideCursor();
  console.MoveCursor(params.MessageRow, params.MessageColumn);
  console.Write(Repeat(' ', static_cast<int>(params.MessageText.size())));
  console.SetColor(params.EditFg, params.EditBg);
}

StepEnd TypeTextCharacter(EditSession& session, char c) {
  EditParams& params = session.params;
  if (!AcceptsTypedCharacter(params, c)) return Refuse(session);
  if (!session.InsertOn) return OverwriteOrAppend(session, c);
  if (TextLength(session) < params.Width) {
    const int place = session.CursorPlace;
    params.FieldText.insert(place - 1, 1, c);
    MoveToPlace(session, place);
    session.console.Write(params.FieldText.substr(place - 1));
    ++session.CursorPlace;
    return StepEnd::kContinue;
  }
  return Refuse(session);
}

// Hides the cursor and writes the text from `place` on, then the free places up to the
// field's last column.
void WriteFromPlace(EditSession& session, int place) {
  const std::string& text = session.params.FieldText;
  session.console.HideCursor();
  MoveToPlace(session, place);
  session.console.Write(text.substr(std::min<size_t>(place - 1, text.size())) +
                        Repeat(session.FillChar, session.params.Width - TextLength(session)));
}

StepEnd EditingKey(EditSession& session, char key) {
  if (IsAmountMode(session.params)) {
    if (const auto end = AmountEditingKey(session, key)) return *end;
  }
  std::string& text = session.params.FieldText;
  const int length = TextLength(session);
  const int width = session.params.Width;
  int& place = session.CursorPlace;
  switch (static_cast<unsigned char>(key)) {
    case kBackspace:
      if (place == 1) return Refuse(session);
      text.erase(place - 2, 1);
      WriteFromPlace(session, place - 1);
      --place;
      return StepEnd::kContinue;
    case kScanIns:
      session.InsertOn = !session.InsertOn;
      return StepEnd::kContinue;
    case kScanEnd:
      if (length > 0) {
        place = length + 1;
        session.InsertOn = false;
      }
      return StepEnd::kContinueWithoutTest;
    case kScanLeft:
      if (place == 1) return Refuse(session);
      --place;
      session.InsertOn = false;
      return StepEnd::kContinueWithoutTest;
    case kScanRight:
      if (place > length || place == width) return Refuse(session);
      ++place;
      session.InsertOn = false;
      return StepEnd::kContinue;
    case kScanDel:
      if (place > length) return Refuse(session);
      text.erase(place - 1, 1);
      WriteFromPlace(session, place);
      return StepEnd::kContinue;
    case kScanCtrlEnd:
      if (length == 0) return StepEnd::kFinish;
      text.resize(place - 1);
      RedrawField(session);
      session.InsertOn = false;
      return StepEnd::kContinue;
    case kScanHome:
    case kEnter:
    case kScanUp:
    case kScanDown:
    case kScanShiftTab:
    case kTab:
      return StepEnd::kFinish;
    default:
      return Refuse(session);
  }
}

// Reads, codes and handles one key.
StepEnd HandleKey(EditSession& session) {
  Console& console = session.console;
  EditParams& params = session.params;
  std::string key;
  while (key.empty()) key = console.WaitKey();

  const bool extended = IsExtendedKey(key);
  char code = extended ? key[1] : key[0];
  // a to z, and the accented letters whose capital code page 437 has (e acute: E acute).
  if (!extended && params.UpperCase == 1) {
    code = static_cast<char>(Cp437Capital(static_cast<unsigned char>(code)));
  }
  if (params.MessagePending >= 1) EraseMessage(session);

  const bool own_code =
      code == kEnter || code == kCtrlEnter || code == kBackspace || code == kEscape || code == kTab;
  const bool typed = !extended && !own_code;
  if (!typed) params.EndKey = std::string(1, code);
  if (typed || extended) console.HideCursor();

  if (typed) {
    return IsAmountMode(params) ? TypeAmountCharacter(session, code)
                                : TypeTextCharacter(session, code);
  }
  if (params.ExitKeys.find(code) != std::string::npos) return StepEnd::kFinish;
  if (session.EditKeys.find(code) != std::string::npos) return EditingKey(session, code);
  return Refuse(session);
}

void RunKeyLoop(EditSession& session) {
  bool test_due = false;  // the automatic exit is not tested before the first key
  for (;;) {
    if (test_due && AutoExitDue(session)) return;
    session.params.EndKey.clear();
    ShowCursorAtPlace(session);
    const StepEnd end = HandleKey(session);
    if (end == StepEnd::kFinish) return;
    test_due = end == StepEnd::kContinue;
  }
}

void FinishEdit(EditSession& session) {
  Console& console = session.console;
  EditParams& params = session.params;
  console.SetColor(params.DoneFg, params.DoneBg);
  ApplyJustify(params);
  if (IsAmountMode(params)) {
    ShowFinalAmount(session);
  } else {
    console.HideCursor();
    console.MoveCursor(params.Row, params.Column);
    console.Write(params.FieldText + Repeat(' ', params.Width - TextLength(session)));
  }
  if (params.FieldStyle == 1) {
    console.HideCursor();
    console.MoveCursor(params.Row, params.Column - 1);
    console.Write(" ");
    console.MoveCursor(params.Row, params.Column + params.Width);
    console.Write(" ");
  }
  if (IsAmountMode(params)) StoreAmount(params);
}

}  // namespace

char CharAtPlace(const std::string& text, int place) {
  if (place < 1 || place > static_cast<int>(text.size())) return '\0';
  return text[place - 1];
}

int PointPlace(const std::string& text) {
  const size_t point = text.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(point) + 1;
}

std::string Repeat(char c, int count) {
  return std::string(std::max(count, 0), c);
}

void RedrawField(EditSession& session) {
  session.console.HideCursor();
  MoveToPlace(session, 1);
  session.console.Write(session.params.FieldText +
                        Repeat(session.FillChar, session.params.Width - TextLength(session)));
}

StepEnd Refuse(EditSession& session) {
  SoundErrorTone(session.console);
  return StepEnd::kContinue;
}

StepEnd OverwriteOrAppend(EditSession& session, char c) {
  std::string& text = session.params.FieldText;
  const int place = session.CursorPlace;
  const int length = TextLength(session);
  if (place <= length) {
    text[place - 1] = c;
  } else if (place == length + 1 && place <= session.params.Width) {
    text += c;
  } else {
    return Refuse(session);
  }
  MoveToPlace(session, place);
  session.console.Write(std::string(1, c));
  ++session.CursorPlace;
  return StepEnd::kContinue;
}

bool AcceptsTypedCharacter(const EditParams& params, char c) {
  const auto code = static_cast<unsigned char>(c);
  const bool allowed_listed = params.AllowChars.find(c) != std::string::npos;
  const bool rejected = params.RejectChars.find(c) != std::string::npos;
  if ((!params.AllowChars.empty() && !allowed_listed) || rejected) return false;
  // The printable ASCII, and the letters, signs and lines of code page 437 above 127; not
  // the control codes, nor 127, which printers take for DEL.
  return !params.AllowChars.empty() || (code >= 32 && code <= 126) || code >= 128;
}

void FieldEditor(Console& console, EditParams& params) {
  EditSession session{console, params, 1, false, ' ', ""};
  StartEdit(session);
  RunKeyLoop(session);
  FinishEdit(session);
}

}  // namespace unitprof
