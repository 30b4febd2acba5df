#!/usr/bin/env bash
# Converts the IPAdic source (Debian package mecab-ipadic) into build/ipadic/ and builds the
# system dictionary build/ipadic/system.dic from it with varezuzad.build_system_dic. It also
# writes build/ipadic/config.json, the settings that go with that dictionary (its char.def and
# unk.def; no plugin that needs another dictionary's parts of speech or connection ids):
#
#   varezuzad.Dictionary(config_path="build/ipadic/config.json")
#
#   scripts/build_ipadic.sh [SRC_DIR [OUT_DIR]]
#
# Needs the installed varezuzad package (scripts/setup.sh). Does nothing when system.dic is
# newer than every source file, the converter and the installed extension module.
set -euo pipefail
cd "$(dirname "$0")/.."

src=${1:-/usr/share/mecab/dic/ipadic}
out=${2:-build/ipadic}
dic="$out/system.dic"

if [ ! -f "$src/matrix.def" ]; then
  echo "build_ipadic: no MeCab dictionary source in $src (install the mecab-ipadic package)" >&2
  exit 1
fi

module=$(python3 -c 'import varezuzad.varezuzad as m; print(m.__file__)')
if [ -f "$dic" ] && [ -f "$out/config.json" ] && [ -z "$(find "$src" "$module" python/varezuzad/mecab_import.py \
                            scripts/build_ipadic.sh -newer "$dic" -print -quit)" ]; then
  echo "build_ipadic: $dic is up to date"
  exit 0
fi

mkdir -p "$out"
python3 -m varezuzad import-mecab --encoding euc-jp "$src" "$out"
# system.dic appears only when complete, so an interrupted build leaves none behind.
python3 -m varezuzad build-system --matrix "$out/matrix.def" -o "$dic" \
  --description "IPAdic (mecab-ipadic source) converted by varezuzad import-mecab" "$out/lexicon.csv"
cat > "$out/config.json" <<'JSON'
{
  "systemDict": "system.dic",
  "characterDefinitionFile": "char.def",
  "oovProviderPlugin": [
    { "class": "com.ornvale.nlp.velkari.MeCabOovPlugin", "charDef": "char.def", "unkDef": "unk.def" }
  ],
  "pathRewritePlugin": [
    { "class": "com.ornvale.nlp.velkari.JoinNumericPlugin", "enableNormalize": true }
  ]
}
JSON
echo "build_ipadic: built $dic"
