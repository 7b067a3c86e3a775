// The platform's failures in the reader's language: a table of them, each
// made to happen and its words read in English and in Italian. The system's
// own reason, where one is given, stays as the system gives it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/folder.h"
#include "platform/folder_lock.h"
#include "platform/platform_error.h"
#include "support/files.h"
#include "support/language_choice.h"

namespace scen {
namespace {

namespace fs = std::filesystem;
using test::language_choice;
using test_util::temp_folder;
using test_util::write_file;

// The words of what `fa` throws: a platform failure's reason, or the text
// of a folder held by another run.
std::string parole(const std::function<void()>& fa) {
  // Only a platform_error, reported by its reason rather than what(), and a folder_busy are caught
  // here; any other exception leaves the case.
  try {
    fa();
  } catch (const platform_error& e) {
    return e.reason();
  } catch (const folder_busy& e) {
    return e.what();
  }
  // This marker never matches an expected text, so a case that throws nothing fails and shows why.
  return "(nothing thrown)";
}

// The journal is written under folder::journal_name, which is where interrupted() reads it.
void giornale(const fs::path& dir, const std::string& testo) {
  write_file(dir / std::string(folder::journal_name), testo);
}

// Each case builds its situation in a fresh folder with messaggio and returns the words produced,
// to be compared with its English and Italian text.
struct caso {
  const char* nome;
  std::function<std::string(const fs::path& dir)> messaggio;
  std::string inglese;
  std::string italiano;
};

std::vector<caso> casi() {
  return {
      {"a file larger than the limit",
       [](const fs::path& dir) {
         // Three bytes read with a limit of 2 produce the text "larger than 2 bytes".
         write_file(dir / "grande.dat", "abc");
         return parole([&] { folder(dir).read("grande.dat", 2); });
       },
       "file is larger than 2 bytes", "il file è più grande di 2 byte"},
      {"a journal of another program",
       [](const fs::path& dir) {
         // The first line is not the journal header, which is the first check the message names.
         giornale(dir, "something else\nend\n");
         return parole([&] { folder(dir).interrupted(); });
       },
       "is not a journal of this program (its first line is not \"scenario set journal 1\"); look at it, then "
       "remove it to let runs go on",
       "non è un giornale di questo programma (la sua prima riga non è \"scenario set journal 1\"); esaminalo, poi "
       "rimuovilo perché le esecuzioni possano proseguire"},
      {"a journal that names no file",
       [](const fs::path& dir) {
         // The header and "end" are present, but no file line lies between them.
         giornale(dir, "scenario set journal 1\nend\n");
         return parole([&] { folder(dir).interrupted(); });
       },
       "is not a journal of this program (it names no file); look at it, then remove it to let runs go on",
       "non è un giornale di questo programma (non nomina alcun file); esaminalo, poi rimuovilo perché le "
       "esecuzioni possano proseguire"},
      {"a journal with a line that is no file line",
       [](const fs::path& dir) {
         // The second line is "files", which is not the tab-separated file line seen in the next
         // case.
         giornale(dir, "scenario set journal 1\nfiles\nend\n");
         return parole([&] { folder(dir).interrupted(); });
       },
       "is not a journal of this program (line 2 is not a file line); look at it, then remove it to let runs go on",
       "non è un giornale di questo programma (la riga 2 non è una riga \"file\"); esaminalo, poi rimuovilo "
       "perché le esecuzioni possano proseguire"},
      {"a journal cut short",
       [](const fs::path& dir) {
         // This journal has a valid header and file line but no closing "end".
         giornale(dir, "scenario set journal 1\nfile\ta\tb\tc\n");
         return parole([&] { folder(dir).interrupted(); });
       },
       "is not a journal of this program (it does not end with \"end\"); look at it, then remove it to let runs go "
       "on",
       "non è un giornale di questo programma (non finisce con \"end\"); esaminalo, poi rimuovilo perché le "
       "esecuzioni possano proseguire"},
#ifndef _WIN32
      {"a lock file that is a symbolic link",
       [](const fs::path& dir) {
         // The link points to a path that does not exist. A zero wait makes the lock fail at once
         // instead of retrying.
         fs::create_symlink(dir / "altrove", dir / std::string(folder_lock::file_name));
         return parole([&] { folder_lock lock(dir, std::chrono::milliseconds(0)); });
       },
       "is a symbolic link, not a lock file", "è un collegamento simbolico, non un file di blocco"},
#endif
      {"a replacement completed",
       [](const fs::path&) {
         // The summary text is built directly from an interrupted_set, without any folder. The
         // true form describes a completed replacement and lists three names as "a, b and c".
         return interrupted_set{{"a.sim", "a.dat", "a_linea.dat"}, true}.text(true);
       },
       "completed an interrupted replacement of a.sim, a.dat and a_linea.dat: the folder holds the new files",
       "completata una sostituzione interrotta di a.sim, a.dat e a_linea.dat: la cartella contiene i file nuovi"},
      {"a replacement to undo",
       [](const fs::path&) {
         // The false form describes a replacement still to undo, and lists two names as "a and b".
         return interrupted_set{{"a.sim", "a.dat"}, false}.text(false);
       },
       "to undo an interrupted replacement of a.sim and a.dat: the folder holds a mixed set until then",
       "resta da annullare una sostituzione interrotta di a.sim e a.dat: fino ad allora la cartella contiene un "
       "insieme misto"},
  };
}

TEST(PlatformMessages, EachFailureInEnglishAndInItalian) {
  // Each case runs twice, each time in a fresh temporary folder: first in English, then in
  // Italian.
  for (const caso& c : casi()) {
    SCOPED_TRACE(c.nome);
    {
      // This inner scope removes the English run's folder before the Italian run builds its own.
      temp_folder dir;
      EXPECT_EQ(c.messaggio(dir.path()), c.inglese);
    }
    temp_folder dir;
    // The choice returns to English when the loop body ends, so the next case's English check
    // holds again.
    const language_choice it{language::italian};
    EXPECT_EQ(c.messaggio(dir.path()), c.italiano);
  }
}

TEST(PlatformMessages, AFolderInUseNamesItInBothLanguages) {
  temp_folder dir;
  // folder_busy is built directly. Its text starts with the folder's UTF-8 path, and only the
  // words after the colon change with the language.
  const folder_busy busy(dir.path());
  EXPECT_EQ(std::string(busy.what()), utf8_of(dir.path()) + ": in use by another run; try again when it has ended");
  const language_choice it{language::italian};
  EXPECT_EQ(std::string(folder_busy(dir.path()).what()),
            utf8_of(dir.path()) + ": in uso da un'altra esecuzione; riprova quando sarà finita");
}

#ifndef _WIN32
// The system's reason comes first, in its own words, whatever the language.
TEST(PlatformMessages, TheSystemsReasonStaysAsTheSystemGivesIt) {
  temp_folder dir;
  // A directory under the lock file's name cannot be opened for writing, which makes the system
  // give its own reason.
  fs::create_directory(dir.path() / std::string(folder_lock::file_name));
  const std::string inglese = parole([&] { folder_lock lock(dir.path(), std::chrono::milliseconds(0)); });
  const language_choice it{language::italian};
  const std::string italiano = parole([&] { folder_lock lock(dir.path(), std::chrono::milliseconds(0)); });
  // Everything up to and including "; " is the path and the system's reason, which must be
  // identical in both languages. Only the rest is translated.
  const auto sep = inglese.find("; ");
  ASSERT_NE(sep, std::string::npos) << inglese;
  EXPECT_EQ(italiano.substr(0, sep + 2), inglese.substr(0, sep + 2));
  EXPECT_EQ(inglese.substr(sep), "; the lock file cannot be opened for writing");
  EXPECT_EQ(italiano.substr(sep), "; il file di blocco non si può aprire in scrittura");
}
#endif

}  // namespace
}  // namespace scen
