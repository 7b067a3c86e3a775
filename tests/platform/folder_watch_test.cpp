// The folder watcher as an editor meets it: a file written in place, a new
// file renamed over the old one and a file created are each a change of
// that file; a file not named, and a watched file removed, are none; a wait
// ends when it is stopped from another thread. Every wait for a change has
// seconds to see it: nothing here depends on how fast it comes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/folder_watch.h"
#include "support/files.h"

namespace scen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_util::temp_folder;
using test_util::write_file;

// Far longer than any notification takes to arrive.
constexpr auto limite = 10s;

// Every file the watcher reports until `atteso` is among them, or the limit
// passes.
std::set<fs::path> riportati_fino_a(folder_watch& w, const fs::path& atteso) {
  std::set<fs::path> visti;
  const auto fine = std::chrono::steady_clock::now() + limite;
  while (!visti.contains(atteso) && std::chrono::steady_clock::now() < fine) {
    const watch_result r = w.wait(std::chrono::duration_cast<std::chrono::milliseconds>(limite));
    if (r.outcome != watch_outcome::changed) break;
    EXPECT_FALSE(r.files.empty());
    visti.insert(r.files.begin(), r.files.end());
  }
  return visti;
}

TEST(FolderWatch, EachWayOfSavingIsAChangeOfTheFileAndOnlyOfIt) {
  struct caso {
    const char* nome;
    bool esiste_prima;
    std::function<void(const fs::path& file)> salva;
  };
  const std::vector<caso> casi{
      {"written in place", true, [](const fs::path& f) { write_file(f, "new bytes\r\n"); }},
      {"written under another name, renamed over", true,
       [](const fs::path& f) {
         const fs::path nuovo = f.parent_path() / (f.filename().string() + ".swp");
         write_file(nuovo, "new bytes\r\n");
         fs::rename(nuovo, f);
       }},
      {"created", false, [](const fs::path& f) { write_file(f, "new bytes\r\n"); }},
      {"created under another name, renamed onto it", false,
       [](const fs::path& f) {
         const fs::path nuovo = f.parent_path() / "4913";
         write_file(nuovo, "new bytes\r\n");
         fs::rename(nuovo, f);
       }},
  };
  for (const caso& c : casi) {
    SCOPED_TRACE(c.nome);
    const temp_folder tmp;
    const fs::path linea = tmp.path() / "route.txt";
    const fs::path treno = tmp.path() / "train.txt";
    if (c.esiste_prima) write_file(linea, "old bytes\r\n");
    write_file(treno, "train\r\n");
    folder_watch w({linea, treno});
    // A file not named comes first: it must not be among what is reported.
    write_file(tmp.path() / "notes.txt", "not watched\r\n");
    c.salva(linea);
    EXPECT_EQ(riportati_fino_a(w, linea), std::set<fs::path>{linea});
  }
}

TEST(FolderWatch, ARemovedFileIsNoChange) {
  const temp_folder tmp;
  const fs::path linea = tmp.path() / "route.txt";
  const fs::path treno = tmp.path() / "train.txt";
  write_file(linea, "route\r\n");
  write_file(treno, "train\r\n");
  folder_watch w({linea, treno});
  fs::remove(linea);
  write_file(treno, "train, saved\r\n");
  EXPECT_EQ(riportati_fino_a(w, treno), std::set<fs::path>{treno});
}

TEST(FolderWatch, FilesOfTwoFoldersAreWatchedTogether) {
  const temp_folder tmp;
  fs::create_directories(tmp.path() / "a");
  fs::create_directories(tmp.path() / "b");
  const fs::path linea = tmp.path() / "a" / "route.txt";
  const fs::path treno = tmp.path() / "b" / "train.txt";
  folder_watch w({linea, treno});
  write_file(treno, "train\r\n");
  EXPECT_EQ(riportati_fino_a(w, treno), std::set<fs::path>{treno});
  // Windows may tell the first write once more, late: only the second
  // folder's file is looked for here.
  write_file(linea, "route\r\n");
  EXPECT_TRUE(riportati_fino_a(w, linea).contains(linea));
}

TEST(FolderWatch, AQuietFolderTimesOut) {
  const temp_folder tmp;
  folder_watch w({tmp.path() / "route.txt"});
  EXPECT_EQ(w.wait(20ms).outcome, watch_outcome::timed_out);
}

TEST(FolderWatch, StopEndsAWaitFromAnotherThreadAndEveryLaterOne) {
  const temp_folder tmp;
  const fs::path linea = tmp.path() / "route.txt";
  folder_watch w({linea});
  EXPECT_FALSE(w.stopped());
  std::thread altro([&] {
    std::this_thread::sleep_for(50ms);
    w.stop();
  });
  // The limit only keeps a broken stop from hanging the test.
  EXPECT_EQ(w.wait(std::chrono::duration_cast<std::chrono::milliseconds>(limite)).outcome, watch_outcome::stopped);
  altro.join();
  EXPECT_TRUE(w.stopped());
  // A change waiting does not undo the stop.
  write_file(linea, "route\r\n");
  EXPECT_EQ(w.wait(20ms).outcome, watch_outcome::stopped);
}

TEST(FolderWatch, AFolderThatIsNotThereIsRefused) {
  const temp_folder tmp;
  EXPECT_THROW(folder_watch({tmp.path() / "missing" / "route.txt"}), platform_error);
}

}  // namespace
}  // namespace scen
