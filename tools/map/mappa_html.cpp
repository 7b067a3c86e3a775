// The map as one self-contained HTML page: the route's data as JSON and a
// small script that draws the plan view and the long section of any
// stretch, with zoom, pan, tooltips and a station search. Nothing is loaded
// from anywhere else, so the file opens the same from a disk or a mail.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "canvas/canvas_svg.h"
#include "map/mappa_interno.h"
#include "text/testo_utf8.h"
#include "viewer_js.h"

namespace scen::tool {
namespace {

using namespace mappa;

// The page keeps at most about this many objects of a kind, and runs of a
// profile; closer ones are shown as one, as on a printed map.
constexpr double dettaglio_massimo = 20000;
// Plan-view points kept for the whole route.
constexpr double punti_piano = 20000;

// A JSON string that is also safe inside a <script> element.
std::string js(std::string_view s) {
  // The string is dumped compact and with non-ASCII left as it is; bytes that are not valid UTF-8
  // become U+FFFD instead of making the dump throw.
  std::string j = nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    if (j[i] == '<') {
      out += "\\u003c";
    } else {
      out += j[i];
    }
  }
  return out;
}

// JSON has no NaN or infinity, so a non-finite value is written as 0. Others keep one decimal:
// 1234.56 becomes 12345.6, rounds to 12346, and prints as 1234.6.
std::string num(double v) {
  if (!std::isfinite(v)) return "0";
  return fmt::format("{}", std::round(v * 10) / 10);
}

// One version as a JSON object: the sampled plan points, the reason for no plan, the stations, the
// line-side objects by kind, the profiles, the kilometrage zones and, when there is one, the
// cab-signal repetition.
void scrivi_versione(buffered_sink& b, const scenario_decodificato& d, const linea_mappa& l) {
  b.write("{\"plan\":[");
  if (d.planimetria) {
    const piano& p = *d.planimetria;
    // Plan points past the route's length are not written, nor any past the plan's last metre.
    const auto ultimo = static_cast<std::int32_t>(std::min<double>(l.lunghezza, p.ultimo_metro()));
    // Keeps about punti_piano points at most: a last metre of 100000 gives a step of 5, and a
    // route under 20000 m gives a step of 1.
    const auto passo = std::max<std::int32_t>(1, static_cast<std::int32_t>(ultimo / punti_piano));
    bool primo = true;
    // The step is clamped to ultimo so the last metre is always written; after it, m + 1 ends the
    // loop. With ultimo 12 and passo 5 the metres are 0, 5, 10, 12.
    for (std::int32_t m = 0; m <= ultimo; m = m == ultimo ? m + 1 : std::min(ultimo, m + passo)) {
      if (p.tag(m, 0) == tag_piano::vuoto || p.tag(m, 1) == tag_piano::vuoto) continue;
      const double x = p.numero(m, 0), y = p.numero(m, 1);
      // Such points are left out rather than written, since num would turn a non-finite one into
      // 0.
      if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e9 || std::fabs(y) > 1e9) continue;
      // Each point is [metre, x, y], with a comma before every one but the first written.
      b.write(fmt::format("{}[{},{},{}]", primo ? "" : ",", m, num(x), num(y)));
      primo = false;
    }
  }
  b.write("],\"noplan\":" + js(d.senza_piano) + ",\"stations\":[");
  bool primo = true;
  for (const auto& s : l.stazioni) {
    // An orario of 0 gives an empty "t" rather than a formatted time.
    const std::int32_t orario = d.voci[s.voce].orario;
    b.write(fmt::format("{}{{\"n\":{},\"p\":{},\"s\":{},\"e\":{},\"t\":{},\"tip\":{}}}", primo ? "" : ",", js(s.nome),
                        num(s.posizione), num(s.inizio), num(s.fine), js(orario ? orario_breve(orario) : ""),
                        js(descrizione_stazione(d, l, s))));
    primo = false;
  }
  b.write("],\"objects\":{");
  // All six kinds are written in this order, each as a key of "objects", even when its list is
  // empty.
  const std::pair<tipo_oggetto, const char*> tipi[] = {
      {tipo_oggetto::segnale, "signal"},         {tipo_oggetto::cartello, "board"},
      {tipo_oggetto::avviso, "warning"},         {tipo_oggetto::codice, "code"},
      {tipo_oggetto::indicazione, "indication"}, {tipo_oggetto::rallentamento, "slowdown"}};
  for (std::size_t k = 0; k < std::size(tipi); ++k) {
    b.write(fmt::format("{}\"{}\":[", k ? "," : "", tipi[k].second));
    bool primo_oggetto = true;
    for (const oggetto& o : l.di(tipi[k].first)) {
      std::string extra;
      // Only an object with conta 1 carries its cell's valore1 as a fifth element; one with a
      // larger conta has no single cell to take it from.
      if (tipi[k].first == tipo_oggetto::rallentamento && o.conta == 1) {
        extra = fmt::format(",{}", d.celle[o.cella].valore1);
      }
      b.write(fmt::format("{}[{},{},{},{}{}]", primo_oggetto ? "" : ",", num(o.da), num(o.a), o.conta,
                          js(descrizione(d, l, tipi[k].first, o)), extra));
      primo_oggetto = false;
    }
    b.write("]");
  }
  b.write("},\"profiles\":{");
  const std::pair<const std::vector<tratto>*, const char*> profili[] = {
      {&l.pendenza, "gradient"}, {&l.velocita, "speed"}, {&l.efficace, "effective"}, {&l.aderenza, "adhesion"}};
  for (std::size_t k = 0; k < std::size(profili); ++k) {
    b.write(fmt::format("{}\"{}\":[", k ? "," : "", profili[k].second));
    bool primo_tratto = true;
    for (const tratto& r : *profili[k].first) {
      // An unfilled value (non_riempito) is written as JSON null.
      const auto v = [](int x) { return x == non_riempito ? std::string("null") : std::to_string(x); };
      // When lo is unfilled, hi is written as null too, whatever it holds.
      b.write(fmt::format("{}[{},{},{},{}]", primo_tratto ? "" : ",", num(r.da), num(r.a), v(r.lo),
                          v(r.lo == non_riempito ? r.lo : r.hi)));
      primo_tratto = false;
    }
    b.write("]");
  }
  b.write("},\"km\":[");
  // Each zone is [start, progressiva], both in metres through num.
  for (std::size_t i = 0; i < l.zone_km.size(); ++i) {
    b.write(fmt::format("{}[{},{}]", i ? "," : "", num(l.zone_km[i].inizio), num(l.zone_km[i].progressiva)));
  }
  b.write("]");
  // "rep" is present only when the repetition covers a stretch of positive length.
  if (l.ripetizione_a > l.ripetizione_da) {
    b.write(fmt::format(
        ",\"rep\":[{},{},{}]", num(l.ripetizione_da), num(l.ripetizione_a),
        js(trf("cab-signal repetition from {} to {}", luogo(l, l.ripetizione_da), luogo(l, l.ripetizione_a)))));
  }
  b.write("}");
}

