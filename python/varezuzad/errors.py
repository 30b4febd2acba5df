"""Exceptions raised by varezuzad."""


class VelkariError(Exception):
    """A failure reported by the analyzer: bad input, a corrupt dictionary, a bad setting."""


class InternalError(BaseException):
    """A broken internal invariant.

    Derived from BaseException so that ``except Exception`` does not hide it: it means a bug
    in varezuzad (or a dictionary it cannot have written), not a problem with the input.
    """
