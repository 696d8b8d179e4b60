// The menu selector on the headless screen: frames, geometry, mode words and the key loop.
#include "screen/menu_selector.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "frame/console.h"
#include "frame/cp437.h"
#include "frame/headless_backend.h"
#include "frame/keys.h"

namespace unitprof {
namespace {

// Runs MenuSelector against a console whose backend takes scripted keys and records tones, then
// checks what is left on screen, in the key queue and in the MenuParams. A test fills a
// MenuParams, queues keys before the call where the mode reads them, and calls MenuSelector. The
// selector writes geometry, HeaderRows and Choice back into the same struct, so helpers that
// locate item rows need the struct as it stands after the call. Window helpers cut out the box for
// comparison with a picture, and ChangedOutside checks that nothing was drawn around it. Table
// cases build a fresh console each, so cells, keys and tones do not carry over.
const std::string kUp = ExtendedKey(kScanUp);
const std::string kDown = ExtendedKey(kScanDown);
const std::string kF1 = ExtendedKey(59);
const std::string kF9 = ExtendedKey(67);
const std::string kF10 = ExtendedKey(kScanF10);
// An ordinary key is a string of one byte, while an extended key takes two, so both kinds fit the
// same script list.
const std::string kEnterKey(1, kEnter);
const std::string kEscKey(1, kEscape);

// One refused key records these three tones in this order, so the tests compare whole sequences
// and not just a number of sounds.
const std::vector<ToneRecord> kBeep = {{1100, 1}, {32767, 1}, {1000, 1}};

// A count of 0 gives an empty list, which lets the same comparison also prove that no key was
// refused.
std::vector<ToneRecord> Beeps(int count) {
  std::vector<ToneRecord> tones;
  for (int i = 0; i < count; ++i) tones.insert(tones.end(), kBeep.begin(), kBeep.end());
  return tones;
}

// The backend must stay declared before the console: members are constructed in declaration order
// and the console is built from the backend.
struct HeadlessConsole {
  HeadlessBackend backend;
  Console console{backend};
};

// Every colour different, so a dump tells which field a cell was drawn with:
// frame 9 on 1, title 2 on 3, items 4 on 5, alternative items 6 on 8, highlight A on C,
// prompt D on E. Cells never drawn stay 7 on 0.
MenuParams ColouredParams() {
  MenuParams params;
  params.FrameFg = 9;
  params.FrameBg = 1;
  params.TitleFg = 2;
  params.TitleBg = 3;
  params.ItemFg = 4;
  params.ItemBg = 5;
  params.AltItemFg = 6;
  params.AltItemBg = 8;
  params.HighlightFg = 10;
  params.HighlightBg = 12;
  params.PromptFg = 13;
  params.PromptBg = 14;
  return params;
}

// The program's own menu with a 4-letter unit noun.
MenuParams ProfileMenuParams() {
  MenuParams params = ColouredParams();
  // This word draws the double frame, the items, the prompt and the opening highlight, then reads
  // keys, so a caller has to queue a key that ends the loop.
  params.Mode = "124567";
  params.BoxTop = 6;
  params.BoxWidth = 47;
  // A left column of 0 asks the selector to centre the box. For width 47 it works out as (82 - 47)
  // / 2 = 17, rounded down.
  params.BoxLeft = 0;
  params.ItemCount = 4;
  // Items from this number on take the alternative colours, so with four items only the Esc line
  // does.
  params.AltFromItem = 4;
  params.MenuTitle = "Unit Profile Menu";
  // Items are numbered from 1, matching Choice and the positions in ChoiceKeys.
  params.MenuItems[1] = "   1 - Review or change a Unit Profile.";
  params.MenuItems[2] = "   2 - Print the Unit Reports.";
  // The ten trailing blanks count as item text, so this item's colours cover 43 cells where the
  // visible words take 33.
  params.MenuItems[3] = "   3 - Set up the initial fields.          ";
  params.MenuItems[4] = " Esc - Return to the Main Menu.";
  // A key's position in this list is the item it picks: Esc stands fourth and so selects item 4.
  params.ChoiceKeys = "123\x1b";
  params.Choice = 1;
  return params;
}

// A three-item box 46 wide at row 3 (left column 18 once computed), one header row.
MenuParams SmallMenuParams() {
  MenuParams params = ColouredParams();
  params.BoxTop = 3;
  params.BoxWidth = 46;
  params.HeaderRows = 1;
  params.ItemCount = 3;
  params.AltFromItem = 3;
  params.MenuTitle = "Pick One";
  params.MenuItems[1] = "  1 - First";
  params.MenuItems[2] = "  2 - Second";
  params.MenuItems[3] = "  3 - Third";
  params.ChoiceKeys = "123";
  params.Choice = 1;
  return params;
}

// The tuple holds references, so comparing two of them compares the structs field by field, and
// neither struct may go away before the comparison. A field that is not listed here escapes the
// check, so a new one has to be added by hand.
auto Fields(const MenuParams& p) {
  return std::tie(p.Mode, p.HeaderRows, p.BoxWidth, p.BoxLeft, p.ItemCount, p.BoxTop, p.Choice,
                  p.PromptFg, p.PromptBg, p.ItemBg, p.ItemFg, p.HighlightFg, p.HighlightBg,
                  p.FrameFg, p.FrameBg, p.AltFromItem, p.TitleFg, p.TitleBg, p.AltItemFg,
                  p.AltItemBg, p.MenuItems, p.ChoiceKeys, p.MenuTitle);
}

// Rows top..bottom, columns left..right of the screen text as UTF-8, one line each, after a
// leading line end (so it compares with a raw-string picture).
std::string TextRows(const ScreenBuffer& screen, int top, int bottom, int left, int right) {
  std::string out = "\n";
  for (int row = top; row <= bottom; ++row) {
    // The cut is made on the CP437 text, where one byte is one cell, and only then converted.
    // Cutting the UTF-8 text would split frame characters, which take several bytes each. Columns
    // count from 1 and string offsets from 0, hence left - 1.
    out += Cp437ToUtf8(screen.RowText(row).substr(left - 1, right - left + 1)) + "\n";
  }
  return out;
}

// The same window of a colour dump.
std::string DumpRows(const std::string& dump, int top, int bottom, int left, int right) {
  std::string out = "\n";
  for (int row = top; row <= bottom; ++row) {
    // A dump row is 80 digits and a line end, so rows lie 81 characters apart. Row 6, column 17
    // starts at 5 * 81 + 16 = 421.
    out += dump.substr((row - 1) * 81 + (left - 1), right - left + 1) + "\n";
  }
  return out;
}

// How many cells outside the window differ from a freshly cleared screen.
int ChangedOutside(const ScreenBuffer& screen, int top, int bottom, int left, int right) {
  // A cell counts when it differs from a default Cell, so a blank painted in other colours is
  // noticed too. Drawing a default blank over a default blank is not.
  int changed = 0;
  for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
    for (int column = 1; column <= ScreenBuffer::kColumns; ++column) {
      const bool inside = row >= top && row <= bottom && column >= left && column <= right;
      if (!inside && !(screen.At(row, column) == Cell{})) ++changed;
    }
  }
  return changed;
}

int ChangedCells(const ScreenBuffer& screen) {
  // The window from 0 to -1 is empty, since no row is both at least 0 and at most -1, so every
  // cell on the screen is compared.
  return ChangedOutside(screen, 0, -1, 0, -1);
}

// The items whose bar starts on the highlight background.
std::vector<int> HighlightedItems(const ScreenBuffer& screen, const MenuParams& params) {
  // Item i lies at row BoxTop + HeaderRows + i and its bar starts two columns right of the frame's
  // left edge. For the profile menu after the call, item 1 is at row 6 + 2 + 1 = 9, column 17 + 2
  // = 19. A params struct copied before the call could still hold BoxLeft 0 and the wrong row
  // count.
  std::vector<int> items;
  for (int i = 1; i <= params.ItemCount; ++i) {
    if (screen.At(params.BoxTop + params.HeaderRows + i, params.BoxLeft + 2).bg ==
        params.HighlightBg) {
      items.push_back(i);
    }
  }
  return items;
}

TEST(MenuSelectorDoubleFrame, DrawsTheProfileMenuBoxCellForCell) {
  HeadlessConsole term;
  MenuParams menu = ProfileMenuParams();
  menu.HeaderRows = 7;  // the double frame sets its own
  // The key loop reads inside the call, so the key that ends it is queued beforehand.
  term.backend.Script({kEnterKey});
  MenuSelector(term.console, menu);

  const ScreenBuffer& screen = term.console.Screen();
  // The window is 49 columns wide: the inner width 47 plus both borders. The 17-letter title
  // leaves 30 cells, giving 15 blocks on its left; on its right one blank takes the place of a
  // block, leaving 14. Below the last item come the divider at row 13, the prompt at 14 and the
  // bottom border at 15.
  EXPECT_EQ(TextRows(screen, 6, 15, 17, 65), R"(
╓▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄╖
║███████████████Unit Profile Menu ██████████████║
║                                               ║
║    1 - Review or change a Unit Profile.       ║
║    2 - Print the Unit Reports.                ║
║    3 - Set up the initial fields.             ║
║  Esc - Return to the Main Menu.               ║
╟───────────────────────────────────────────────╢
║  Make selection, use ↑ or ↓, then press ◄─┘   ║
╚═══════════════════════════════════════════════╝
)");
  // The band reads as one bar of the frame colour: blocks in it, the title on it.
  EXPECT_EQ(DumpRows(ForegroundDump(screen), 6, 15, 17, 65), R"(
9999999999999999999999999999999999999999999999999
9999999999999999222222222222222222999999999999999
9777777777777777777777777777777777777777777777779
97AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA79
9744444444444444444444444444444477777777777777779
9744444444444444444444444444444444444444444447779
9766666666666666666666666666666667777777777777779
9999999999999999999999999999999999999999999999999
977DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD79
9999999999999999999999999999999999999999999999999
)");
  // The highlight on item 1 fills 45 cells, the box width less 2, while items 2 to 4 carry colour
  // only under their own text: 30, 43 and 31 cells. The prompt starts one column further right
  // than the items.
  EXPECT_EQ(DumpRows(BackgroundDump(screen), 6, 15, 17, 65), R"(
1111111111111111111111111111111111111111111111111
1111111111111111999999999999999999111111111111111
1000000000000000000000000000000000000000000000001
10CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC01
1055555555555555555555555555555500000000000000001
1055555555555555555555555555555555555555555550001
1088888888888888888888888888888880000000000000001
1111111111111111111111111111111111111111111111111
100EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE01
1111111111111111111111111111111111111111111111111
)");
  EXPECT_EQ(ChangedOutside(screen, 6, 15, 17, 65), 0);

  // The computed left column is written back over the 0 that was passed in.
  EXPECT_EQ(menu.BoxLeft, 17);
  EXPECT_EQ(menu.BoxWidth, 47);  // 47 - 17 is even: no growth
  EXPECT_EQ(menu.HeaderRows, 2);
  EXPECT_EQ(menu.Choice, 1);
  EXPECT_TRUE(term.backend.Tones().empty());
  // The last colour set, the highlight's, stays in force.
  EXPECT_EQ(screen.Foreground(), 10);
  EXPECT_EQ(screen.Background(), 12);
}

TEST(MenuSelectorSingleFrame, DrawsTheCaptionsBoxCellForCell) {
  HeadlessConsole term;
  MenuParams menu = ColouredParams();
  menu.Mode = "13";
  menu.BoxTop = 4;
  menu.BoxWidth = 54;
  // No item text is set and this mode draws none, yet the count still reserves eight rows: the
  // bottom border falls at 4 + 0 + 8 + 1 = 13.
  menu.ItemCount = 8;
  menu.HeaderRows = 0;
  menu.MenuTitle = "Current field name      Change to field name";
  MenuSelector(term.console, menu);

  const ScreenBuffer& screen = term.console.Screen();
  // The title sits in the top border between two ticks and two blanks. Of the 54 inner columns, 44
  // + 4 are used, which leaves 3 dashes on each side.
  EXPECT_EQ(TextRows(screen, 4, 13, 14, 69), R"(
┌───┤ Current field name      Change to field name ├───┐
│                                                      │
│                                                      │
│                                                      │
│                                                      │
│                                                      │
│                                                      │
│                                                      │
│                                                      │
└──────────────────────────────────────────────────────┘
)");
  // The title colours cover the ticks and blanks as well, 48 cells in all. The inside keeps the
  // colours of an undrawn screen, because the frame is drawn without filling it.
  EXPECT_EQ(DumpRows(ForegroundDump(screen), 4, 13, 14, 69), R"(
99999222222222222222222222222222222222222222222222299999
97777777777777777777777777777777777777777777777777777779
97777777777777777777777777777777777777777777777777777779
97777777777777777777777777777777777777777777777777777779
97777777777777777777777777777777777777777777777777777779
97777777777777777777777777777777777777777777777777777779
97777777777777777777777777777777777777777777777777777779
97777777777777777777777777777777777777777777777777777779
97777777777777777777777777777777777777777777777777777779
99999999999999999999999999999999999999999999999999999999
)");
  EXPECT_EQ(DumpRows(BackgroundDump(screen), 4, 13, 14, 69), R"(
11111333333333333333333333333333333333333333333333311111
10000000000000000000000000000000000000000000000000000001
10000000000000000000000000000000000000000000000000000001
10000000000000000000000000000000000000000000000000000001
10000000000000000000000000000000000000000000000000000001
10000000000000000000000000000000000000000000000000000001
10000000000000000000000000000000000000000000000000000001
10000000000000000000000000000000000000000000000000000001
10000000000000000000000000000000000000000000000000000001
11111111111111111111111111111111111111111111111111111111
)");
  EXPECT_EQ(ChangedOutside(screen, 4, 13, 14, 69), 0);
  EXPECT_EQ(menu.BoxLeft, 14);
  EXPECT_EQ(menu.BoxWidth, 54);
  EXPECT_EQ(menu.HeaderRows, 0);
  // The frame's colour stays in force for the screen that fills the box.
  EXPECT_EQ(screen.Foreground(), 9);
  EXPECT_EQ(screen.Background(), 1);
}

// The boxes of the program's framed screens, each drawn with "13".
TEST(MenuSelectorSingleFrame, PlacesEveryScreensBox) {
  struct Case {
    const char* name;
    int top, width, left, count, header_rows;
    std::string title;
    int want_left, want_width, want_right, want_bottom, want_dashes;
  };
  // The right border is at left + width + 1 and the bottom at top + header rows + count + 1. For
  // the report box, 54 - 49 is odd, so the width grows to 55: right 14 + 55 + 1 = 70, bottom 6 + 1
  // + 7 + 1 = 15, and (55 - 49 - 4) / 2 = 1 dash on each side. Its left column 14 still comes from
  // the width before growth.
  const Case cases[] = {
      {"captions set-up", 4, 54, 0, 8, 0, "Current field name      Change to field name", 14, 54,
       69, 13, 3},
      {"profile review", 3, 74, 2, 15, 0, "Review or change the profile for Unit A101", 2, 74, 77,
       19, 14},
      {"profile review, odd title", 3, 74, 2, 15, 0, "Review or change the profile for Unit A10", 2,
       75, 78, 19, 15},
      {"report field selection", 6, 54, 0, 7, 1,
       "To print reports, select each field to be printed", 14, 55, 70, 15, 1},
      {"printer preparation", 16, 57, 13, 4, 1, "Prepare the printer", 13, 57, 71, 22, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessConsole term;
    MenuParams menu = ColouredParams();
    menu.Mode = "13";
    menu.BoxTop = static_cast<int16_t>(c.top);
    menu.BoxWidth = static_cast<int16_t>(c.width);
    menu.BoxLeft = static_cast<int16_t>(c.left);
    menu.ItemCount = static_cast<int16_t>(c.count);
    menu.HeaderRows = static_cast<int16_t>(c.header_rows);
    menu.MenuTitle = c.title;
    MenuSelector(term.console, menu);

    EXPECT_EQ(menu.BoxLeft, c.want_left);
    EXPECT_EQ(menu.BoxWidth, c.want_width);
    EXPECT_EQ(menu.HeaderRows, c.header_rows);
    const ScreenBuffer& screen = term.console.Screen();
    const std::string dashes = Cp437ToUtf8(std::string(c.want_dashes, '\xC4'));
    const std::string top = "┌" + dashes + "┤ " + c.title + " ├" + dashes + "┐";
    // This is the final width, derived from the expected columns: 69 - 14 - 1 = 54 for the first
    // case.
    const int inner = c.want_right - c.want_left - 1;
    std::string want = "\n" + top + "\n";
    for (int row = c.top + 1; row < c.want_bottom; ++row)
      want += "│" + std::string(inner, ' ') + "│\n";
    want += "└" + Cp437ToUtf8(std::string(inner, '\xC4')) + "┘\n";
    EXPECT_EQ(TextRows(screen, c.top, c.want_bottom, c.want_left, c.want_right), want);
    EXPECT_EQ(ChangedOutside(screen, c.top, c.want_bottom, c.want_left, c.want_right), 0);
  }
}

// Each mode word runs its own steps: which parts of the small box show afterwards.
TEST(MenuSelectorModes, EachWordRunsItsSteps) {
  enum Frame { kNoFrame, kSingle, kDouble };
  enum Prompt { kNoPrompt, kSelect, kPress };
  struct Case {
    std::string mode;
    std::string drawn_before;  // an earlier call that drew the box the word acts on
    std::vector<std::string> keys;
    Frame frame;
    bool items;
    Prompt prompt;
    std::vector<int> highlighted;
    int choice;
  };
  // The first five words stand alone, starting from an empty screen. MAKESEL, PRESS and KEY add to
  // a box that is already there, so those cases draw it with "134" first. With three items, Up
  // from item 1 wraps to item 3.
  const Case cases[] = {
      {"1", "", {}, kNoFrame, false, kNoPrompt, {}, 1},
      {"13", "", {}, kSingle, false, kNoPrompt, {}, 1},
      {"134", "", {}, kSingle, true, kNoPrompt, {}, 1},
      {"13467", "", {kDown, kEnterKey}, kSingle, true, kSelect, {2}, 2},
      {"124567", "", {kUp, kEnterKey}, kDouble, true, kSelect, {3}, 3},
      {"MAKESEL", "134", {}, kSingle, true, kSelect, {}, 1},
      {"PRESS", "134", {}, kSingle, true, kPress, {}, 1},
      // The key loop alone draws no bar before the first key.
      {"KEY", "134", {kEnterKey}, kSingle, true, kNoPrompt, {}, 1},
      {"KEY", "134", {kDown, kEnterKey}, kSingle, true, kNoPrompt, {2}, 2},
  };
  const std::string select_prompt = "Make selection, use ↑ or ↓, then press ◄─┘  ";
  const std::string press_prompt = "Press any key to continue...";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode + " after '" + c.drawn_before + "'");
    HeadlessConsole term;
    MenuParams menu = SmallMenuParams();
    // Both calls share one struct and one console, so the second finds the box on screen and the
    // BoxLeft of 18 that the first wrote back.
    if (!c.drawn_before.empty()) {
      menu.Mode = c.drawn_before;
      MenuSelector(term.console, menu);
    }
    term.backend.Script(c.keys);
    term.backend.Script({"x"});  // a key that must stay unread
    menu.Mode = c.mode;
    MenuSelector(term.console, menu);

    // Only the extra "x" may be left: a mode that reads too many keys gives 0 here, and one that
    // stops early or reads none of its own gives more than 1.
    EXPECT_EQ(term.backend.KeysLeft(), 1u);
    EXPECT_EQ(menu.BoxLeft, 18);
    EXPECT_EQ(menu.BoxWidth, 46);
    // Only the double frame replaces the caller's single header row with two.
    EXPECT_EQ(menu.HeaderRows, c.frame == kDouble ? 2 : 1);
    EXPECT_EQ(menu.Choice, c.choice);
    const ScreenBuffer& screen = term.console.Screen();
    const std::string top_left =
        Cp437ToUtf8(std::string(1, static_cast<char>(screen.At(3, 18).ch)));
    EXPECT_EQ(top_left, c.frame == kSingle ? "┌" : c.frame == kDouble ? "╓" : " ");
    // Offset 19 is column 20, two columns right of the frame's left edge, and 11 is the length of
    // the first item's text.
    const std::string first_item = screen.RowText(3 + menu.HeaderRows + 1).substr(19, 11);
    EXPECT_EQ(first_item, c.items ? "  1 - First" : std::string(11, ' '));
    // The prompt row follows from the same sum for both frames. In the double frame it is row 10,
    // between the divider at 9 and the bottom border at 11; with the single frame it is row 9,
    // just below the border at 8.
    const int prompt_row = 3 + 3 + menu.HeaderRows + 2;
    // The longer prompt takes 44 cells, so the 28-character one is compared with 16 blanks after
    // it. As in TextRows, the cut comes before the conversion because the arrows take more than
    // one byte in UTF-8.
    const std::string prompt = Cp437ToUtf8(screen.RowText(prompt_row).substr(20, 44));
    EXPECT_EQ(prompt, c.prompt == kSelect  ? select_prompt
                      : c.prompt == kPress ? press_prompt + std::string(16, ' ')
                                           : std::string(44, ' '));
    EXPECT_EQ(HighlightedItems(screen, menu), c.highlighted);
    EXPECT_TRUE(term.backend.Tones().empty());
  }
}

