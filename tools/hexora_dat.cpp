// SPDX-License-Identifier: MIT
// hexora-dat, the data file tool: packs a book's UTF-8 source into the data file that the
// program reads, unpacks a data file back to its source, checks a data file as the program
// reads it, and shows one hexagram's screen as text.
#include "booksource.h"
#include "data_finder.h"
#include "cp866.h"
#include "datafile.h"
#include "linefile.h"
#include "options.h"
#include "pack_target.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using data_finder::shown;  // names in messages, their control bytes escaped

const std::string usage =
    "usage: hexora-dat pack SOURCE -o FILE   pack a book's UTF-8 source into a data file\n"
    "       hexora-dat unpack FILE           write a data file's source to standard output\n"
    "       hexora-dat check FILE            report what would go wrong on the screen\n"
    "       hexora-dat show [FILE] N         hexagram N (1 to " + std::to_string(dat_hexagrams) + ") as the screen shows it;\n"
    "                                        without FILE, the book the program reads (HEXORA_BOOK,\n"
    "                                        or hexora.dat where the program finds it)\n"
    "       hexora-dat show [FILE] N.P       the text of line P (1 to 6, 7: all lines) of hexagram N,\n"
    "                                        from the line file beside FILE (hexora.lin by hexora.dat)\n"
    "SOURCE or FILE \"-\" reads standard input; -o - writes standard output\n"
    "A source's line records (\"%% N.P\") are packed into the line file beside FILE; unpack and\n"
    "check read it too, where it is\n";

// A wrong command line: one line that says what is wrong, or with no command at all the usage,
// on standard error; the status of every usage error of the programs.
int usage_error(const std::string &why) {
  if (why.empty())
    fputs(usage.c_str(), stderr);
  else
    fprintf(stderr, "hexora-dat: %s. Try 'hexora-dat --help'.\n", why.c_str());
  return options::usage_status;
}

int failure(const std::string &why) {
  fprintf(stderr, "hexora-dat: %s\n", why.c_str());
  return 1;
}

// An input of a command: a file by its name, or standard input for "-". Only a regular file is
// taken, as the program takes only such a data file: a device or a FIFO may never end. Opening
// never waits (a FIFO would wait for a writer).
struct Input {
  std::string name;  // as messages name it
  std::FILE *stream = nullptr;
  bool regular = false;
  off_t size = 0;
  ~Input() {
    if (stream && stream != stdin) fclose(stream);
  }
};

bool open_input(const std::string &path, Input &in, std::string &why) {
  if (path == "-") {
    in.name = "standard input";
    in.stream = stdin;
    return true;
  }
  in.name = shown(path);
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = "cannot read " + in.name + ": " + strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    why = in.name + " is not a regular file";
    return false;
  }
  in.stream = fdopen(fd, "rb");
  if (!in.stream) {
    why = "cannot read " + in.name + ": " + strerror(errno);
    close(fd);
    return false;
  }
  in.regular = true;
  in.size = st.st_size;
  return true;
}

std::string too_large(const Input &in) {
  return in.name + " holds more than " + std::to_string(dat_input_limit) +
         " bytes, more than any book: it is not read";
}

// Reads IN a piece at a time into EACH, up to the limit of what a book can hold.
bool read_input(Input &in, const std::function<void(std::string_view)> &each, std::string &why) {
  if (in.regular && uintmax_t(in.size) > dat_input_limit) {
    why = too_large(in);
    return false;
  }
  std::vector<char> buf(1 << 16);
  size_t total = 0;
  for (size_t n; (n = fread(buf.data(), 1, buf.size(), in.stream)) > 0;) {
    total += n;
    if (total > dat_input_limit) {
      why = too_large(in);
      return false;
    }
    each(std::string_view(buf.data(), n));
  }
  if (ferror(in.stream)) {
    why = "cannot read " + in.name + ": " + strerror(errno);
    return false;
  }
  return true;
}

