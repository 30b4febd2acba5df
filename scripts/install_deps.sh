#!/usr/bin/env bash
# Installs what building and testing varezuzad needs on a fresh Debian machine:
# the compiler's libraries from Debian, the Python build, test and type-check tools and the
# `tokenizers` package (which Dictionary.pre_tokenizer() plugs into) from PyPI, and Dask for
# the tests of varezuzad.dask (an optional dependency of the package itself).
# Safe to re-run: packages already present are not fetched again.
set -euo pipefail
export PIP_ROOT_USER_ACTION=ignore PIP_DISABLE_PIP_VERSION_CHECK=1

DEBIAN_PACKAGES=(
  build-essential cmake pkg-config
  libicu-dev libpcre2-dev nlohmann-json3-dev libgtest-dev
  mecab mecab-ipadic mecab-ipadic-utf8
  clang-16 libclang-rt-16-dev
)
PYTHON_PACKAGES=(scikit-build-core pytest mypy tokenizers "dask[distributed]")

missing=()
for package in "${DEBIAN_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

python3 -m pip install -q "${PYTHON_PACKAGES[@]}"