TEST(MenuSelectorModes, GeometryAloneDrawsNothingButLeavesCursorAndColourAtTheCorner) {
  HeadlessConsole term;
  MenuParams menu = SmallMenuParams();
  menu.Mode = "1";
  MenuSelector(term.console, menu);
  // This looks at cells only, so the cursor and the current colours, which the geometry step does
  // set, need the separate checks below.
  EXPECT_EQ(ChangedCells(term.console.Screen()), 0);
  EXPECT_EQ(term.console.CursorRow(), 3);
  EXPECT_EQ(term.console.CursorColumn(), 18);
  EXPECT_EQ(term.console.Screen().Foreground(), 9);
  EXPECT_EQ(term.console.Screen().Background(), 1);
}

TEST(MenuSelectorModes, AnyOtherWordDoesNothingAndChangesNothing) {
  // A mode word has to match as a whole and in exact case. The list tries wrong case, stray blanks
  // and line ends, added letters, digits in another order and fragments of accepted words such as
  // "67".
  const std::string words[] = {"",    "makesel", "press",    "key",   "12456", "124567 ",
                               " 13", "2",       "MAKESEL2", "1345",  "31",    "13467\n",
                               "Key", "KEYS",    "67",       "PRESS!"};
  for (const std::string& word : words) {
    SCOPED_TRACE("'" + word + "'");
    HeadlessConsole term;
    // Colours and a cursor position that the menu itself would not set, so that even a bare
    // geometry step would show up.
    term.console.SetColor(3, 4);
    term.console.MoveCursor(20, 30);
    MenuParams menu = SmallMenuParams();
    menu.Mode = word;
    // Taken after Mode is set, so any difference later comes from the call.
    const MenuParams before = menu;
    // A word that wrongly started the key loop would use up this Enter and leave 0 keys.
    term.backend.Script({kEnterKey});
    MenuSelector(term.console, menu);
    EXPECT_TRUE(Fields(menu) == Fields(before));
    EXPECT_EQ(ChangedCells(term.console.Screen()), 0);
    EXPECT_EQ(term.console.CursorRow(), 20);
    EXPECT_EQ(term.console.CursorColumn(), 30);
    EXPECT_EQ(term.console.Screen().Foreground(), 3);
    EXPECT_EQ(term.console.Screen().Background(), 4);
    EXPECT_EQ(term.backend.KeysLeft(), 1u);
    EXPECT_TRUE(term.backend.Tones().empty());
  }
}

