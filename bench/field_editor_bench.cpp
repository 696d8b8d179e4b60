// Time per handled key in the field editor on the headless backend, in both modes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "frame/console.h"
#include "frame/headless_backend.h"
#include "frame/keys.h"
#include "screen/field_editor.h"

namespace unitprof {
namespace {

// Leaves FieldText to the caller; BM_FieldEditorKey fills it in before each edit. Mode 1 is the
// amount field, and any other value is treated as text, here as in KeyMix.
EditParams BenchParams(int mode) {
  EditParams params;
  params.NavigationKeys = 1;
  params.InputMode = static_cast<int16_t>(mode);
  params.FieldStyle = 1;
  params.Row = 12;
  params.Column = 20;
  // Both widths leave room to type: the amount starts with 5 characters in 12, the text with 20 in
  // 50.
  params.Width = mode == 1 ? 12 : 50;
  params.Justify = 3;
  params.EditFg = 1;
  params.EditBg = 7;
  params.DoneFg = 15;
  params.DoneBg = 0;
  params.AutoExit = 0;
  params.CursorTopOverwrite = 6;
  params.CursorBottom = 7;
  params.CursorTopInsert = 3;
  // The literal is split because D is a hex digit: in one piece, the escape would run on and take
  // it in.
  params.ExitKeys =
      "\x1b"
      "D";
  return params;
}

// A mixed stream of typing, moving, inserting and deleting that never ends the edit; the
// caller adds Enter.
std::vector<std::string> KeyMix(int mode, int count) {
  const std::vector<std::string> text_keys = {"a",
                                              "b",
                                              "c",
                                              " ",
                                              ExtendedKey(kScanLeft),
                                              ExtendedKey(kScanIns),
                                              "x",
                                              "y",
                                              ExtendedKey(kScanRight),
                                              "\b",
                                              ExtendedKey(kScanDel),
                                              ExtendedKey(kScanEnd),
                                              "z"};
  const std::vector<std::string> amount_keys = {"1",
                                                "2",
                                                "3",
                                                ExtendedKey(kScanLeft),
                                                ExtendedKey(kScanIns),
                                                "4",
                                                ".",
                                                "5",
                                                ExtendedKey(kScanEnd),
                                                "\b",
                                                ExtendedKey(kScanDel),
                                                "6",
                                                "\b"};
  // Both operands are const vectors of the same type, so the reference binds to one of them
  // without a copy.
  const std::vector<std::string>& mix = mode == 1 ? amount_keys : text_keys;
  std::vector<std::string> keys;
  // Goes round the 13 keys of the mix: a count of 200 gives 15 full rounds and then the first 5
  // keys again.
  for (int i = 0; i < count; ++i) keys.push_back(mix[i % mix.size()]);
  return keys;
}

void BM_FieldEditorKey(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const int keys_per_edit = 200;
  std::vector<std::string> keys = KeyMix(mode, keys_per_edit);
  // Enter ends the edit, which brings the script to 201 keys.
  keys.push_back("\r");
  HeadlessBackend backend;
  Console console(backend);
  for (auto _ : state) {
    // Each edit starts from fresh parameters and the same text, so that iterations do the same
    // work. This setup and the scripting of the keys fall inside the timed loop.
    EditParams params = BenchParams(mode);
    params.FieldText = mode == 1 ? "12345" : "Harbour View Estates";
    backend.Script(keys);
    FieldEditor(console, params);
    backend.ClearTones();
    benchmark::DoNotOptimize(params.FieldText);
  }
  // Counts keys rather than edits, Enter included: 1000 iterations make 201000 items.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
  state.SetLabel(mode == 1 ? "amount mode" : "text mode");
}

BENCHMARK(BM_FieldEditorKey)->Arg(0)->Arg(1);

}  // namespace
}  // namespace unitprof

BENCHMARK_MAIN();
