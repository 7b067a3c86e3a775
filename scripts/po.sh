#!/usr/bin/env bash
# The translators' catalog, po/it.po, and the English sentences marked in the
# code (tr, tr_n, trf, trf_n, mark_tr).
#   bash scripts/po.sh update   extract the sentences into build/po/scenario.pot
#                               and merge it into po/it.po (new sentences come
#                               in untranslated, gone ones become obsolete)
#   bash scripts/po.sh check    fails unless po/it.po compiles with
#                               msgfmt --check, translates every sentence of
#                               the code, and holds no untranslated, fuzzy or
#                               obsolete entry
set -euo pipefail
cd "$(dirname "$0")/.."
what="${1:-check}"
work="$(mktemp -d "${TMPDIR:-/tmp}/scenario-po.XXXXXX")"
trap 'rm -rf "$work"' EXIT

extract() {
  git ls-files 'src/*.cpp' 'src/*.h' 'tools/*.cpp' 'tools/*.h' 2>/dev/null > "$work/files" ||
    find src tools -name '*.cpp' -o -name '*.h' | sort > "$work/files"
  xgettext --language=C++ --from-code=UTF-8 --sort-by-file --no-wrap \
    --keyword=tr --keyword=tr_n:1,2 --keyword=trf --keyword=trf_n:1,2 --keyword=mark_tr \
    --force-po --package-name=scenario --msgid-bugs-address=scenario@localhost --files-from="$work/files" -o "$1"
}

case "$what" in
  update)
    mkdir -p build/po
    extract build/po/scenario.pot
    msgmerge --quiet --update --backup=none --no-fuzzy-matching --no-wrap po/it.po build/po/scenario.pot
    msgattrib --no-obsolete --no-wrap -o po/it.po po/it.po
    echo "po/it.po: $(msgfmt --statistics -o /dev/null po/it.po 2>&1)"
    ;;
  check)
    msgfmt --check -o /dev/null po/it.po
    extract "$work/scenario.pot"
    problems=0
    report() {
      if [[ -s "$2" ]]; then
        echo "po check: $1:"
        grep '^msgid\|^#~ msgid' "$2" | grep -v '^msgid ""$' | head -50
        problems=1
      fi
    }
    msgattrib --untranslated po/it.po | msgattrib --no-obsolete > "$work/untranslated"
    grep -q '^msgid "[^"]' "$work/untranslated" || : > "$work/untranslated"
    report "untranslated in po/it.po" "$work/untranslated"
    msgattrib --only-fuzzy po/it.po > "$work/fuzzy"
    report "fuzzy in po/it.po" "$work/fuzzy"
    msgmerge --quiet --force-po --no-fuzzy-matching -o "$work/merged.po" po/it.po "$work/scenario.pot"
    msgattrib --untranslated --no-obsolete "$work/merged.po" > "$work/missing"
    grep -q '^msgid "[^"]' "$work/missing" || : > "$work/missing"
    report "sentences of the code missing from po/it.po (bash scripts/po.sh update)" "$work/missing"
    msgattrib --only-obsolete "$work/merged.po" > "$work/obsolete"
    grep -q '^#~ msgid' "$work/obsolete" || : > "$work/obsolete"
    report "entries of po/it.po no code uses any more (bash scripts/po.sh update)" "$work/obsolete"
    ((problems == 0)) || exit 1
    echo "po check: po/it.po translates all $(($(grep -c "^msgid \"" "$work/scenario.pot") - 1)) sentences of the code"
    ;;
  *) echo "usage: po.sh [update|check]" >&2; exit 2 ;;
esac