TEST(MenuSelectorGeometry, ComputesWidthAndLeftAndEvensTheWidth) {
  struct Case {
    const char* name;
    int title_length;
    std::vector<int> item_lengths;
    int item_count;  // items measured: 1..item_count
    int width, left;
    int want_width, want_left;
  };
  // A width of 0 is computed as the larger of title + 4 and longest item + 2; a left of 0 is then
  // (82 - width) / 2, rounded down. Last, the width grows by one if width minus title length is
  // odd, so both sides of the title match. For title 13 and items 40 and 12: width 42, left 20,
  // then 42 - 13 = 29 is odd and the width becomes 43. Growing before placing the box would give
  // left 19.
  const Case cases[] = {
      {"given width, even title: grows and is written back", 16, {}, 0, 47, 0, 48, 17},
      {"given width, odd title: stays", 17, {}, 0, 47, 0, 47, 17},
      {"given left is kept when the width grows", 16, {}, 0, 47, 5, 48, 5},
      {"given width 54, 44-char title", 44, {}, 0, 54, 0, 54, 14},
      {"computed: items beat the title, then evened", 13, {40, 12}, 2, 0, 0, 43, 20},
      {"computed: title beats the items", 20, {21, 10}, 2, 0, 0, 24, 29},
      {"computed from the title alone", 13, {}, 0, 0, 0, 17, 32},
      {"computed: odd difference grows by one after the left", 12, {39, 38}, 2, 0, 0, 42, 20},
      {"computed: only items 1..ItemCount are measured", 10, {10, 60}, 1, 0, 0, 14, 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessConsole term;
    MenuParams menu = ColouredParams();
    menu.Mode = "1";
    menu.BoxTop = 5;
    // HeaderRows and Choice get values that the geometry step must hand back unchanged.
    menu.HeaderRows = 3;
    menu.Choice = 2;
    menu.MenuTitle = std::string(c.title_length, 'T');
    // All lengths are stored, even those past ItemCount, which is how the 60-character second item
    // shows that it is not measured.
    for (size_t i = 0; i < c.item_lengths.size(); ++i) {
      menu.MenuItems[i + 1] = std::string(c.item_lengths[i], 'i');
    }
    menu.ItemCount = static_cast<int16_t>(c.item_count);
    menu.BoxWidth = static_cast<int16_t>(c.width);
    menu.BoxLeft = static_cast<int16_t>(c.left);
    MenuSelector(term.console, menu);
    EXPECT_EQ(menu.BoxWidth, c.want_width);
    EXPECT_EQ(menu.BoxLeft, c.want_left);
    EXPECT_EQ(menu.HeaderRows, 3);
    EXPECT_EQ(menu.Choice, 2);
    EXPECT_EQ(term.console.CursorRow(), 5);
    EXPECT_EQ(term.console.CursorColumn(), c.want_left);
  }
}

// The double frame always puts two rows above the items; the single frame keeps the
// caller's count, so 0 puts the first item right under the top border.
TEST(MenuSelectorGeometry, ItemRowsFollowHeaderRows) {
  struct Case {
    std::string mode;
    int header_rows;
    int want_header_rows;
    int want_first_item_row;
    int want_bottom_row;
  };
  // The first item is at 3 + header rows + 1. The single frame closes right after the three items,
  // so one header row gives a bottom of 3 + 1 + 3 + 1 = 8. The double frame adds the divider and
  // prompt rows: 3 + 2 + 3 + 3 = 11, whatever count was passed in.
  const Case cases[] = {
      {"134", 0, 0, 4, 7},     {"134", 1, 1, 5, 8},     {"134", 3, 3, 7, 10},
      {"124567", 0, 2, 6, 11}, {"124567", 5, 2, 6, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode + " with HeaderRows " + std::to_string(c.header_rows));
    HeadlessConsole term;
    MenuParams menu = SmallMenuParams();
    menu.Mode = c.mode;
    menu.HeaderRows = static_cast<int16_t>(c.header_rows);
    // Only "124567" reads this key; "134" returns without looking at it.
    term.backend.Script({kEnterKey});
    MenuSelector(term.console, menu);
    EXPECT_EQ(menu.HeaderRows, c.want_header_rows);
    const ScreenBuffer& screen = term.console.Screen();
    EXPECT_EQ(screen.RowText(c.want_first_item_row).substr(19, 11), "  1 - First");
    EXPECT_EQ(screen.RowText(c.want_first_item_row + 2).substr(19, 11), "  3 - Third");
    const unsigned char corner = c.mode == "134" ? 0xC0 : 0xC8;  // └ or ╚
    EXPECT_EQ(screen.At(c.want_bottom_row, 18).ch, corner);
    EXPECT_EQ(ChangedOutside(screen, 3, c.want_bottom_row, 18, 65), 0);
  }
}

TEST(MenuSelectorHighlight, ChoiceOutsideTheItemsWrapsRound) {
  struct Case {
    int choice;
    int want;
  };
  // This is not a remainder: 0 goes to the last item, and anything above the count goes to the
  // first, so with four items 12 gives 1, not 4.
  const Case cases[] = {{0, 4}, {1, 1}, {3, 3}, {4, 4}, {5, 1}, {12, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("Choice " + std::to_string(c.choice));
    HeadlessConsole term;
    MenuParams menu = ProfileMenuParams();
    menu.Choice = static_cast<int16_t>(c.choice);
    term.backend.Script({kEnterKey});
    MenuSelector(term.console, menu);
    EXPECT_EQ(menu.Choice, c.want);
    EXPECT_EQ(HighlightedItems(term.console.Screen(), menu), std::vector<int>{c.want});
  }
}

// The Profile Menu's keys: arrows wrap, Enter takes the bar, 1, 2, 3 and Esc act at once,
// anything else beeps.
TEST(MenuSelectorKeys, ProfileMenuKeys) {
  struct Case {
    const char* name;
    int choice;
    std::vector<std::string> keys;
    int want_choice;
    int want_beeps;
  };
  // A shortcut ends the loop without Enter, whereas a refused key beeps and the loop reads on. Up
  // three times from 2 passes 1 and 4 and stops at 3. In the letter case q and x each beep, and
  // the Down between them still moves the bar to 2.
  const Case cases[] = {
      {"Enter takes the opening item", 1, {kEnterKey}, 1, 0},
      {"Enter takes a remembered item", 3, {kEnterKey}, 3, 0},
      {"Up from the first wraps to the last", 1, {kUp, kEnterKey}, 4, 0},
      {"Down from the last wraps to the first", 4, {kDown, kEnterKey}, 1, 0},
      {"Down twice", 1, {kDown, kDown, kEnterKey}, 3, 0},
      {"Up round the top", 2, {kUp, kUp, kUp, kEnterKey}, 3, 0},
      {"2 acts at once", 1, {"2"}, 2, 0},
      {"3 acts at once", 1, {"3"}, 3, 0},
      {"Esc acts at once", 1, {kEscKey}, 4, 0},
      {"shortcut after moving", 3, {kUp, "1"}, 1, 0},
      {"shortcut of the highlighted item", 2, {"2"}, 2, 0},
      {"F1 beeps", 1, {kF1, kEnterKey}, 1, 1},
      {"9 beeps", 2, {"9", kEnterKey}, 2, 1},
      {"a letter beeps", 1, {"q", kDown, "x", kEnterKey}, 2, 2},
      {"Home beeps", 1, {ExtendedKey(kScanHome), kEnterKey}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessConsole term;
    MenuParams menu = ProfileMenuParams();
    menu.Choice = static_cast<int16_t>(c.choice);
    term.backend.Script(c.keys);
    MenuSelector(term.console, menu);
    EXPECT_EQ(menu.Choice, c.want_choice);
    // An empty queue shows that refused keys are taken off it and that the loop did not end before
    // the last scripted key.
    EXPECT_EQ(term.backend.KeysLeft(), 0u);
    // The bar has to end on the returned item even when a shortcut jumped there, and no other item
    // may still be highlighted.
    EXPECT_EQ(HighlightedItems(term.console.Screen(), menu), std::vector<int>{c.want_choice});
    EXPECT_EQ(term.backend.Tones(), Beeps(c.want_beeps));
  }
}

TEST(MenuSelectorKeys, RefusedKeyChangesNothingOnScreen) {
  HeadlessConsole term;
  MenuParams menu = ProfileMenuParams();
  term.backend.Script({kEnterKey});
  MenuSelector(term.console, menu);
  // This run with Enter alone is the reference that the run with refused keys is compared with.
  const std::string text = term.console.Screen().TextDump();
  const std::string colours = BackgroundDump(term.console.Screen());

  HeadlessConsole again;
  MenuParams same = ProfileMenuParams();
  again.backend.Script({kF1, "9", kEnterKey});
  MenuSelector(again.console, same);
  EXPECT_EQ(again.console.Screen().TextDump(), text);
  EXPECT_EQ(BackgroundDump(again.console.Screen()), colours);
  EXPECT_EQ(again.backend.Tones(), Beeps(2));
}

// A bar that leaves an item gives it back its own colours over the bar's whole width:
// the alternative colours from AltFromItem on.
TEST(MenuSelectorKeys, LeavingAnItemRedrawsItInItsOwnColours) {
  HeadlessConsole term;
  MenuParams menu = ProfileMenuParams();
  menu.Choice = 4;
  // The bar starts on item 4, wraps to 1 and stops on 2, so one normal and one alternative item
  // are left behind.
  term.backend.Script({kDown, kDown, kEnterKey});
  MenuSelector(term.console, menu);
  EXPECT_EQ(menu.Choice, 2);
  const ScreenBuffer& screen = term.console.Screen();
  // Items 1 and 4 were highlighted, so they now have their own colours across all 45 cells. Item 3
  // never was, and keeps the 43 cells of its text.
  EXPECT_EQ(DumpRows(BackgroundDump(screen), 9, 12, 17, 65), R"(
1055555555555555555555555555555555555555555555501
10CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC01
1055555555555555555555555555555555555555555550001
1088888888888888888888888888888888888888888888801
)");
  EXPECT_EQ(TextRows(screen, 9, 12, 17, 65), R"(
║    1 - Review or change a Unit Profile.       ║
║    2 - Print the Unit Reports.                ║
║    3 - Set up the initial fields.             ║
║  Esc - Return to the Main Menu.               ║
)");
}

// The key loop on its own, over an empty screen, shows exactly what each key draws.
TEST(MenuSelectorKeys, KeyLoopDrawsOnlyWhatAKeyChanges) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    int want_choice;
    int want_changed_rows;  // item rows drawn: none, or the old and the new bar
  };
  const Case cases[] = {
      {"Enter draws nothing", {kEnterKey}, 2, 0},
      {"the highlighted item's shortcut ends without redrawing", {"2"}, 2, 0},
      {"a refused key draws nothing", {kF1, kEnterKey}, 2, 0},
      {"another shortcut moves the bar and ends", {"3"}, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessConsole term;
    MenuParams menu = SmallMenuParams();
    menu.Mode = "KEY";
    // No earlier call has written back a left column here, so the test supplies the one that "1"
    // would compute for width 46.
    menu.BoxLeft = 18;
    menu.Choice = 2;
    term.backend.Script(c.keys);
    MenuSelector(term.console, menu);
    EXPECT_EQ(menu.Choice, c.want_choice);
    const ScreenBuffer& screen = term.console.Screen();
    if (c.want_changed_rows == 0) {
      EXPECT_EQ(ChangedCells(screen), 0);
    } else {
      // Items 2 and 3 lie at rows 3 + 1 + 2 = 6 and 7. The bar runs from column 20 to 63, which is
      // 44 cells or the box width less 2.
      EXPECT_EQ(ChangedOutside(screen, 6, 7, 20, 63), 0);  // items 2 and 3, bar wide
      // Both ends of the bar are checked: column 63 lies far beyond the text of item 2, so it
      // proves that the whole old bar was repainted.
      EXPECT_EQ(screen.At(6, 20).bg, menu.ItemBg);
      EXPECT_EQ(screen.At(6, 63).bg, menu.ItemBg);
      EXPECT_EQ(HighlightedItems(screen, menu), std::vector<int>{3});
      EXPECT_EQ(screen.At(7, 63).bg, menu.HighlightBg);
    }
  }
}

// Shortcut lists of the selector's other users: letters are compared upper-cased, and an
// extended key matches only its own two bytes.
TEST(MenuSelectorKeys, ShortcutKeysAreComparedAsRead) {
  struct Case {
    const char* name;
    std::string choice_keys;
    std::vector<std::string> keys;
    int want_choice;
    int want_beeps;
  };
  // The key read is upper-cased before the search but the list is not, so q finds the Q in "12Q"
  // while "12q" cannot be matched. The item is the position of the first match: "Y22" gives 2 for
  // the key 2. F10 takes the second and third bytes of its list, and its first byte's position
  // makes it item 2.
  const Case cases[] = {
      {"q is taken as Q", "12Q", {"q"}, 3, 0},
      {"Q itself", "12Q", {"Q"}, 3, 0},
      {"a lower-case shortcut never matches", "12q", {"q", kEnterKey}, 1, 1},
      {"the first occurrence counts", "Y22", {"2"}, 2, 0},
      {"F10 in the list", "1" + kF10, {kF10}, 2, 0},
      {"another extended key does not match", "1" + kF10, {kF9, kEnterKey}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessConsole term;
    MenuParams menu = SmallMenuParams();
    // A full single-frame menu is used so that the opening bar is drawn, which the highlight check
    // needs in the cases that stay on item 1.
    menu.Mode = "13467";
    menu.ChoiceKeys = c.choice_keys;
    term.backend.Script(c.keys);
    MenuSelector(term.console, menu);
    EXPECT_EQ(menu.Choice, c.want_choice);
    EXPECT_EQ(term.backend.KeysLeft(), 0u);
    EXPECT_EQ(HighlightedItems(term.console.Screen(), menu), std::vector<int>{c.want_choice});
    EXPECT_EQ(term.backend.Tones(), Beeps(c.want_beeps));
  }
}

}  // namespace
}  // namespace unitprof
