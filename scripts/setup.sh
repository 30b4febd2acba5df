#!/usr/bin/env bash
# Installs the dependencies and the varezuzad package (building the C++ core and the
# extension module) into the current Python environment, then builds and installs the
# "core" dictionary package velkaridict_core from Debian's IPAdic. The dictionary is rebuilt
# and reinstalled only when its inputs changed (see dictionaries/velkaridict_core/make_dictionary.py).
set -euo pipefail
export PIP_ROOT_USER_ACTION=ignore PIP_DISABLE_PIP_VERSION_CHECK=1
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
python3 -m pip install -q .
python3 dictionaries/velkaridict_core/make_dictionary.py --install
