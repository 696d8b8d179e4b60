// The field editor's amount mode: signed amounts with two decimals, held as whole hundredths.
#include <algorithm>
#include <string>
#include <string_view>

#include "frame/keys.h"
#include "screen/field_editor_session.h"
#include "screen/tones.h"

namespace unitprof {
namespace {

// What a text spells as a decimal number, enough to compare it with 0 and 10: leading
// blanks are skipped, then an optional sign, digits, and an optional point with digits.
// A text that spells no number is 0.
struct AmountValue {
  bool negative = false;
  std::string whole;  // the digits before the point, without leading zeros
  bool zero = true;

  bool Positive() const { return !zero && !negative; }
  bool Negative() const { return !zero && negative; }
  bool BelowTen() const { return whole.size() <= 1; }  // the magnitude is below 10
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

AmountValue ValueOf(const std::string& text) {
  AmountValue value;
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return value;
  if (text[i] == '-' || text[i] == '+') value.negative = text[i++] == '-';
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    if (text[i] != '0') value.zero = false;
    if (!value.whole.empty() || text[i] != '0') value.whole += text[i];
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i) {
      if (text[i] != '0') value.zero = false;
    }
  }
  return value;
}

int Length(const EditSession& session) {
  return static_cast<int>(session.params.FieldText.size());
}

// The given amount as it is shown when the edit starts: 1234 as 12.34, 5 as .05.
void NormaliseGivenAmount(EditParams& params) {
  std::string& text = params.FieldText;
  const AmountValue value = ValueOf(text);
  if (value.zero) {
    text.clear();
    return;
  }
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  // A given amount too long for the field widens it, moving it left when it would run
  // past column 78.
  if (static_cast<int>(text.size()) > params.Width - 1) {
    params.Width = static_cast<int16_t>(text.size() + 1);
    if (params.Column + params.Width > 78) params.Column = static_cast<int16_t>(79 - params.Width);
  }
  if (value.Positive() && value.BelowTen()) text.insert(0, 1, '0');
  if (value.Negative() && value.BelowTen()) text = std::string("-0") + text.back();
  const size_t point = text.find('.');
  if (point != std::string::npos) text.erase(point);
  if (text.size() >= 2) text.insert(text.size() - 2, 1, '.');
  if (static_cast<int>(text.size()) > params.Width) text.resize(params.Width);
}

// The insert rules for a typed character that got past the amount rules.
StepEnd InsertAmountCharacter(EditSession& session, char c) {
  std::string& text = session.params.FieldText;
  const int width = session.params.Width;
  const int length = Length(session);
  const int point = PointPlace(text);
  int& place = session.CursorPlace;
  if (length < width && point == 0 && c == '.' && place <= length) {
    text.insert(place - 1, 1, c);
    RedrawField(session);
    ++place;
    return StepEnd::kContinue;
  }
  if (length == width - 3 && point == 0) {
    // The integer part is full: the point comes by itself and the character is not
    // entered.
    SoundShortTone(session.console);
    text += '.';
    RedrawField(session);
    place = width - 1;
    session.InsertOn = false;
    return StepEnd::kContinueWithoutTest;
  }
  if (point > 0 && point == length - 2 && place > point) return Refuse(session);
  if (point < width - 2 && length < width) {
    text.insert(place - 1, 1, c);
    RedrawField(session);
    ++place;
    return StepEnd::kContinue;
  }
  RedrawField(session);
  return StepEnd::kContinue;
}

}  // namespace

void StartAmount(EditSession& session) {
  EditParams& params = session.params;
  NormaliseGivenAmount(params);
  session.CursorPlace = Length(session) >= 1 ? Length(session) + 1 : 1;
  session.InsertOn = false;
  params.RejectChars.clear();
}

bool AmountExitDue(const EditSession& session) {
  const EditParams& params = session.params;
  if (params.AutoExit != 1) return false;
  const int point = PointPlace(params.FieldText);
  return Length(session) == params.Width || (point >= 1 && session.CursorPlace == point + 3);
}

