"""``python -m varezuzad``: the command-line tokenizer (see varezuzad.cli)."""

import sys

from .cli import main

sys.exit(main())
