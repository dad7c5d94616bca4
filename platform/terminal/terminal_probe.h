// SPDX-License-Identifier: MIT
// Asking the terminal what it takes. Characters are written from the first column of one line
// in runs and the cursor position asked after each run; the column of the answer tells how many
// columns the terminal drew. First a character whose UTF-8 bytes hold no byte from 80h to 9Fh,
// which an 8-bit terminal could read as a control: one column means the terminal reads UTF-8.
// Then its line-drawing set and, on a terminal that reads UTF-8, the characters of the font, for
// those it draws wider than one cell; where the locale says UTF-8 these go in the same round as
// the test. A run that is neither all narrow nor all wide is asked again one character at a
// time. Each round of questions ends with a device attributes request, which every terminal
// answers after all the questions before it, so the round is complete when that answer comes,
// however far away the terminal is. The answers come in on its keyboard; the keyboard's reader
// hands them here.
#pragma once

#include "replies.h"
#include "terminal_text.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The questions of the probe as the terminal gets them.
constexpr std::string_view ask_private = "\x1B[?6n";  // answered ESC [ ? row ; col R
constexpr std::string_view ask_attributes = "\x1B[c";
constexpr std::string_view ask_status = "\x1B[5n";     // answered ESC [ 0 n
constexpr std::string_view status_ok = "\x1B[0n";

// A terminal that says nothing for this long after the first questions answers nothing: a
// round trip of 5 s is still waited for.
constexpr std::chrono::milliseconds first_answer_bound{6000};
// The longest silence between two answers.
constexpr std::chrono::milliseconds answer_bound{5000};
// The whole probe ends this long after its first question at the latest, however the terminal
// answers: a stream of answers without the device attributes moves no deadline. Room for two
// rounds at a round trip of 5 s.
constexpr std::chrono::milliseconds probe_bound{12000};
// After a round left incomplete, how long its answers may still come in: they are taken, never
// typed, and the exit waits for them, so none reaches the shell. Long enough for the answers
// of a terminal whose round trip is past first_answer_bound.
constexpr std::chrono::milliseconds late_bound{6000};
// The exit waits for the answers still owed until one round trip after they were asked and
// this much more, and as long as they keep coming; where none has come yet, until
// first_answer_bound after the first questions and this much; for a terminal given up on
// without any answer, not at all; from its start, at most first_answer_bound and this much.
constexpr std::chrono::milliseconds settle_margin{200};
// What one round keeps of its answers, whatever the terminal sends: no more cursor reports than
// any round asks for, and of the other answers a few KB.
constexpr size_t kept_reports = 256;
constexpr size_t kept_bytes = 4096;

// The silence after an answer, measured from the terminal's first, after which a round counts
// as answered as far as it goes (and is asked again once for the rest): a few of the round
// trips that the first answer took, at most answer_bound, and at least this, which holds
// through a stall of the line (a busy wireless link, a loaded host) on a near terminal. Only a
// terminal that stops answering half-way has it waited out.
constexpr std::chrono::milliseconds patience_floor{3000};
std::chrono::milliseconds patience_for(std::chrono::milliseconds round_trip);

// The character that tells UTF-8 from 8-bit: ¢, C2h A2h, narrow in every terminal, and two
// printable characters in every 8-bit set.
constexpr char32_t utf8_test_char = U'\u00A2';

// The characters of the font whose width a terminal may choose: all but ASCII, once each.
std::vector<char32_t> width_candidates();

// One question: a run of characters written from the top-left cell, then the cursor asked.
struct Question {
  std::vector<char32_t> chars;  // for the line-drawing set, its VT100 letters
  bool line_drawing = false;
  bool operator==(const Question &) const = default;
};

// CHARS in runs of at most MAX, in code order, a run ending where a block of 128 code points
// does: neighbours in Unicode are drawn alike, so few runs are mixed.
std::vector<Question> runs_of(std::vector<char32_t> chars, bool line_drawing, size_t max);

// What the cursor's place after a question tells of its characters, asked on row ROW.
enum class RunWidth {
  narrow,  // one column each
  wide,    // two columns each
  mixed,   // neither, or no answer: each is asked alone, or counts as wide
};
RunWidth run_width(const Question &q, std::optional<CursorReport> report, int row = 1);

// One cursor report as it came, and whether in the private form.
struct Report {
  CursorReport at;
  bool private_form = false;
  bool operator==(const Report &) const = default;
};

// The answers of one round.
struct Round {
  std::vector<Report> reports;
  // The other answers as they came, the device attributes last: window reports, graphics
  // answers.
  std::vector<std::string> others;
  bool complete = false;                       // the device attributes came: nothing is owed
  std::chrono::milliseconds first_answer{0};  // from the questions to the first answer
};

