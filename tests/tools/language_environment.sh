#!/usr/bin/env bash
# language_environment.sh SCENARIO_TOOL SCENARIO
#
# The tool's language from the user's settings, with a real Italian locale
# made for the test (the machine has only the C locales): localedef into a
# folder of the test's own, found through LOCPATH.
#   - LANG, LC_MESSAGES or LC_ALL naming it_IT: the findings in Italian, the
#     same text --lang it gives; LC_ALL=C, or --lang en, in English;
#   - only the messages follow the locale: compiled under the Italian locale
#     the files are byte for byte those compiled under C (numbers such as
#     "7.5" read as they always did);
#   - the catalog compiled in gives the same Italian as gettext's: the tool
#     copied alone to a folder with no catalog beside it says the same;
#   - the main program, run under the Italian locale and under C, writes the
#     same six files byte for byte and says the same on its console: the
#     system's own texts are not ours to translate.
set -euo pipefail
tool="$(realpath "${1:?usage: language_environment.sh SCENARIO_TOOL SCENARIO}")"
program="$(realpath "${2:?usage: language_environment.sh SCENARIO_TOOL SCENARIO}")"
work="$(mktemp -d "${TMPDIR:-/tmp}/scenario-language.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "language_environment: $*" >&2; exit 1; }

mkdir "$work/locales"
# localedef ends with status 1 on warnings about the locale's sources; the
# locale is usable all the same, so its presence is what counts.
localedef -i it_IT -f UTF-8 "$work/locales/it_IT.UTF-8" >/dev/null 2>&1 || true
[[ -d "$work/locales/it_IT.UTF-8" ]] || fail "localedef did not make it_IT.UTF-8"
export LOCPATH="$work/locales"
unset LANGUAGE LC_ALL LC_MESSAGES LANG

cd "$work"
"$tool" export -o sorgenti >/dev/null
route=sorgenti/Ardena_VelmoraCle_linea.txt
train=sorgenti/Ardena_VelmoraCle_4713-.txt
# Mistakes that give findings of several kinds: an unknown key, a decimal
# number written with a comma, a position moved onto a cell.
cp "$train" errato-.txt
printf 'stazoine, 100\r\nvelocita, 1675, 7,5\r\n' >>errato-.txt

lint() { "$@" lint "$route" errato-.txt 2>&1 || true; }
english="$(LC_ALL=C lint "$tool")"
italian_lang="$(LANG=it_IT.UTF-8 lint "$tool")"
italian_messages="$(LANG=C.UTF-8 LC_MESSAGES=it_IT.UTF-8 lint "$tool")"
italian_all="$(LANG=C LC_ALL=it_IT.UTF-8 lint "$tool")"
italian_option="$(LC_ALL=C lint "$tool" --lang it)"
english_option="$(LANG=it_IT.UTF-8 lint "$tool" --lang en)"

[[ "$english" == *"unknown key"* ]] || fail "LC_ALL=C: no English finding in:"$'\n'"$english"
[[ "$english_option" == "$english" ]] || fail "--lang en under LANG=it_IT.UTF-8 is not English"
[[ "$italian_lang" != "$english" ]] || fail "LANG=it_IT.UTF-8 gave the English findings"
[[ "$italian_lang" != *"unknown key"* ]] || fail "LANG=it_IT.UTF-8 left a finding in English:"$'\n'"$italian_lang"
for v in italian_messages italian_all italian_option; do
  [[ "${!v}" == "$italian_lang" ]] || fail "$v differs from LANG=it_IT.UTF-8:"$'\n'"${!v}"$'\n---\n'"$italian_lang"
done

mkdir alone
cp "$tool" alone/
for module in "$(dirname "$tool")"/*.so; do [[ -f "$module" ]] && cp "$module" alone/; done
italian_alone="$(LANG=it_IT.UTF-8 lint alone/scenario-tool)"
[[ "$italian_alone" == "$italian_lang" ]] || fail "the catalog compiled in differs from gettext's:"$'\n'"$italian_alone"

LC_ALL=C "$tool" compile "$route" "$train" -o c >/dev/null
LANG=it_IT.UTF-8 LC_ALL=it_IT.UTF-8 "$tool" compile "$route" "$train" -o i >/dev/null
for f in c/*; do cmp "$f" "i/$(basename "$f")" || fail "$(basename "$f") differs when compiled under it_IT.UTF-8"; done
mkdir run-c run-it
cp "$program" run-c/ && cp "$program" run-it/
(cd run-c && unset DISPLAY && LC_ALL=C ./"$(basename "$program")" >console 2>&1) || fail "the program failed under C"
(cd run-it && unset DISPLAY && LC_ALL=it_IT.UTF-8 ./"$(basename "$program")" >console 2>&1) || fail "the program failed under it_IT.UTF-8"
written="$(cd run-c && ls | grep -vx -e console -e "$(basename "$program")")"
[[ "$(wc -l <<<"$written")" -eq 6 ]] || fail "the program wrote, under C:"$'\n'"$written"
for f in $written console; do cmp "run-c/$f" "run-it/$f" || fail "the program's $f differs under it_IT.UTF-8"; done

echo "language_environment: Italian by LANG, LC_MESSAGES, LC_ALL and --lang alike, from gettext and compiled in; English by C and --lang en; the same files under both, from the tool and from the program"
