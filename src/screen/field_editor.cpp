// Placeholder until the field editor lands.
#include "screen/field_editor.h"

namespace unitprof {
void FieldEditor(Console&, EditParams&) {}
}  // namespace unitprof
