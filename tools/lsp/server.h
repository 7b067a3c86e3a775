// The language server: scenario sources in an editor, checked as the author
// types. Each open source is paired with its partner (a route source with
// the train source beside it, by the scenario's file-name pattern, or as the
// client's settings pair them), the pair is checked as lint checks it, and
// the findings of both files are published. On the same check it answers
// hover (what a line becomes), the outline, completion of keys, quick fixes,
// the places of the other source at the same cells, and formatting.
//
// Each message is handled in turn and a change is checked at once: there is
// no debounce, since a check of a whole scenario takes less than the time
// between two keystrokes.
#pragma once

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <memory>
#include <vector>

namespace scen::tool::lsp {

class server {
 public:
  server();
  ~server();
  server(const server&) = delete;
  server& operator=(const server&) = delete;

  // The messages to send for one received, in order.
  std::vector<nlohmann::json> ricevi(const nlohmann::json& messaggio);
  // The answer to a message that could not be read as JSON-RPC.
  static nlohmann::json errore_lettura(int codice, const std::string& motivo);

  // After "exit": the process ends with uscita().
  bool finito() const;
  int uscita() const;

 private:
  struct stato;
  std::unique_ptr<stato> s_;
};

// Serves one client over `in` and `out` until "exit" or the end of `in`;
// returns the process's exit status (0 after shutdown and exit, 1 when the
// client went away without them). `log` receives what the server cannot
// tell the client.
int servi(std::istream& in, std::ostream& out, std::ostream& log);

}  // namespace scen::tool::lsp
