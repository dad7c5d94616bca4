// What the terminal's answers tell, and their hand-over between threads.
#include "terminal_probe.h"

#include "cp866.h"

#include <algorithm>

// Turns cursor reports into character widths and passes the terminal's answers from the keyboard's
// reader to the code waiting for them. runs_of builds the questions, and run_width compares the
// report for each with the length of its run. In ReplyBox, asked opens a round, offer files the
// replies and wakes the waiter, collect takes them out, and settle waits for those still owed;
// lock_ guards the state they share.
std::chrono::milliseconds patience_for(std::chrono::milliseconds round_trip) {
  return std::clamp(4 * round_trip, std::chrono::milliseconds(250), answer_bound);
}

std::vector<char32_t> width_candidates() {
  std::vector<char32_t> chars;
  for (char32_t c : cp866::chars)
    if (c >= 0x80 && std::find(chars.begin(), chars.end(), c) == chars.end()) chars.push_back(c);
  return chars;
}

std::vector<Question> runs_of(std::vector<char32_t> chars, bool line_drawing, size_t max) {
  std::sort(chars.begin(), chars.end());
  std::vector<Question> runs;
  for (char32_t c : chars) {
    if (runs.empty() || runs.back().chars.size() >= max || (runs.back().chars.back() >> 7) != (c >> 7))
      runs.push_back({{}, line_drawing});
    runs.back().chars.push_back(c);
  }
  return runs;
}

RunWidth run_width(const Question &q, std::optional<CursorReport> report) {
  // On any other row the column no longer measures the run, so the report counts for nothing.
  if (!report || report->row != 1) return RunWidth::mixed;
  int n = int(q.chars.size()), columns = report->col - 1;
  if (columns == n) return RunWidth::narrow;
  if (columns == 2 * n) return RunWidth::wide;
  return RunWidth::mixed;
}

void ReplyBox::asked(bool plain) {
  std::lock_guard l(lock_);
  owed_ = true;
  plain_ = plain;
  attributes_ = false;
  reports_.clear();
  asked_at_ = first_at_ = Clock::now();
  forget_at_ = Clock::time_point::max();
}

// Call with lock_ held. No timer ends the debt; its expiry is noticed at the next call.
bool ReplyBox::owed_now() {
  if (owed_ && Clock::now() >= forget_at_) owed_ = false;
  return owed_;
}

bool ReplyBox::offer(std::string_view k) {
  std::lock_guard l(lock_);
  if (!owed_now()) return false;
  // Read before the reply is stored, so that only the first one of a round sets first_at_.
  bool first = reports_.empty() && !attributes_;
  if (is_device_attributes(k)) {
    attributes_ = true;
    owed_ = false;
  } else if (auto r = private_cursor_report(k)) {
    reports_.push_back({*r, true});
  } else if (auto r = cursor_report(k); r && plain_) {
    reports_.push_back({*r, false});
  } else {
    // An answer cut short ends in no final byte; it is taken, never entered as a key.
    uint8_t last = uint8_t(k.back());
    return k.size() == 2 || !(last >= 0x40 && last <= 0x7E);
  }
  if (first) first_at_ = Clock::now();
  arrived_.notify_all();
  return true;
}

Round ReplyBox::collect(std::chrono::milliseconds first, std::chrono::milliseconds patience) {
  std::unique_lock l(lock_);
  size_t seen = 0;
  auto deadline = asked_at_ + first;
  while (!attributes_) {
    auto news = [&] { return attributes_ || reports_.size() > seen; };
    // On timeout this returns the predicate's value, so a reply that came right at the deadline is
    // still counted.
    if (!arrived_.wait_until(l, deadline, news)) break;
    if (reports_.size() > seen) {
      seen = reports_.size();
      deadline = Clock::now() + patience;
    }
  }
  Round r;
  r.reports.swap(reports_);
  r.complete = attributes_;
  if (!r.reports.empty() || attributes_)
    r.first_answer = std::chrono::duration_cast<std::chrono::milliseconds>(first_at_ - asked_at_);
  attributes_ = false;
  if (!r.complete) forget_at_ = Clock::now() + late_bound;
  return r;
}

void ReplyBox::settle(std::chrono::milliseconds limit) {
  std::unique_lock l(lock_);
  if (!owed_now()) return;
  // A late report wakes this wait without ending it; offer clears owed_ only for the attributes.
  arrived_.wait_until(l, std::min(forget_at_, Clock::now() + limit), [&] { return !owed_; });
  owed_ = false;
}
