"""The errors of tarnvex: both are ValueErrors, so that code that catches
bad values catches them too."""


class InputError(ValueError):
    """Input the engine cannot use: a price, orders or settings file, or
    prices in memory. ``file``, ``line`` and ``column`` say where (1-based;
    a line of 0 means the input as a whole; for prices in memory the line
    is the row and the column its place among the columns, the time first),
    ``message`` says what, without the place. The options its advice names
    are keyword arguments (``skip_bad_rows=True``, ``time_format='%Y'``),
    never the command line's ``--skip-bad-rows``."""

    def __init__(self, text, file="", line=0, column=0, message=None):
        super().__init__(text)
        self.file = file
        self.line = line
        self.column = column
        self.message = text if message is None else message

    # Whole across processes (a cluster's worker raises it, the caller sees it).
    def __reduce__(self):
        return type(self), (str(self), self.file, self.line, self.column, self.message)


class UsageError(ValueError):
    """Arguments that do not fit: a value out of range, options that do not
    go together or do not fit the prices. ``option`` names the keyword
    argument at fault ("spread", "min_orders"; "settings" for a setting;
    "" for the arguments as a whole) and ``value`` the value as the engine
    read it (text)."""

    def __init__(self, text, option="", value=""):
        super().__init__(text)
        self.option = option
        self.value = value

    def __reduce__(self):
        return type(self), (str(self), self.option, self.value)
