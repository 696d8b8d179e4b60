// The tones and message lines several screens share, and the screen form of a number.
#pragma once

#include <string>

#include "frame/program.h"

namespace unitprof {

// A number as the screen shows it: a blank (or the minus sign) before the digits, a
// blank after them.
std::string NumberText(int number);

// Line 1145: one tick of 1000 Hz.
void ShortTone(Program& program);
// Line 1146: 1100 Hz, silence, 1000 Hz, one tick each.
void ErrorTone(Program& program);
// Line 1148: row 23, how to get back to the profile menu.
void EscHintLine(Program& program);
// Line 3710: the dash line and the key lines on rows 22 to 24 of the editing screens.
void HelpLines(Program& program);
// Line 7510: refuses `entered_number` on row 12 and leaves the message pending in the
// field editor's parameters, so that the next key erases it. The caller has set
// MessagePending first.
void NotValidMessage(Program& program, const std::string& entered_number);

}  // namespace unitprof
