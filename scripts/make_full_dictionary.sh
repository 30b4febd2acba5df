#!/usr/bin/env bash
# Opt-in: builds and installs the "full" dictionary package velkaridict_full from Debian's
# UniDic, so that Dictionary(dict="full") and `varezuzad -d full` work. Not part of set-up:
# the Debian package unidic-mecab is about 1 GB to download and 5 GB installed, and the build
# takes minutes and several GB of memory.
#
#   bash scripts/make_full_dictionary.sh [--force]
#
# Installs unidic-mecab when it is missing. Debian makes a newly installed UniDic the default
# MeCab dictionary; the setting it had before (normally IPAdic) is put back, so `mecab` without
# -d behaves as before. Needs the installed varezuzad package (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -f /usr/share/mecab/dic/unidic/matrix.def ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  previous=$(update-alternatives --query mecab-dictionary 2>/dev/null | sed -n 's/^Value: //p')
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends unidic-mecab
  if [ -n "$previous" ]; then
    $SUDO update-alternatives --set mecab-dictionary "$previous"
  fi
fi
python3 dictionaries/velkaridict_full/make_dictionary.py --install "$@"