std::string where(const std::string &name, int line, int column) {
  std::string s = name + ":" + std::to_string(line);
  if (column) s += ":" + std::to_string(column);
  return s;
}

// The source is read a piece at a time and each error printed as it is found: what is held is
// the line being read and the book being made.
int pack(const std::string &source, const std::string &out) {
  if (source != "-" && pack_target::same_file(source, out))
    return failure(shown(source) + ": the output " + shown(out) + " is the source itself; nothing written");
  Input in;
  std::string why;
  if (!open_input(source, in, why)) return failure(why);
  BookPacker packer([&](SourceError &&e) {
    fprintf(stderr, "%s: %s\n", where(in.name, e.line, e.column).c_str(), e.text.c_str());
  });
  if (!read_input(in, [&](std::string_view piece) { packer.feed(piece); }, why))
    return failure(why + "; " + shown(out) + " not written");
  std::string dat, lin;
  if (!packer.finish(dat, lin)) {
    size_t errors = packer.errors();
    return failure(in.name + ": " + std::to_string(errors) + (errors == 1 ? " error" : " errors") + ", " +
                   shown(out) + " not written");
  }
  std::string lin_out = lin.empty() ? "" : lin_name(out);
  if (!lin.empty()) {
    struct stat st;
    if (lin_out.empty() || (stat(out.c_str(), &st) == 0 && !S_ISREG(st.st_mode)))
      return failure(in.name + ": its line records go into a line file beside the data file, and " + shown(out) +
                     " is no file to have one beside it; nothing written");
    if (source != "-" && pack_target::same_file(source, lin_out))
      return failure(shown(source) + ": the line file " + shown(lin_out) + " is the source itself; nothing written");
  }
  if (!pack_target::write(out, dat, why)) return failure(why);
  if (!lin.empty() && !pack_target::write(lin_out, lin, why)) return failure(why);
  return 0;
}

// The line file beside FILE, read whole into BYTES: false when there is none; WHY says why
// one that is there cannot be read.
bool read_lines_beside(const std::string &file, std::string &bytes, std::string &why) {
  std::string name = lin_name(file);
  struct stat st;
  if (name.empty() || lstat(name.c_str(), &st) != 0) return false;
  Input in;
  if (!open_input(name, in, why)) return false;
  return read_input(in, [&](std::string_view piece) { bytes += piece; }, why);
}

// The first line where two files differ.
int first_different_line(const std::string &a, const std::string &b) {
  int line = 1;
  for (size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; i++) line += a[i] == '\n';
  return line;
}

int unpack(const std::string &file) {
  Input in;
  std::string bytes, why;
  if (!open_input(file, in, why) || !read_input(in, [&](std::string_view piece) { bytes += piece; }, why))
    return failure(why);
  std::string lin, lin_why;
  bool has_lin = read_lines_beside(file, lin, lin_why);
  if (!lin_why.empty()) return failure(lin_why);
  std::vector<DatProblem> notes, lin_notes;
  std::string source = unpack_book(bytes, has_lin ? &lin : nullptr, notes, lin_notes);
  fwrite(source.data(), 1, source.size(), stdout);
  std::string back, lin_back;
  std::vector<SourceError> errors;
  bool packed = pack_book(source, back, lin_back, errors);
  if (notes.empty() && !(packed && back == bytes))  // a difference that the notes do not know of
    notes.push_back({first_different_line(bytes, back), 0, "pack would not give back these bytes"});
  if (has_lin && lin_notes.empty() && !(packed && lin_back == lin))
    lin_notes.push_back({first_different_line(lin, lin_back), 0, "pack would not give back these bytes"});
  if (notes.empty() && lin_notes.empty()) return 0;
  std::string lin_shown = shown(lin_name(file));
  for (const DatProblem &n : notes)
    fprintf(stderr, "%s: %s\n", where(in.name, n.line, n.column).c_str(), n.text.c_str());
  for (const DatProblem &n : lin_notes)
    fprintf(stderr, "%s: %s\n", where(lin_shown, n.line, n.column).c_str(), n.text.c_str());
  return failure((notes.empty() ? lin_shown : in.name) + ": packing this source would not give back the same file");
}

