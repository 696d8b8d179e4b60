// The framed menu and box drawer shared by every screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace unitprof {

class Console;

struct MenuParams {
  std::string Mode;
  int16_t HeaderRows = 0;
  int16_t BoxWidth = 0;
  int16_t BoxLeft = 0;
  int16_t ItemCount = 0;
  int16_t BoxTop = 0;
  int16_t Choice = 0;
  int16_t PromptFg = 0;
  int16_t PromptBg = 0;
  int16_t ItemBg = 0;
  int16_t ItemFg = 0;
  int16_t HighlightFg = 0;
  int16_t HighlightBg = 0;
  int16_t FrameFg = 0;
  int16_t FrameBg = 0;
  int16_t AltFromItem = 0;
  int16_t TitleFg = 0;
  int16_t TitleBg = 0;
  int16_t AltItemFg = 0;
  int16_t AltItemBg = 0;
  std::array<std::string, 8> MenuItems;  // 1..7 used
  std::string ChoiceKeys;
  std::string MenuTitle;
};

void MenuSelector(Console& console, MenuParams& params);

}  // namespace unitprof
