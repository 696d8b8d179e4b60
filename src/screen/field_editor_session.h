// The working state of one field edit, and the steps text mode and amount mode share.
#pragma once

#include <optional>
#include <string>

#include "frame/console.h"
#include "screen/field_editor.h"

namespace unitprof {

// How the handling of one key ends: go on after the automatic-exit test, go on without
// it, or finish the edit.
enum class StepEnd { kContinue, kContinueWithoutTest, kFinish };

// Everything one call works with; nothing of it outlives the call.
struct EditSession {
  Console& console;
  EditParams& params;
  int CursorPlace = 1;  // 1 .. Width + 1; place k stands at column Column + k - 1
  bool InsertOn = false;
  char FillChar = ' ';
  std::string EditKeys;
};

// The character at 1-based `place` of `text`, or '\0' when there is none.
char CharAtPlace(const std::string& text, int place);
// The 1-based place of the first point in `text`; 0 when it has none.
int PointPlace(const std::string& text);
// `count` copies of `c`; nothing when `count` is 0 or less.
std::string Repeat(char c, int count);

// Hides the cursor and writes the text and the free places from the field's first column.
void RedrawField(EditSession& session);
// The error tone; the key is refused and the edit goes on.
StepEnd Refuse(EditSession& session);
// A typed character in overwrite mode: replaces the one at the cursor or is appended at
// the end; refused when neither is possible.
StepEnd OverwriteOrAppend(EditSession& session, char c);

// Amount mode (InputMode 1).
// Entry: turns the given amount text into the shown amount, widening the field when it
// does not fit; places the cursor after it.
void StartAmount(EditSession& session);
bool AmountExitDue(const EditSession& session);
StepEnd TypeAmountCharacter(EditSession& session, char c);
// The amount mode's own handling of Backspace, Ins and Del, tried before the common
// editing keys: a result when the key is used up, nothing when the common row goes on.
std::optional<StepEnd> AmountEditingKey(EditSession& session, char key);
// Final form of the amount, shown right-aligned in the field in the current colours.
void ShowFinalAmount(EditSession& session);
// Turns the shown amount back into whole hundredths without a point.
void StoreAmount(EditParams& params);

}  // namespace unitprof
