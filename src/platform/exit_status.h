// The exit statuses of both programs, `scenario` and `scenario-tool`: the
// same event ends either with the same number. Scripts rely on them; a
// change here is a change of the programs' interface.
#pragma once

#include <array>
#include <string_view>

#include "platform/language.h"

namespace scen::exit_status {

inline constexpr int clean = 0;
// A compile error was recorded (the binary files are written all the same),
// or, for the tool's checks, a difference or a problem was found.
inline constexpr int problem = 1;
// A usage error, or a file that could not be read, created, written or
// deleted; the message names the file and the reason.
inline constexpr int failure = 2;
// The run ended through a fatal error (" Errore n. ..."): no binary file written.
inline constexpr int fatal = 3;
// Another run holds the folder and did not let go of it in time.
inline constexpr int busy = 4;
inline constexpr int out_of_memory = 5;
// A run ended by signal N exits with 128 + N, after removing its temporaries.
inline constexpr int signal_base = 128;

// Each status with what it means, in one place: the manual page's EXIT STATUS
// section is written from it (the meaning in the page's language), and
// README's table says the same.
struct description {
  int status;
  std::string_view shown;  // as the manual shows it: "2", "128+N"
  std::string_view meaning;
};

inline constexpr std::array<description, 7> descriptions{{
    {clean, "0", mark_tr("clean; the program prints nothing on standard output")},
    {problem, "1",
     mark_tr("a compile error was recorded (the binary files are written all the same), or a tool's check found "
             "a problem or a difference; with --werror a warning as well")},
    {failure, "2",
     mark_tr("a usage error, or a file that could not be read, created, written or deleted; the message names "
             "the file and the reason")},
    {fatal, "3", mark_tr("fatal: the compile ended through a fatal error; no binary file is written")},
    {busy, "4", mark_tr("the folder is in use by another run, which did not let go of it in time")},
    {out_of_memory, "5", mark_tr("out of memory")},
    {signal_base, "128+N",
     mark_tr("ended by signal N (an interrupt, a termination, a hang-up), after removing its temporary files")},
}};

}  // namespace scen::exit_status
