// Putting a unit's fields back from the history of saves.
#include "history_restore.h"

#include <cstdio>
#include <thread>

#include "command_platform.h"
#include "frame/console.h"
#include "frame/cp437.h"
#include "frame/program.h"
#include "profiles/profile_file.h"
#include "profiles/profile_history.h"
#include "profiles/profile_record.h"
#include "suite_reading.h"

namespace unitprof {
namespace {

// The profile the review screen shows for `bytes` at unit `identifier`'s place.
ProfileRecord ShownProfile(const std::string& bytes, const std::string& identifier) {
  if (bytes.size() == static_cast<size_t>(kProfileRecordLength)) {
    ProfileRecord record = DecodeProfile(bytes);
    if (IsValidProfile(record, identifier)) return record;
  }
  return BlankProfile(identifier);
}

// While another copy saves the record: a line on standard error after half a second, and the
// wait goes on (Ctrl+C ends it).
class CommandLockWait : public LockWait {
 public:
  bool KeepWaiting(int waited_ms) override {
    if (!said_ && waited_ms >= 500) {
      std::fprintf(stderr, "unitprof-history: another terminal is saving; waiting for it\n");
      said_ = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return true;
  }
  void Ended() override {}

 private:
  bool said_ = false;
};

// The fields of the plan that are not refused put back into record n, by F10's save: under
// the record's lock, merged with what another copy saved since `now` was read, and noted in
// the history as a restore.
RestoreOutcome SaveRestored(const SuiteContext& context, const RestoreRequest& request, int n,
                            const RestorePlan& plan, const ProfileRecord& now, std::string& error) {
  CommandPlatform platform;
  Console console(platform);
  NotingHandler errors;
  console.InstallErrorHandler(&errors);
  SuiteContext suite = context;
  Program program(console, suite);
  program.FieldLabels = plan.captions;
  OpenProfileFile(program);
  ProfileRecord loaded = now;
  ProfileRecord edited = now;
  for (const RestoreField& field : plan.fields) {
    if (!field.refused) edited.Field(field.field) = field.before;
  }
  CommandLockWait wait;
  const ProfileSave save = errors.first_error != 0
                               ? ProfileSave{}
                               : SaveProfile(program, n, loaded, edited, &wait,
                                             SaveOrigin{"unitprof-history", request.at});
  CloseProfileFile(program);
  console.InstallErrorHandler(nullptr);
  if (errors.first_error != 0) {
    error = ShownPath(program.DataFileName) +
            ": could not be written: " + RunErrorWords(errors.first_error) + "; " +
            Cp437ToUtf8(context.UnitNoun) + " " + ShownArgument(Cp437ToUtf8(request.unit)) +
            " is as it was";
    return RestoreOutcome::kFailed;
  }
  if (save.result == ProfileSave::kConflict) return RestoreOutcome::kChangedMeanwhile;
  return RestoreOutcome::kDone;
}

bool ChangesField(const HistoryEntry& entry, int field) {
  if (entry.was != RecordWas::kValid) return true;  // a new record: every field is new
  for (const HistoryChange& change : entry.changes) {
    if (change.field == field) return true;
  }
  return false;
}

}  // namespace

RestoreOutcome RestoreUnit(const SuiteContext& context, const RestoreRequest& request,
                           RestorePlan& plan, std::string& error) {
  plan = RestorePlan{};
  // The record the review screen opens for the unit: of an identifier listed twice, the later.
  const int n = UnitPosition(context, request.unit);
  if (n == 0) {
    error = "the suite lists no " + Cp437ToUtf8(context.UnitNoun) + " " +
            ShownArgument(Cp437ToUtf8(request.unit));
    return RestoreOutcome::kFailed;
  }
  CaptionsFile captions;
  if (!ReadCaptions(context, captions, error)) return RestoreOutcome::kFailed;
  plan.captions = captions.labels;
  ProfileFileReader profiles;
  if (!profiles.Open(context, error)) return RestoreOutcome::kFailed;
  std::string now_bytes;
  if (!profiles.RecordBytes(n, now_bytes, error)) return RestoreOutcome::kFailed;

  const std::string path = DataFile(context, kHistoryFileName);
  FileSystem files;
  std::vector<TracedEntry> entries;
  const int failed = ReadHistory(
      files, path, nullptr,
      [&](const HistoryEntry& entry) {
        return entry.kind == HistoryKind::kProfile && entry.record == n;
      },
      [&](int) { return now_bytes; }, entries);
  if (failed != 0) {
    error = OpenFailure(path, failed);
    return RestoreOutcome::kFailed;
  }
  if (entries.empty()) return RestoreOutcome::kNoHistory;

  // The saves from `since` on are those after the time; the record then is what the last
  // landed save before them left, or what the first landed one after them found.
  size_t since = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].entry.utc_ms <= request.at) since = i + 1;
  }
  std::string then_bytes = now_bytes;
  bool found = false;
  for (size_t i = since; i-- > 0 && !found;) {
    if (entries[i].landed) {
      then_bytes = entries[i].record_after;
      found = true;
    }
  }
  for (size_t i = since; i < entries.size() && !found; ++i) {
    if (entries[i].landed) {
      then_bytes = entries[i].record_before;
      found = true;
    }
  }
  const ProfileRecord then = ShownProfile(then_bytes, request.unit);
  const ProfileRecord now = ShownProfile(now_bytes, request.unit);
  for (int f = 1; f <= kProfileFieldCount; ++f) {
    RestoreField field;
    field.field = f;
    field.before = WithoutTrailingBlanks(then.Field(f));
    field.now = WithoutTrailingBlanks(now.Field(f));
    if (field.before == field.now) continue;
    for (size_t i = since; i < entries.size(); ++i) {
      const TracedEntry& traced = entries[i];
      if (!traced.landed || !ChangesField(traced.entry, f) ||
          traced.entry.source == request.source) {
        continue;
      }
      field.refused = !request.force;
      field.by = traced.entry.source;
      field.changed_at = traced.entry.utc_ms;
    }
    plan.fields.push_back(std::move(field));
  }
  if (plan.fields.empty()) return RestoreOutcome::kNothingToDo;
  if (request.dry_run) return RestoreOutcome::kDone;
  bool any = false;
  for (const RestoreField& field : plan.fields) any |= !field.refused;
  if (!any) return RestoreOutcome::kDone;
  return SaveRestored(context, request, n, plan, now, error);
}

}  // namespace unitprof
