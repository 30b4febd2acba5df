#!/usr/bin/env bash
# Installs the dependencies and the varezuzad package (building the C++ core and the
# extension module) into the current Python environment.
set -euo pipefail
export PIP_ROOT_USER_ACTION=ignore PIP_DISABLE_PIP_VERSION_CHECK=1
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
python3 -m pip install -q .
