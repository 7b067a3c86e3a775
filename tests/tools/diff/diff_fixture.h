// What the diff's tests share: the embedded scenario exported once and
// compiled into "before", and an author's edit of it compiled into "after".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/tool_in_process.h"

namespace scen::test_util {

inline constexpr const char* sorgente_linea = "Ardena_VelmoraCle_linea.txt";
inline constexpr const char* sorgente_treno = "Ardena_VelmoraCle_4713-.txt";

class diff_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run_tool_in_process({"export", "-o", "src"}, dir_.path()).status, 0);
    compila("src", "before");
  }
  void compila(const std::string& sorgenti, const std::string& uscita) {
    const auto r = run_tool_in_process(
        {"compile", sorgenti + "/" + sorgente_linea, sorgenti + "/" + sorgente_treno, "-o", uscita}, dir_.path());
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // A fresh copy of the sources with `vecchio` replaced by `nuovo` in one of
  // them, compiled into "after".
  void modifica(const std::string& file, const std::string& vecchio, const std::string& nuovo) {
    namespace fs = std::filesystem;
    fs::remove_all(dir_.path() / "edit");
    fs::remove_all(dir_.path() / "after");
    fs::create_directories(dir_.path() / "edit");
    for (const char* f : {sorgente_linea, sorgente_treno}) {
      std::string t = read_file(dir_.path() / "src" / f);
      if (f == file) {
        const auto at = t.find(vecchio);
        ASSERT_NE(at, std::string::npos) << vecchio;
        t.replace(at, vecchio.size(), nuovo);
      }
      write_file(dir_.path() / "edit" / f, t);
    }
    compila("edit", "after");
  }
  temp_folder dir_;
};

}  // namespace scen::test_util