// Standard input, which may never end, is read as far as the largest input; a file to its end.
size_t stream_limit(const Input &in) { return in.regular ? SIZE_MAX : dat_input_limit; }

// The file is read as a stream, a record at a time, and each record's problems are printed as
// they are found: the memory needed does not grow with the file.
int check(const std::string &file) {
  Input in;
  std::string why;
  if (!open_input(file, in, why)) return failure(why);
  DatBytes bytes(in.stream, stream_limit(in));
  DatChecker checker;
  size_t problems = 0;
  auto print = [&](const std::vector<DatProblem> &found) {
    for (const DatProblem &p : found) printf("%s: %s\n", where(in.name, p.line, p.column).c_str(), p.text.c_str());
    problems += found.size();
  };
  DatFile f = read_dat(bytes, dat_shown_bytes, [&](DatRecord &&rec) {
    print(checker.record(rec));
    return true;
  });
  if (bytes.failed()) return failure("cannot read " + in.name + ": " + strerror(errno));
  if (bytes.over_limit()) return failure(too_large(in));
  print(checker.end(f));
  if (problems == 0)
    printf("%s: no problems: %zu records, every hexagram from 1 to %d\n", in.name.c_str(), checker.records(),
           dat_hexagrams);
  else
    printf("%s: %zu %s\n", in.name.c_str(), problems, problems == 1 ? "problem" : "problems");
  std::string lin;
  bool has_lin = read_lines_beside(file, lin, why);
  if (!why.empty()) return failure(why);
  if (!has_lin) return problems == 0 ? 0 : 1;
  std::string name = shown(lin_name(file));
  LinFile lf = read_lin(lin);
  std::vector<DatProblem> found = check_lin(lf);
  for (const DatProblem &p : found) printf("%s: %s\n", where(name, p.line, p.column).c_str(), p.text.c_str());
  bool texts = std::any_of(lf.records.begin(), lf.records.end(), [](const LinRecord &r) { return r.number > 0; });
  if (found.empty() && texts)
    printf("%s: no problems: %zu records, every line text and the book's words\n", name.c_str(), lf.records.size());
  else if (found.empty())
    printf("%s: no problems: %zu records, the book's words without line texts\n", name.c_str(), lf.records.size());
  else
    printf("%s: %zu %s\n", name.c_str(), found.size(), found.size() == 1 ? "problem" : "problems");
  return problems == 0 && found.empty() ? 0 : 1;
}

// The current folder, for a message; it may have been removed.
std::string current_folder() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf)) return shown(buf);
  return std::string("the current folder (") + strerror(errno) + ")";
}

