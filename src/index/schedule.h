// Scheduled re-indexing: the due moment of a database, the next start after a run, and the schedule
// timer's tick. All moments are local seconds; the arithmetic is bounded whatever the stored values.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/database_entry.h"
#include "core/interval.h"
#include "store/state.h"

namespace tolvik {

// The date of `startDate` plus the time of day of `startTime`. A value that is not a whole number, or
// lies outside the years 1 to 9999, counts as 0 (1970-01-01 00:00), so a damaged row is due at once
// and the run that follows stores a sound start in its place.
int64_t dueMoment(std::string_view startDate, std::string_view startTime);

// `moment` moved forward by `count` months, keeping the time of day and the day of the month, cut
// back to the last day of a shorter month.
int64_t addMonths(int64_t moment, int64_t count);

// The first slot `next` + k intervals (k >= 0) that is not earlier than `now`. Minutes, hours and days
// advance by arithmetic; months step from one result to the next, as each step cuts the day of the
// month back on its own. Never runs long: the stored values are bounded first.
int64_t nextRunTime(int64_t next, const Interval& interval, int64_t now);

// StartDate := StartTime := nextRunTime(stored start, interval, nowLocal): a slot equal to `nowLocal` stays.
void advanceStartTime(DatabaseEntry& entry, int64_t nowLocal);

// The index run's step for a visited database, given the run's end in local milliseconds: StartDate :=
// StartTime := the first slot strictly after that moment. A slot in the same second as the end of the
// run (or exactly at it) is passed, so the next schedule tick does not index the database again at once.
void advanceStartTimeAfterRun(DatabaseEntry& entry, int64_t endLocalMillis);

// True when the row's schedule is on: its ScheduledCode is "1" (the shown "Yes"/"No" text follows the code,
// so a change of language never changes the answer).
bool isScheduled(const DatabaseEntry& entry);

// The schedule timer's marking: does nothing (returns false) while a run, a search or a database
// dialog is active; otherwise clears vScheduled, sets every row's due mark ("True" for a scheduled
// row whose due moment is strictly before `nowLocal`, "False" for every other row) and returns
// whether one is due. Starting the run is the caller's part (IndexRun::scheduledTick does both).
bool markDueDatabases(TolvikState& state, int64_t nowLocal);

}  // namespace tolvik