StepEnd TypeAmountCharacter(EditSession& session, char c) {
  std::string& text = session.params.FieldText;
  const int width = session.params.Width;
  const int length = Length(session);
  const int point = PointPlace(text);
  int& place = session.CursorPlace;
  const bool insert = session.InsertOn;

  if (insert && (CharAtPlace(text, place) == '-' || point == width - 2)) return Refuse(session);
  if (std::string_view("1234567890-.").find(c) == std::string_view::npos ||
      (point >= 1 && place > point + 2)) {
    return Refuse(session);
  }
  if (c == '-' && (place > 1 || text.find('-') != std::string::npos)) return Refuse(session);
  if (c == '.' && point > 0 && place != point) return Refuse(session);
  if (!insert && length >= width - 3 && CharAtPlace(text, place) == '.' &&
      (place == width - 4 || place == width - 3 || place == width - 2)) {
    // Typing onto the point of a long amount steps over it. A minus typed there is used up
    // too: past place 1 it would land after the point.
    SoundErrorTone(session.console);
    ++place;
    if (place != width - 3 || c == '-') return StepEnd::kContinue;
  }
  if (!insert && place == width - 3 && length == width - 4 && point == 0 && c != '.') {
    // The last place of the integer part: the point follows by itself.
    text += c;
    text += '.';
    SoundShortTone(session.console);
    RedrawField(session);
    place += 2;
    return StepEnd::kContinue;
  }
  if (place == width - 3 && CharAtPlace(text, place + 1) == '.') {
    text[place - 1] = c;
    place += 2;
    session.InsertOn = false;
    RedrawField(session);
    return StepEnd::kContinue;
  }
  if (place == width - 2 && c != '.' && point == 0 && CharAtPlace(text, place + 1) != '.') {
    text += '.';
    text += c;
    place += 2;
    SoundShortTone(session.console);
    session.InsertOn = false;
    RedrawField(session);
    return StepEnd::kContinue;
  }
  // A point never gets more than two characters after it.
  if (c == '.' &&
      ((!insert && place < length - 2) || point > 0 || (insert && place < length - 1))) {
    return Refuse(session);
  }
  if (!insert) return OverwriteOrAppend(session, c);
  return InsertAmountCharacter(session, c);
}

std::optional<StepEnd> AmountEditingKey(EditSession& session, char key) {
  std::string& text = session.params.FieldText;
  const int width = session.params.Width;
  const int length = Length(session);
  const int point = PointPlace(text);
  int& place = session.CursorPlace;
  switch (static_cast<unsigned char>(key)) {
    case kBackspace:
      // Right after a point at place W - 3 or later, the decimals go with the point, so
      // that the integer part does not grow too long.
      if (point >= 1 && length > point && place == point + 1 && place > width - 3) {
        text.erase(point);
        place = Length(session) + 1;
        RedrawField(session);
      }
      return std::nullopt;
    case kScanIns:
      if (point > 0 && (place > point || length == width || point == width - 2)) {
        session.InsertOn = false;
        return Refuse(session);
      }
      return std::nullopt;
    case kScanDel:
      if (CharAtPlace(text, place) == '.' &&
          (place == width - 2 || (place == width - 3 && place < length - 1))) {
        return Refuse(session);
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

void ShowFinalAmount(EditSession& session) {
  EditParams& params = session.params;
  std::string& text = params.FieldText;
  const int width = params.Width;
  text.erase(0, text.find_first_not_of("0 "));
  text.erase(text.find_last_not_of(' ') + 1);
  const int length = static_cast<int>(text.size());
  const int point = PointPlace(text);
  if (point == 0) {
    text = text.substr(0, std::max(width - 3, 0)) + ".00";
  } else if (point == length - 1) {
    text = text.substr(0, std::max(width - 1, 0)) + "0";
  } else if (point == length) {
    text = text.substr(0, std::max(width - 2, 0)) + "00";
  }
  // Zero shows as 0.00 however it was typed (0, 0.00, a lone point), so that it is also
  // stored as the empty text.
  if (text == ".00") text = "0.00";
  session.console.HideCursor();
  session.console.MoveCursor(params.Row, params.Column);
  session.console.Write(Repeat(' ', width - static_cast<int>(text.size())) + text);
}

void StoreAmount(EditParams& params) {
  std::string& text = params.FieldText;
  const size_t point = text.find('.');
  const std::string before = text.substr(0, point == std::string::npos ? text.size() : point);
  text = before + text.substr(text.size() >= 2 ? text.size() - 2 : 0);
  if (text == "000") text.clear();
  const AmountValue value = ValueOf(text);
  if (value.Positive() && value.BelowTen()) text = text.substr(text.size() - 1);
  while (text.size() >= 2 && text[0] == '-' && text[1] == '0') text.erase(1, 1);
}

}  // namespace unitprof
