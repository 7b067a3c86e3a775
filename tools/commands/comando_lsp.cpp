// lsp: the language server over standard input and output, for editors.
#include <iostream>
#include <memory>

#include "commands/comandi.h"
#include "lsp/server.h"
#include "platform/protocol_streams.h"

namespace scen::tool {

comando registra_lsp(CLI::App& app, const command_entry& entry) {
  CLI::App* sub = add_command(app, entry);
  return {sub, [](std::ostream& out, std::ostream& err) {
            prepare_protocol_streams();
            std::ios::sync_with_stdio(false);
            return lsp::servi(std::cin, out, err);
          }};
}

}  // namespace scen::tool
