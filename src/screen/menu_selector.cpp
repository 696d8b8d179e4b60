// The framed menu and box drawer: geometry, frames, items, prompts, highlight and key loop.
#include "screen/menu_selector.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "frame/console.h"
#include "frame/keys.h"
#include "screen/tones.h"

namespace unitprof {
namespace {

// The steps a mode word can name, each run at most once per call.
enum class Step {
  kGeometry,
  kDoubleFrame,
  kSingleFrame,
  kItems,
  kPrompt,
  kPressPrompt,
  kHighlight,
  kKeyLoop
};

// The steps of a mode word, in the order they run; none for a word the selector does not
// know. The word is matched whole: "124567" is not read digit by digit, and "makesel" is
// not "MAKESEL".
std::vector<Step> StepsOf(std::string_view mode) {
  using enum Step;
  if (mode == "124567") return {kGeometry, kDoubleFrame, kItems, kPrompt, kHighlight, kKeyLoop};
  if (mode == "1") return {kGeometry};
  if (mode == "13") return {kGeometry, kSingleFrame};
  if (mode == "134") return {kGeometry, kSingleFrame, kItems};
  if (mode == "13467") return {kGeometry, kSingleFrame, kItems, kHighlight, kPrompt, kKeyLoop};
  if (mode == "MAKESEL") return {kPrompt};
  if (mode == "PRESS") return {kPressPrompt};
  if (mode == "KEY") return {kKeyLoop};
  return {};
}

// Frame characters (code page 437).
constexpr char kDoubleTopLeft = '\xD6';      // ╓
constexpr char kLowerHalfBlock = '\xDC';     // ▄
constexpr char kDoubleTopRight = '\xB7';     // ╖
constexpr char kFullBlock = '\xDB';          // █
constexpr char kDoubleSide = '\xBA';         // ║
constexpr char kDoubleTeeLeft = '\xC7';      // ╟
constexpr char kSingleLine = '\xC4';         // ─
constexpr char kDoubleTeeRight = '\xB6';     // ╢
constexpr char kDoubleBottomLeft = '\xC8';   // ╚
constexpr char kDoubleLine = '\xCD';         // ═
constexpr char kDoubleBottomRight = '\xBC';  // ╝
constexpr char kSingleTopLeft = '\xDA';      // ┌
constexpr char kSingleTitleLeft = '\xB4';    // ┤
constexpr char kSingleTitleRight = '\xC3';   // ├
constexpr char kSingleTopRight = '\xBF';     // ┐
constexpr char kSingleSide = '\xB3';         // │
constexpr char kSingleBottomLeft = '\xC0';   // └
constexpr char kSingleBottomRight = '\xD9';  // ┘

// "Make selection, use ↑ or ↓, then press ◄─┘  ": 44 characters naming the arrow keys and
// showing the Enter-key sign.
std::string PromptText() {
  return std::string("Make selection, use ") + '\x18' + " or " + '\x19' + ", then press " + '\x11' +
         kSingleLine + kSingleBottomRight + "  ";
}
constexpr std::string_view kPressPromptText = "Press any key to continue...";

int Length(std::string_view text) {
  return static_cast<int>(text.size());
}

// `count` copies of `ch`; none when a caller's sizes leave the count below zero.
std::string Repeat(char ch, int count) {
  return std::string(std::max(count, 0), ch);
}

// Item i's text; an index outside the eight slots reads as an empty item.
std::string_view ItemText(const MenuParams& params, int i) {
  if (i < 0 || i >= static_cast<int>(params.MenuItems.size())) return {};
  return params.MenuItems[i];
}

int ItemRow(const MenuParams& params, int i) {
  return params.BoxTop + params.HeaderRows + i;
}

int PromptRow(const MenuParams& params) {
  return params.BoxTop + params.ItemCount + params.HeaderRows + 2;
}

// Computes the width and left column the caller left at 0, widens the box by one when the
// title could not be centred in it, and returns the width left on each side of the title.
int Geometry(Console& console, MenuParams& params) {
  const int title_length = Length(params.MenuTitle);
  if (params.BoxWidth == 0) {
    params.BoxWidth = static_cast<int16_t>(title_length + 4);
    for (int i = 1; i <= params.ItemCount; ++i) {
      const int needed = Length(ItemText(params, i)) + 2;
      if (needed > params.BoxWidth) params.BoxWidth = static_cast<int16_t>(needed);
    }
  }
  if (params.BoxLeft == 0) {
    params.BoxLeft = static_cast<int16_t>(std::floor((84 - params.BoxWidth) / 2.0 - 1));
  }
  if ((params.BoxWidth - title_length) % 2 != 0) ++params.BoxWidth;
  const int title_pad = (params.BoxWidth - title_length) / 2;
  console.SetColor(params.FrameFg, params.FrameBg);
  console.MoveCursor(params.BoxTop, params.BoxLeft);
  return title_pad;
}

// The menu's frame: a lower-half-block top line, a solid title band, double sides, a
// separator above the prompt row and a double bottom line.
void DoubleFrame(Console& console, MenuParams& params, int title_pad) {
  params.HeaderRows = 2;
  const int top = params.BoxTop;
  const int left = params.BoxLeft;
  const int width = params.BoxWidth;
  const int right = left + width + 1;
  const int bottom = top + params.ItemCount + 5;

  console.SetColor(params.FrameFg, params.FrameBg);
  console.MoveCursor(top, left);
  console.Write(kDoubleTopLeft + Repeat(kLowerHalfBlock, width) + kDoubleTopRight);

  // The title sits on a background of the frame colour, so the blocks on each side and the
  // blank after it read as one bar; the last block lands on the right border and the border
  // covers it below.
  console.MoveCursor(top + 1, left + 1);
  console.Write(Repeat(kFullBlock, title_pad));
  console.SetColor(params.TitleFg, params.FrameFg);
  console.Write(params.MenuTitle + " ");
  console.SetColor(params.FrameFg, params.FrameBg);
  console.Write(Repeat(kFullBlock, title_pad));

  for (int row = top + 1; row <= bottom - 1; ++row) {
    console.MoveCursor(row, left);
    console.Write(std::string(1, kDoubleSide));
    console.MoveCursor(row, right);
    console.Write(std::string(1, kDoubleSide));
  }
  console.MoveCursor(bottom, left);
  console.Write(kDoubleBottomLeft + Repeat(kDoubleLine, width) + kDoubleBottomRight);
  console.MoveCursor(bottom - 2, left);
  console.Write(kDoubleTeeLeft + Repeat(kSingleLine, width) + kDoubleTeeRight);
}

// The screens' frame: single lines with the title set into a tab of the top border.
void SingleFrame(Console& console, const MenuParams& params, int title_pad) {
  const int top = params.BoxTop;
  const int left = params.BoxLeft;
  const int right = left + params.BoxWidth + 1;
  const int bottom = top + params.ItemCount + params.HeaderRows + 1;

  console.SetColor(params.FrameFg, params.FrameBg);
  console.MoveCursor(top, left);
  console.Write(kSingleTopLeft + Repeat(kSingleLine, title_pad - 2) + kSingleTitleLeft);
  console.SetColor(params.TitleFg, params.TitleBg);
  console.Write(" " + params.MenuTitle + " ");
  console.SetColor(params.FrameFg, params.FrameBg);
  console.Write(kSingleTitleRight + Repeat(kSingleLine, title_pad - 2) + kSingleTopRight);

  for (int row = top + 1; row <= bottom - 1; ++row) {
    console.MoveCursor(row, left);
    console.Write(std::string(1, kSingleSide));
    console.MoveCursor(row, right);
    console.Write(std::string(1, kSingleSide));
  }
  console.MoveCursor(bottom, left);
  console.Write(kSingleBottomLeft + Repeat(kSingleLine, params.BoxWidth) + kSingleBottomRight);
}

// Sets the colours item i is drawn in when it is not highlighted.
void SetItemColor(Console& console, const MenuParams& params, int i) {
  if (i < params.AltFromItem) {
    console.SetColor(params.ItemFg, params.ItemBg);
  } else {
    console.SetColor(params.AltItemFg, params.AltItemBg);
  }
}

void Items(Console& console, const MenuParams& params) {
  for (int i = 1; i <= params.ItemCount; ++i) {
    SetItemColor(console, params, i);
    console.MoveCursor(ItemRow(params, i), params.BoxLeft + 2);
    console.Write(ItemText(params, i));
  }
}

void PromptLine(Console& console, const MenuParams& params, std::string_view text) {
  console.MoveCursor(PromptRow(params), params.BoxLeft + 3);
  console.SetColor(params.PromptFg, params.PromptBg);
  console.Write(text);
}

// Item i padded with blanks to the bar's width, which leaves one inner column free on each
// side, in the colours already set.
void WriteBar(Console& console, const MenuParams& params, int i) {
  const std::string_view text = ItemText(params, i);
  console.MoveCursor(ItemRow(params, i), params.BoxLeft + 2);
  console.Write(std::string(text) + Repeat(' ', params.BoxWidth - Length(text) - 2));
}

void HighlightBar(Console& console, const MenuParams& params, int i) {
  console.SetColor(params.HighlightFg, params.HighlightBg);
  WriteBar(console, params, i);
}

void UnhighlightBar(Console& console, const MenuParams& params, int i) {
  SetItemColor(console, params, i);
  WriteBar(console, params, i);
}

// Moving past either end of the list comes round to the other end.
void HighlightWithWrap(Console& console, MenuParams& params) {
  if (params.Choice == 0) {
    params.Choice = params.ItemCount;
  } else if (params.Choice > params.ItemCount) {
    params.Choice = 1;
  }
  HighlightBar(console, params, params.Choice);
}

// Arrows move the bar, Enter takes the highlighted item, a shortcut key takes its item at
// once; any other key beeps.
void KeyLoop(Console& console, MenuParams& params) {
  const std::string up = ExtendedKey(kScanUp);
  const std::string down = ExtendedKey(kScanDown);
  for (;;) {
    std::string key = console.WaitKey();
    if (key.empty()) continue;
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') key[0] = static_cast<char>(key[0] - 32);
    if (key == up || key == down) {
      UnhighlightBar(console, params, params.Choice);
      params.Choice = static_cast<int16_t>(params.Choice + (key == up ? -1 : 1));
      HighlightWithWrap(console, params);
      continue;
    }
    if (key.size() == 1 && key[0] == kEnter) return;
    // An extended key matches only its own two bytes in the shortcut list.
    const size_t found = params.ChoiceKeys.find(key);
    if (found == std::string::npos) {
      SoundErrorTone(console);
      continue;
    }
    const int position = static_cast<int>(found) + 1;
    if (position == params.Choice) return;
    UnhighlightBar(console, params, params.Choice);
    params.Choice = static_cast<int16_t>(position);
    HighlightBar(console, params, params.Choice);
    return;
  }
}

}  // namespace

void MenuSelector(Console& console, MenuParams& params) {
  int title_pad = 0;
  for (const Step step : StepsOf(params.Mode)) {
    switch (step) {
      case Step::kGeometry:
        title_pad = Geometry(console, params);
        break;
      case Step::kDoubleFrame:
        DoubleFrame(console, params, title_pad);
        break;
      case Step::kSingleFrame:
        SingleFrame(console, params, title_pad);
        break;
      case Step::kItems:
        Items(console, params);
        break;
      case Step::kPrompt:
        PromptLine(console, params, PromptText());
        break;
      case Step::kPressPrompt:
        PromptLine(console, params, kPressPromptText);
        break;
      case Step::kHighlight:
        HighlightWithWrap(console, params);
        break;
      case Step::kKeyLoop:
        KeyLoop(console, params);
        break;
    }
  }
}

}  // namespace unitprof
