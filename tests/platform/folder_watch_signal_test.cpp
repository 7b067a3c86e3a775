// An interrupt or a termination request while stop_on_interrupt lives stops
// the watch and leaves the process running; afterwards each signal has its
// earlier handler again.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include "platform/folder_watch.h"
#include "support/files.h"

namespace scen {
namespace {

using namespace std::chrono_literals;

extern "C" void gestore_di_prima(int) {}

TEST(FolderWatchSignal, AnEndingSignalStopsTheWatchAndTheHandlerIsPutBack) {
  for (const int segnale : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(segnale);
    struct sigaction prima {};
    prima.sa_handler = gestore_di_prima;
    sigemptyset(&prima.sa_mask);
    struct sigaction salvata {};
    ASSERT_EQ(::sigaction(segnale, &prima, &salvata), 0);
    const test_util::temp_folder tmp;
    {
      folder_watch w({tmp.path() / "route.txt"});
      const stop_on_interrupt fermo(w);
      ASSERT_EQ(::raise(segnale), 0);
      EXPECT_TRUE(w.stopped());
      EXPECT_EQ(w.wait(10s).outcome, watch_outcome::stopped);
    }
    struct sigaction dopo {};
    ASSERT_EQ(::sigaction(segnale, nullptr, &dopo), 0);
    EXPECT_EQ(dopo.sa_handler, &gestore_di_prima);
    ::sigaction(segnale, &salvata, nullptr);
  }
}

}  // namespace
}  // namespace scen
