"""Progress shown on a terminal's standard error while the command line works."""

from __future__ import annotations

import sys
import threading
import time
from typing import Optional, TextIO


class Progress:
    """A one-line progress bar over a known number of bytes, drawn only on a terminal."""

    def __init__(self, total: int, label: str, stream: TextIO = sys.stderr, enabled: Optional[bool] = None):
        self.total = max(total, 1)
        self.label = label
        self.stream = stream
        self.done = 0
        self.enabled = stream.isatty() if enabled is None else enabled
        self._last = 0.0
        self._started = time.monotonic()

    def advance(self, amount: int) -> None:
        self.done += amount
        now = time.monotonic()
        if self.enabled and now - self._last >= 0.2:
            self._last = now
            self._draw()

    def _draw(self) -> None:
        share = min(self.done / self.total, 1.0)
        width = 30
        filled = int(share * width)
        rate = self.done / max(time.monotonic() - self._started, 1e-9) / 1e6
        self.stream.write(f"\r{self.label} [{'#' * filled}{'.' * (width - filled)}] "
                          f"{share * 100:5.1f}% {rate:6.2f} MB/s")
        self.stream.flush()

    def close(self) -> None:
        if self.enabled:
            self._draw()
            self.stream.write("\n")
            self.stream.flush()


class Spinner:
    """Shows the elapsed time of a long step on a terminal's standard error until closed
    (or until the `with` block it guards ends)."""

    def __init__(self, label: str, stream: TextIO = sys.stderr):
        self.label = label
        self.stream = stream
        self._stop = threading.Event()
        self._thread: Optional[threading.Thread] = None
        if stream.isatty():
            self._thread = threading.Thread(target=self._run, daemon=True)
            self._thread.start()

    def _run(self) -> None:
        started = time.monotonic()
        frames = "|/-\\"
        i = 0
        while not self._stop.wait(0.25):
            self.stream.write(f"\r{self.label} {frames[i % 4]} {time.monotonic() - started:5.0f}s")
            self.stream.flush()
            i += 1

    def __enter__(self) -> Spinner:
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def close(self) -> None:
        if self._thread is not None:
            self._stop.set()
            self._thread.join()
            self.stream.write("\r" + " " * (len(self.label) + 10) + "\r")
            self.stream.flush()