// Where a round writes its characters: HOME goes first; ERASE follows each question, once the
// cursor is back in the first column, and takes the characters away at once; END closes the
// round's characters, before the device attributes request.
struct ProbeLine {
  std::string home, erase, end;
};

// The bytes of one round: the line's home, then each text followed by the cursor question ASK
// and a carriage return (a run never reaches the end of the row, so that takes the cursor back
// to the first column) and the line's erase, then its end and the device attributes request.
std::string round_bytes(const std::vector<std::string> &texts, std::string_view ask,
                        const ProbeLine &line);

// How many cursor reports in the plain form TEXTS may bring when asked in the private form
// where PRIVATE_FORM: a text that asks in the private form itself may be answered plainly too.
size_t plain_reports(const std::vector<std::string> &texts, bool private_form);

// One round as the back end asks it: TEXTS sent by round_bytes, the cursor asked in the
// private form where PRIVATE_FORM (else in terminfo's), the answers collected as ReplyBox does.
using Ask = std::function<Round(const std::vector<std::string> &texts, bool private_form,
                                std::chrono::milliseconds first,
                                std::chrono::milliseconds patience)>;

// The probe of the terminal of FACTS, WIDTH columns wide. The first round asks the cursor after
// the UTF-8 test character, then after the line-drawing set in runs and, where the locale says
// UTF-8, the font's characters in runs, and last after the test character once more in the
// private form too: where that is answered, the private form alone is asked from then on. In
// another locale a second round asks the font's characters of a terminal that reads UTF-8; the
// last, only where the one before was answered whole, each character of a mixed run alone. No
// round follows one left incomplete. A character not measured counts as wide.
ProbeAnswer probe_terminal(const Ask &ask, const TerminalFacts &facts, int width);

// The terminal's answers on their way from the reader of the keyboard to the back end that
// asked. A cursor report in the plain form of a place that a key sends too is taken only while
// one is owed, and on the row the round's reports tell: otherwise it is a key (Shift-F3 sends
// the same bytes).
class ReplyBox {
public:
  using Clock = std::chrono::steady_clock;
  // A round of questions is going out, ended by the device attributes request. PLAIN: how many
  // of its cursor questions are in the plain form. Nothing once the box is stopped.
  void asked(size_t plain);
  // The questions of the round still unanswered are going out once more, with PLAIN questions in
  // the plain form and a device attributes request of their own: the reports that come next
  // answer them, whether late ones of the first asking or those of this one, as the same
  // questions are asked in the same order. The round is complete at the first device attributes
  // to come; what comes after it until the last is owed, and dropped.
  void again(size_t plain);
  // A CSI sequence or an APC string from the keyboard. True when it is an answer the terminal
  // owes (or what is left of one cut short): then it is no key.
  bool offer(std::string_view keystroke);
  // The answers of the round: until the device attributes come, or the terminal is silent for
  // FIRST before its first answer or PATIENCE after a later one, and never past UNTIL. What it
  // keeps is capped (kept_reports, kept_bytes); what is beyond is taken and dropped.
  Round collect(std::chrono::milliseconds first, std::chrono::milliseconds patience,
                Clock::time_point until = Clock::time_point::max());
  // The run is ending: a collect returns at once with what it has, and no round is asked any
  // more. The answers still owed stay owed, for settle.
  void stop();
  // The run is ending with answers still owed: the bytes of a status request to send first
  // where they are overdue (a round given up on after answers came: its answer, ESC [ 0 n,
  // comes after every answer owed, however long the line stalls them), or "" where nothing is
  // owed, where the owed answers are due at a time the round trip tells, or where the terminal
  // has not answered within first_answer_bound.
  std::string_view closing();
  // Waits for the answers still owed by the last round, as settle_margin says, and never past
  // late_bound after the round was given up; after closing(), for the status answer alone,
  // one round trip after it was asked.
  void settle();

private:
  bool owed_now();
  std::mutex lock_;
  std::condition_variable arrived_;
  bool owed_ = false;    // the device attributes of the last round have not come
  int attributes_owed_ = 0;  // device attributes requests of the round not yet answered
  size_t plain_ = 0;     // plain cursor reports still owed
  bool stopped_ = false;
  bool given_up_ = false;     // the last round's wait ran out (not stopped by the end)
  bool status_owed_ = false;  // closing() asked the status: only its answer ends the wait
  bool answered_ = false;     // an answer of the round has come
  std::optional<int> row_;    // the row its first cursor report told
  Clock::time_point asked_at_, since_, first_at_, last_at_, closing_at_,
      forget_at_ = Clock::time_point::max();
  std::optional<Clock::duration> round_trip_;  // the last round's first answer came so late
  std::vector<Report> reports_;
  std::vector<std::string> others_;
  size_t others_bytes_ = 0;
  bool attributes_ = false;  // the device attributes came in this round
};
