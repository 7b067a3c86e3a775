// fmt: lays out route and train sources as the embedded ones are laid out,
// changing only blanks and line ends (format/formato_sorgente.h). Each file
// is replaced whole through a temporary of its folder, or left as it is when
// the formatter refuses it (with the other source of its pair beside it
// under the scenario's names, also when lint finds an error in it); --check
// writes nothing and lists the files that would change.
#include <filesystem>
#include <memory>
#include <ostream>

#include "commands/comandi.h"
#include "format/formato_sorgente.h"
#include "model/testo.h"
#include "platform/folder.h"
#include "platform/path_text.h"
#include "platform/platform_error.h"
#include "text/testo_utf8.h"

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
    if (ec) throw platform_error(vero, trf("formatted, but its permissions could not be restored: {}", ec.message()));
  }
}

bool finisce_con(const std::string& nome, std::string_view coda) {
  return nome.size() > coda.size() && minuscole(std::string_view(nome).substr(nome.size() - coda.size())) == coda;
}

// The other source of the pair, found beside `percorso` by the scenario's
// names: for "X_N-.txt" the route source "X_linea.txt", for "X_linea.txt"
// the one train source "X_*-.txt" of the folder. Nothing when there is none,
// or several, or it cannot be read.
std::optional<std::string> altra_sorgente(const fs::path& percorso, tipo_sorgente tipo) {
  const std::string nome = utf8_of(percorso.filename());
  const fs::path dir = percorso.has_parent_path() ? percorso.parent_path() : fs::path(".");
  std::optional<fs::path> trovata;
  std::error_code ec;
  if (tipo == tipo_sorgente::treno) {
    if (!finisce_con(nome, "-.txt")) return std::nullopt;
    const auto sotto = nome.rfind('_');
    if (sotto == std::string::npos) return std::nullopt;
    trovata = dir / path_from_utf8(nome.substr(0, sotto) + "_linea.txt");
    if (!fs::is_regular_file(*trovata, ec)) return std::nullopt;
  } else {
    if (!finisce_con(nome, "_linea.txt")) return std::nullopt;
    const std::string radice = nome.substr(0, nome.size() - std::string_view("linea.txt").size());
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
      const std::string altro = utf8_of(e.path().filename());
      if (!finisce_con(altro, "-.txt") || altro.rfind('_') + 1 != radice.size() || altro.rfind(radice, 0) != 0) {
        continue;
      }
      if (trovata) return std::nullopt;
      trovata = e.path();
    }
    if (!trovata) return std::nullopt;
  }
  try {
    return leggi_sorgente(*trovata);
  } catch (const errore_uso&) {
    return std::nullopt;
  } catch (const platform_error&) {
    return std::nullopt;
  }
}

int formatta_file(const opzioni_fmt& o, const std::string& nome, std::ostream& out, std::ostream& err) {
  const fs::path percorso = path_from_utf8(nome);
  const std::string byte = leggi_sorgente(percorso);
  const std::optional<tipo_sorgente> tipo = tipo_di(utf8_of(percorso.filename()), byte);
  if (!tipo) {
    err << nome << ": "
        << tr("not formatted: neither its name (\"..._linea.txt\" or \"...-.txt\") nor its keys tell a route source "
              "from a train source")
        << '\n';
    return exit_status::problem;
  }
  const std::optional<std::string> altra = altra_sorgente(percorso, *tipo);
  const esito_formato esito =
      formatta_sorgente(byte, *tipo, altra ? std::optional<std::string_view>(*altra) : std::nullopt);
  if (esito.rifiuto) {
    // The reason may quote the source's bytes: Windows-1252, shown as UTF-8
    // with control bytes escaped, as every finding is.
    err << nome << ": " << trf("not formatted: {}", leggibile_da_1252(*esito.rifiuto)) << '\n';
    return exit_status::problem;
  }
  if (!esito.cambiato) return exit_status::clean;
  if (o.controlla) {
    out << nome << ": " << trf("would change from line {}", prima_riga_diversa(byte, esito.testo).value_or(1)) << '\n';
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
