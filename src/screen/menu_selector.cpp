// Placeholder until the menu selector lands.
#include "screen/menu_selector.h"

namespace unitprof {
void MenuSelector(Console&, MenuParams&) {}
}  // namespace unitprof