// FILE empty: the data file the program would read, the book HEXORA_BOOK names or else
// hexora.dat where the program finds it.
int show(std::string file, const std::string &number) {
  std::optional<std::pair<int, int>> key = lin_key_of(number);
  std::optional<int> n = key ? std::optional<int>(key->first) : hexagram_number(number);
  if (key && !lin_lines_allowed(key->first, key->second))
    return usage_error("no line record " + shown(number) + ": places are 1 to 6, 7 in 1 and 2, words 0.1 to 0.4");
  if (!n || (*n < 1 && !key)) return usage_error("no hexagram number: " + shown(number));
  if (file.empty() && getenv("HEXORA_BOOK") && *getenv("HEXORA_BOOK")) {
    std::string why;  // the book the program would consult
    file = data_finder::named_book(getenv("HEXORA_BOOK"), data_finder::installed_dir(), why);
    if (file.empty()) return failure("HEXORA_BOOK: " + why);
  }
  if (file.empty()) {
    std::string installed = data_finder::installed_dir();
    file = data_finder::find("hexora.dat", installed);
    if (file.empty())
      return failure("no hexora.dat in " + current_folder() +
                     (installed.empty() ? "" : " or " + data_finder::shown(installed)) + ", in any letter case");
  }
  Input in;
  std::string why;
  if (key) {
    std::string lin;
    if (!read_lines_beside(file, lin, why)) {
      if (!why.empty()) return failure(why);
      return failure(file == "-" ? "standard input has no line file beside it"
                                 : "no line file " + shown(lin_name(file)) + " beside " + shown(file));
    }
    LinFile lf = read_lin(lin);
    const LinRecord *r = lin_find(lf, key->first, key->second);
    if (!r) {
      printf("%s\n", dat_nolines.c_str());
      return 1;
    }
    for (const std::string &row : r->lines)
      printf("%s\n", cp866::to_utf8(row.substr(0, std::min(row.find('\0'), size_t(dat_shown_bytes)))).c_str());
    return 0;
  }
  if (!open_input(file, in, why)) return failure(why);
  DatBytes bytes(in.stream, stream_limit(in));
  DatShown s = look_up(bytes, *n);
  if (bytes.failed()) return failure("cannot read " + in.name + ": " + strerror(errno));
  if (bytes.over_limit()) return failure(too_large(in));
  for (const std::string &row : s.rows) printf("%s\n", cp866::to_utf8(row.substr(0, row.find('\0'))).c_str());
  return s.found ? 0 : 1;
}

// Standard output took all of it: flushed and closed without an error, or else the run fails
// with the reason. A closed pipe has ended the run by SIGPIPE before this, quietly, but for
// the help and the version, which say it.
int output_checked(int status) {
  bool ok = fflush(stdout) == 0 && !ferror(stdout);
  int e = errno;
  if (fclose(stdout) != 0 && ok) ok = false, e = errno;
  if (ok) return status;
  fprintf(stderr, "hexora-dat: cannot write standard output: %s\n", strerror(e));
  return 1;
}

int run(const std::vector<std::string> &a) {
  if (a.empty()) return usage_error("");
  if (a[0] == "--help" || a[0] == "-h") {
    fputs(usage.c_str(), stdout);
    return 0;
  }
  if (a[0] == "--version") {
    fputs(options::version("hexora-dat").c_str(), stdout);
    return 0;
  }
  const std::string &cmd = a[0];
  if (cmd.starts_with("-")) return usage_error("unknown option '" + shown(cmd) + "'");
  if (cmd == "pack") {
    std::string source, out;
    for (size_t i = 1; i < a.size(); i++) {
      if (a[i] == "-o" && i + 1 < a.size() && out.empty())
        out = a[++i];
      else if (source.empty() && a[i] != "-o")
        source = a[i];
      else
        return usage_error("pack takes one SOURCE and -o FILE");
    }
    if (source.empty() || out.empty()) return usage_error("pack takes one SOURCE and -o FILE");
    return pack(source, out);
  }
  if (cmd == "unpack" || cmd == "check") {
    if (a.size() != 2) return usage_error(cmd + " takes one FILE");
    return cmd == "unpack" ? unpack(a[1]) : check(a[1]);
  }
  if (cmd == "show") {
    if (a.size() == 2) return show("", a[1]);
    if (a.size() == 3 && !a[1].empty()) return show(a[1], a[2]);
    return usage_error("show takes [FILE] N");
  }
  return usage_error("no command " + shown(cmd));
}

}  // namespace

int main(int argc, char **argv) {
  signal(SIGXFSZ, SIG_IGN);  // a write past the file size limit fails, and is said, as any other
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--version") == 0))
    signal(SIGPIPE, SIG_IGN);
  return output_checked(run(std::vector<std::string>(argv + 1, argv + argc)));
}
