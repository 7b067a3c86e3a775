// fmt: lays out route and train sources as the embedded ones are laid out,
// changing only blanks and line ends (format/formato_sorgente.h). Each file
// is replaced whole through a temporary of its folder, or left as it is when
// the formatter refuses it; --check writes nothing and lists the files that
// would change.
#include <filesystem>
#include <memory>
#include <ostream>

#include "commands/comandi.h"
#include "format/formato_sorgente.h"
#include "platform/folder.h"
#include "platform/path_text.h"
#include "platform/platform_error.h"

namespace scen::tool {
namespace {

namespace fs = std::filesystem;

struct opzioni_fmt {
  std::vector<std::string> file;
  bool controlla = false;
};

// The worse of two statuses: a failure over a problem over clean.
int peggiore(int a, int b) {
  const auto peso = [](int s) { return s == exit_status::failure ? 2 : s == exit_status::problem ? 1 : 0; };
  return peso(a) >= peso(b) ? a : b;
}

// Replaces the file at `percorso` with `byte`, keeping its permissions; a
// symbolic link keeps pointing at its file, which gets the new bytes.
void riscrivi(const fs::path& percorso, const std::string& byte) {
  std::error_code ec;
  fs::path vero = percorso;
  if (fs::is_symlink(percorso, ec)) {
    vero = fs::canonical(percorso, ec);
    if (ec) throw platform_error(percorso, ec.message());
  }
  const fs::perms permessi = fs::status(vero, ec).permissions();
  const bool noti = !ec;
  const fs::path dir = vero.has_parent_path() ? vero.parent_path() : fs::path(".");
  folder(dir).write(utf8_of(vero.filename()), byte);
  if (noti) {
    fs::permissions(vero, permessi, ec);
    if (ec) throw platform_error(vero, "formatted, but its permissions could not be restored: " + ec.message());
  }
}

int formatta_file(const opzioni_fmt& o, const std::string& nome, std::ostream& out, std::ostream& err) {
  const fs::path percorso = path_from_utf8(nome);
  const std::string byte = leggi_sorgente(percorso);
  const std::optional<tipo_sorgente> tipo = tipo_di(utf8_of(percorso.filename()), byte);
  if (!tipo) {
    err << nome
        << ": not formatted: neither its name (\"..._linea.txt\" or \"...-.txt\") nor its keys tell a route source "
           "from a train source\n";
    return exit_status::problem;
  }
  const esito_formato esito = formatta_sorgente(byte, *tipo);
  if (esito.rifiuto) {
    err << nome << ": not formatted: " << *esito.rifiuto << '\n';
    return exit_status::problem;
  }
  if (!esito.cambiato) return exit_status::clean;
  if (o.controlla) {
    out << nome << ": would change from line " << prima_riga_diversa(byte, esito.testo).value_or(1) << '\n';
    return exit_status::problem;
  }
  riscrivi(percorso, esito.testo);
  return exit_status::clean;
}

int esegui_fmt(const opzioni_fmt& o, std::ostream& out, std::ostream& err) {
  int stato = exit_status::clean;
  for (const std::string& nome : o.file) {
    // One file's failure (a missing file, a folder that cannot be written)
    // is told and the others are still done.
    try {
      stato = peggiore(stato, formatta_file(o, nome, out, err));
    } catch (const errore_uso& e) {
      err << "scenario-tool: " << e.what() << '\n';
      stato = exit_status::failure;
    } catch (const platform_error& g) {
      err << "scenario-tool: " << utf8_of(g.file()) << ": " << g.reason() << '\n';
      stato = exit_status::failure;
    }
  }
  return stato;
}

}  // namespace

comando registra_fmt(CLI::App& app, const command_entry& entry) {
  auto o = std::make_shared<opzioni_fmt>();
  CLI::App* sub = add_command(app, entry);
  bind_option(*sub, entry, "FILE", o->file);
  bind_option(*sub, entry, "--check", o->controlla);
  return {sub, [o](std::ostream& out, std::ostream& err) { return esegui_fmt(*o, out, err); }};
}

}  // namespace scen::tool
