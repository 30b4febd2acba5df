"""Tokenizing many texts on all cores.

    import varezuzad

    with varezuzad.TokenizerPool(varezuzad.Dictionary()) as pool:
        for morphemes in pool.map(texts):   # any iterable of str, also an endless one
            ...

The analysis runs without the GIL, so tokenizers on several threads work in parallel. A pool
keeps one tokenizer per thread over one shared Dictionary and hands the threads chunks of
texts; it yields the results in the order of the input and reads ahead only a bounded number
of chunks, so memory stays bounded however long the input is. ``imap`` is the general form
that everything here is built on (the command line's ``-j`` uses it too): any function of a
tokenizer and an item, run on the pool's threads, results in input order.
"""

from __future__ import annotations

import collections
import concurrent.futures
import os
import threading
from typing import Callable, Deque, Iterable, Iterator, List, Optional, Set, TypeVar, Union

from .errors import TextError
from .varezuzad import Dictionary, MorphemeList, SplitMode, Tokenizer

T = TypeVar("T")
R = TypeVar("R")

# A chunk of texts closes at this many texts or characters, whichever comes first: large
# enough that handing it to a thread costs little next to its analysis (a millisecond or two),
# small enough that the buffers of its morpheme lists stay in the processor's cache while they
# are filled and read. Chunks of 512 texts cost a sixth more CPU time on short lines.
CHUNK_TEXTS = 64
CHUNK_CHARACTERS = 4096


def available_cores() -> int:
    """The number of cores this process may run on."""
    if hasattr(os, "sched_getaffinity"):
        return max(len(os.sched_getaffinity(0)), 1)
    return os.cpu_count() or 1


class TokenizerPool:
    """Tokenizers on ``threads`` threads (default: every available core) over one dictionary.

    ``mode``, ``fields`` and ``projection`` are those of ``Dictionary.tokenizer``. Each thread
    makes its own tokenizer when it first needs one. With one thread, the work runs on the
    calling thread. Use the pool as a context manager, or call ``close()``, to stop its threads.
    """

    def __init__(self, dictionary: Optional[Dictionary] = None, mode: Union[SplitMode, str] = "C", *,
                 fields: Optional[Set[str]] = None, projection: Optional[str] = None,
                 threads: Optional[int] = None):
        if threads is not None and threads < 1:
            raise ValueError(f"threads must be at least 1, was {threads}")
        self.dictionary = dictionary if dictionary is not None else Dictionary()
        self.threads = threads if threads is not None else available_cores()
        self._settings = dict(mode=mode, fields=fields, projection=projection)
        # Made here, so that bad settings fail at once and not on a pool thread.
        self._local = threading.local()
        self._local.tokenizer = self.dictionary.tokenizer(**self._settings)  # type: ignore[arg-type]
        self._executor: Optional[concurrent.futures.ThreadPoolExecutor] = None
        self._closed = False

    # -- the general form ---------------------------------------------------------------------

    def imap(self, func: Callable[[Tokenizer, T], R], items: Iterable[T], *,
             window: Optional[int] = None) -> Iterator[R]:
        """Yields ``func(tokenizer, item)`` for every item, in the order of the items, where
        ``tokenizer`` is the running thread's own. At most ``window`` items (default: two per
        thread) are in flight; results that are ready are yielded before the next item is
        read, so that a slow input gets its output early. An exception from ``func`` is raised
        at its item's place and ends the iteration."""
        if self._closed:
            raise RuntimeError("the TokenizerPool is closed")
        if self.threads == 1:
            tokenizer = self._tokenizer()
            for item in items:
                yield func(tokenizer, item)
            return
        limit = window if window is not None else 2 * self.threads
        executor = self._start()
        pending: Deque[concurrent.futures.Future[R]] = collections.deque()
        try:
            for item in items:
                pending.append(executor.submit(self._call, func, item))
                while pending and (len(pending) >= limit or pending[0].done()):
                    yield pending.popleft().result()
            while pending:
                yield pending.popleft().result()
        finally:
            for future in pending:
                future.cancel()

    # -- texts to morpheme lists --------------------------------------------------------------

    def map(self, texts: Iterable[str], *, return_exceptions: bool = False) -> Iterator[MorphemeList]:
        """One MorphemeList per text, in the order of the texts.

        A text that fails (too long for one analysis, or not a str) does not cost the others
        their results: the iterator raises a ``varezuzad.errors.TextError`` carrying the text's
        ``index`` at its place, and the next ``next()`` goes on with the following text. With
        ``return_exceptions=True`` the TextError is yielded in place of the list instead.
        """
        batches = self.imap(_tokenize_chunk, _chunks(texts))
        return _Results(batches, return_exceptions)

    # -- life ---------------------------------------------------------------------------------

    def close(self) -> None:
        """Stops the threads (waiting for the work in progress); the pool cannot be used after."""
        self._closed = True
        if self._executor is not None:
            self._executor.shutdown(wait=True, cancel_futures=True)
            self._executor = None

    def __enter__(self) -> TokenizerPool:
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def _start(self) -> concurrent.futures.ThreadPoolExecutor:
        if self._executor is None:
            self._executor = concurrent.futures.ThreadPoolExecutor(self.threads, thread_name_prefix="varezuzad")
        return self._executor

    def _tokenizer(self) -> Tokenizer:
        tokenizer: Optional[Tokenizer] = getattr(self._local, "tokenizer", None)
        if tokenizer is None:
            tokenizer = self._local.tokenizer = self.dictionary.tokenizer(**self._settings)  # type: ignore[arg-type]
        return tokenizer

    def _call(self, func: Callable[[Tokenizer, T], R], item: T) -> R:
        return func(self._tokenizer(), item)


def _chunks(texts: Iterable[str]) -> Iterator[List[str]]:
    chunk: List[str] = []
    characters = 0
    for text in texts:
        chunk.append(text)
        characters += len(text) if isinstance(text, str) else 0
        if len(chunk) >= CHUNK_TEXTS or characters >= CHUNK_CHARACTERS:
            yield chunk
            chunk, characters = [], 0
    if chunk:
        yield chunk


def _tokenize_chunk(tokenizer: Tokenizer, chunk: List[str]) -> List[Union[MorphemeList, BaseException]]:
    return tokenizer._tokenize_batch(chunk)


class _Results(Iterator[MorphemeList]):
    """The results of ``map`` one text at a time; survives raising the error of a text."""

    def __init__(self, batches: Iterator[List[Union[MorphemeList, BaseException]]], return_exceptions: bool):
        self._batches = batches
        self._return_exceptions = return_exceptions
        self._batch: List[Union[MorphemeList, BaseException]] = []
        self._next = 0   # in the batch
        self._index = 0  # in the whole input

    def __iter__(self) -> _Results:
        return self

    def __next__(self) -> MorphemeList:
        while self._next >= len(self._batch):
            self._batch = next(self._batches)
            self._next = 0
        result = self._batch[self._next]
        self._batch[self._next] = None  # type: ignore[call-overload]  # the caller holds it now
        self._next += 1
        self._index += 1
        if isinstance(result, BaseException):
            error = TextError(self._index - 1, result)
            if self._return_exceptions:
                return error  # type: ignore[return-value]
            raise error
        return result
