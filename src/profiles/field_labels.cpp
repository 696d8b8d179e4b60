// The captions file UPROF.DAT and the caption set-up screen.
#include "profiles/field_labels.h"

#include "frame/line_numbers.h"

namespace unitprof {
namespace {

std::string LabelsFilePath(const Program& program) {
  return program.context.DataPath + kLabelsFileName;
}

}  // namespace

void LoadFieldLabels(Program& program) {
  Console& console = program.console;
  LineScope line(console, lines::kLoadFieldLabels);
  program.DataFileName = LabelsFilePath(program);
  console.OpenTextInput(kLabelsChannel, program.DataFileName);
  for (int i = 1; i <= kLabelCount; ++i) console.ReadLine(kLabelsChannel, program.FieldLabels[i]);
  console.Close(kLabelsChannel);
}

void SaveFieldLabels(Program& program) {
  Console& console = program.console;
  LineScope line(console, lines::kSaveFieldLabels);
  program.DataFileName = LabelsFilePath(program);
  console.OpenTextOutput(kLabelsChannel, program.DataFileName);
  for (int i = 1; i <= kLabelCount; ++i) {
    console.WriteTextLine(kLabelsChannel, program.FieldLabels[i]);
  }
  console.Close(kLabelsChannel);
}

void CreateDefaultLabels(Program& program) {
  Console& console = program.console;
  console.OpenTextOutput(kLabelsChannel, LabelsFilePath(program));
  for (int i = 1; i <= kLabelCount; ++i) {
    console.WriteTextLine(kLabelsChannel, "Field number " + std::to_string(i));
  }
  console.Close(kLabelsChannel);
}

// Until the set-up screen is built: one line, back to the menu on a key.
void FieldLabelsScreen(Program& program) {
  Console& console = program.console;
  console.SetLine(lines::kSetUpDrawing);
  console.Clear();
  console.MoveCursor(12, 1);
  console.Write("Set up the initial fields: not available yet. Press any key.");
  console.WaitKey();
}

}  // namespace unitprof