constexpr const char* stile = R"css(
body{margin:0;font:14px "DejaVu Sans",Verdana,Arial,sans-serif;color:#222;background:#f4f4f2}
header{display:flex;flex-wrap:wrap;gap:12px;align-items:center;padding:8px 14px;background:#fff;border-bottom:1px solid #ccc}
header h1{font-size:18px;margin:0 12px 0 0}
#range{color:#555}
#status{flex:1 1 300px;color:#333;white-space:pre-line;font-size:12px}
main{display:grid;grid-template-columns:1fr 1fr;gap:8px;padding:8px;height:calc(100vh - 120px);min-height:420px}
main svg{width:100%;height:100%;background:#fff;border:1px solid #ccc;cursor:grab;user-select:none}
.halo{paint-order:stroke;stroke:#fff;stroke-width:4px;stroke-linejoin:round}
#tip{position:fixed;display:none;max-width:340px;background:#fffbe6;border:1px solid #999;padding:6px 8px;
 font-size:12px;white-space:pre-line;pointer-events:none;box-shadow:0 2px 6px rgba(0,0,0,.2)}
#changes{margin:0;padding:6px 14px 6px 32px;background:#fff;max-height:9em;overflow:auto;font-size:12px}
#changes li{cursor:pointer}#changes li:hover{background:#ffe14d}
#errors{color:#c00}
#bytes{padding:0 14px;font-size:12px}#bytes h2{font-size:13px;margin:4px 0}#bytes ul{margin:0;max-height:7em;overflow:auto}
@media (max-width:900px){main{grid-template-columns:1fr;height:auto}main svg{height:60vh}}
)css";

// The viewer's own words, in the reader's language, as a JSON object; each
// "{}" the script fills in order.
std::string parole_del_visore() {
  // The pairs are gathered in order and then joined, each key and text passed through js so a
  // translation cannot break the object.
  std::vector<std::pair<const char*, std::string>> p;
  const auto parola = [&](const char* chiave, std::string testo) { p.emplace_back(chiave, std::move(testo)); };
  parola("noPlan", tr("no plan view: {}"));
  parola("planHint", tr("{} to {} \xC2\xB7 wheel or +/- to zoom, drag or arrows to pan, 0 for the whole route"));
  parola("lineSide", tr("line side"));
  parola("gradientTitle", tr("gradient \xE2\x80\xB0"));
  parola("speedTitle", tr("speed km/h"));
  parola("adhesionTitle", tr("adhesion %"));
  parola("gradientTip", tr("gradient {} \xE2\x80\xB0 from {} m to {} m"));
  parola("gradientRangeTip", tr("gradient {} to {} \xE2\x80\xB0 from {} m to {} m"));
  parola("trainLimit", tr("the train's speed limit"));
  parola("limitToRespect", tr("the speed limit to respect: the train's limit with the slowdowns applied"));
  parola("adhesion", tr("adhesion"));
  parola("distance", tr("distance"));
  parola("lineKm", tr("line km"));
  parola("noStation", tr("no station named \"{}\""));
  // The separator between the kilometre and its metres: "+" in Italian, "." in every other
  // language.
  parola("kmSeparator", current_language() == language::italian ? "+" : ".");
  std::string testo = "{";
  // A size above 1 means a pair already follows the "{", so a comma goes first.
  for (const auto& [chiave, parole] : p) testo += (testo.size() > 1 ? "," : "") + js(chiave) + ":" + js(parole);
  return testo + "}";
}

}  // namespace

void scrivi_pagina_html(const std::string& titolo, const std::vector<const scenario_decodificato*>& versioni,
                        const std::vector<tratto_marcato>& tratti, const opzioni_mappa& o, byte_sink& out) {
  buffered_sink b(out);
  // The page's language follows the current one; window.onerror appends each script error to the
  // #errors span, so a failure shows on the page itself.
  b.write("<!DOCTYPE html>\n<html lang=\"" + std::string(code_of(current_language())) +
          "\"><head><meta charset=\"utf-8\">\n<title>" + xml_escape(titolo) +
          "</title>\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<style>" + stile +
          "</style>\n<script>window.onerror=function(m){var e=document.getElementById('errors');"
          "if(e)e.textContent+=m+'\\n';};</script>\n</head><body>\n<header><h1>" +
          xml_escape(titolo) + "</h1><span id=\"range\"></span><label>" + xml_escape(tr("station")) +
          " <input id=\"search\" type=\"search\" placeholder=\"" + xml_escape(tr("name")) +
          "\" size=\"18\"></label><button id=\"go\">" + xml_escape(tr("find")) +
          "</button><span id=\"status\"></span><span id=\"errors\"></span></header>\n");
  for (const std::string& a : o.problemi) {
    b.write("<div style=\"color:#c00;padding:2px 14px;font-weight:bold\">" + xml_escape(trf("warning: {}", a)) +
            "</div>\n");
  }
  // The list of changes appears only when more than one version is shown, as in a comparison.
  if (versioni.size() > 1) {
    b.write("<ol id=\"changes\" title=\"" +
            xml_escape(trf_n("{} changes; click one to go there", "{} changes; click one to go there", tratti.size(),
                             tratti.size())) +
            "\"></ol>\n");
  }
  if (!o.titolo_sezione.empty()) {
    b.write("<section id=\"bytes\"><h2>" + xml_escape(o.titolo_sezione) + "</h2><ul>\n");
    for (const std::string& riga : o.sezione) b.write("<li>" + xml_escape(riga) + "</li>\n");
    b.write("</ul></section>\n");
  }
  // A script of type application/json is not run by the browser; it holds the route data as text,
  // filled by the writes that follow.
  b.write("<main><svg id=\"plan\" xmlns=\"http://www.w3.org/2000/svg\" aria-label=\"" + xml_escape(tr("plan view")) +
          "\"></svg><svg id=\"section\" xmlns=\"http://www.w3.org/2000/svg\" aria-label=\"" +
          xml_escape(tr("long section")) +
          "\"></svg></main>\n"
          "<div id=\"tip\"></div>\n<script type=\"application/json\" id=\"data\">");

  // The whole route at the page's finest detail; the stretch asked for is
  // only where the viewer starts.
  std::vector<linea_mappa> linee;
  double lunghezza = 0;
  // Each version is collected whole, at a detail of dettaglio_massimo or the number of its cells,
  // whichever is smaller; the length is that of the longest version.
  for (const scenario_decodificato* d : versioni) {
    const double celle = static_cast<double>(d->celle.size());
    linee.push_back(raccogli(*d, std::nullopt, std::nullopt, std::min(dettaglio_massimo, celle)));
    lunghezza = std::max(lunghezza, linee.back().lunghezza);
  }
  // The start is held within the route and the end between the start and the length: with a length
  // of 3000, a start of 500 and no end give 500 to 3000, and an end of 100 gives 500 to 500.
  const double da = std::clamp(o.da.value_or(0.0), 0.0, lunghezza);
  const double a = std::clamp(o.a.value_or(lunghezza), da, lunghezza);
  b.write(fmt::format("{{\"length\":{},\"from\":{},\"to\":{},\"versions\":[", num(lunghezza), num(da), num(a)));
  for (std::size_t i = 0; i < versioni.size(); ++i) {
    if (i) b.write(",");
    scrivi_versione(b, *versioni[i], linee[i]);
  }
  // Each change and mark is written in its given order; positions go through num and texts through
  // js.
  b.write("],\"changes\":[");
  for (std::size_t i = 0; i < tratti.size(); ++i) {
    b.write(fmt::format("{}{{\"from\":{},\"to\":{},\"text\":{}}}", i ? "," : "", num(tratti[i].da), num(tratti[i].a),
                        js(tratti[i].testo)));
  }
  b.write("],\"marks\":[");
  for (std::size_t i = 0; i < o.segni.size(); ++i) {
    b.write(fmt::format("{}{{\"p\":{},\"text\":{}}}", i ? "," : "", num(o.segni[i].posizione), js(o.segni[i].testo)));
  }
  // The viewer's words close the data object, and the viewer's script follows after it.
  b.write("],\"words\":" + parole_del_visore() + "}</script>\n<script>");
  b.write(viewer_js);
  b.write("</script>\n");
  if (o.ricarica) {
    // A script element is the one neighbour a page from a disk may load; the
    // time in its address keeps the browser from keeping an old copy.
    b.write("<script>(function(){var s=" + js(o.ricarica->stamp) + ",f=encodeURIComponent(" + js(o.ricarica->script) +
            ");setInterval(function(){var e=document.createElement('script');"
            "e.src=f+'?t='+Date.now();e.onload=function(){e.remove();"
            "if(typeof window.scenarioStamp==='string'&&window.scenarioStamp!==s)location.reload();};"
            "e.onerror=function(){e.remove();};document.head.appendChild(e);},1000);})();</script>\n");
  }
  b.write("</body></html>\n");
  // The buffer is flushed so its last bytes reach out before returning.
  b.flush();
}

// The stamp goes through js, so the file is one valid statement whatever the stamp holds.
std::string testo_script_ricarica(const std::string& stamp) { return "window.scenarioStamp=" + js(stamp) + ";\n"; }

// A single version: the title joins the line and train names, read from 1252, and no changes are
// listed.
void scrivi_html(const scenario_decodificato& d, const opzioni_mappa& o, byte_sink& out) {
  scrivi_pagina_html(
      leggibile_da_1252(d.id.nome_linea) + " \xC2\xB7 " + trf("train {}", leggibile_da_1252(d.id.nome_treno)), {&d}, {},
      o, out);
}

}  // namespace scen::tool
