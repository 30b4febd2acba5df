"""Exceptions raised by varezuzad."""


class VelkariError(Exception):
    """A failure reported by the analyzer: bad input, a corrupt dictionary, a bad setting."""


class InternalError(BaseException):
    """A broken internal invariant.

    Derived from BaseException so that ``except Exception`` does not hide it: it means a bug
    in varezuzad (or a dictionary it cannot have written), not a problem with the input.
    """


class TextError(VelkariError):
    """The failure of one text among many (``TokenizerPool.map``).

    ``index`` is the position of the text in the input, counted from 0; ``error`` is the
    exception the text raised (also the ``__cause__``): a VelkariError from the analysis, or a
    TypeError or UnicodeEncodeError for an item that is not a valid str.
    """

    def __init__(self, index: int, error: BaseException):
        super().__init__(f"text {index}: {error}")
        self.index = index
        self.error = error
        self.__cause__ = error
