"""Type stubs of tarnvex, for editors and type checkers."""

import datetime
import enum
from os import PathLike
from typing import Any, Callable, Iterable, Literal, Mapping, Sequence, Union

import numpy as np
import numpy.typing as npt
import pandas as pd

__version__: str

SNAPSHOT_SLOTS: tuple[str | None, ...]
FLAG_SLOTS: tuple[str, ...]
PARAM_SLOTS: tuple[str | None, ...]
SETTINGS: tuple[str, ...]
PATHS: tuple[str, ...]
ACTION_NONE: int
ACTION_MODIFY: int
ACTION_CLOSE: int
NO_PRICE: float
EPSILON: float

class Action(enum.IntEnum):
    NONE: int
    MODIFY: int
    CLOSE: int

class InputError(ValueError):
    file: str
    line: int
    column: int
    message: str
    def __init__(self, text: str, file: str = ..., line: int = ..., column: int = ...,
                 message: str | None = ...) -> None: ...

class UsageError(ValueError):
    option: str
    value: str
    def __init__(self, text: str, option: str = ..., value: str = ...) -> None: ...

_Array = Union[npt.ArrayLike, pd.DataFrame]
_Path = Union[str, PathLike[str]]
_Side = Literal["buy", "sell"]
_Orders = Union[pd.DataFrame, _Path, Sequence[tuple[Any, _Side] | tuple[Any, _Side, Any]]]
_Duration = Union[str, pd.Timedelta, datetime.timedelta, np.timedelta64]
_Settings = Union[Mapping[str, float | int | bool], _Path]
_Prices = Union[pd.DataFrame, _Path]
_Paths = Union[str, Sequence[str], None]
_Window = Union[str, pd.Timedelta, datetime.timedelta, np.timedelta64, pd.DateOffset]

def order_price(snapshots: _Array) -> npt.NDArray[np.float64]: ...
def calc_profit(params: _Array, snapshots: _Array) -> npt.NDArray[np.float64]: ...
def is_safe(snapshots: _Array) -> npt.NDArray[np.int32]: ...
def manage_profit(
    flags: _Array, params: _Array, snapshots: _Array
) -> tuple[npt.NDArray[np.int32], npt.NDArray[np.float64], npt.NDArray[np.float64]]: ...
def stealth_mode(
    flags: _Array, params: _Array, snapshots: _Array
) -> tuple[npt.NDArray[np.int32], npt.NDArray[np.float64], npt.NDArray[np.float64]]: ...
def safe_mode(flags: _Array, params: _Array, snapshots: _Array,
              current_time: npt.ArrayLike) -> npt.NDArray[np.int32]: ...

class Result:
    @property
    def paths(self) -> list[str]: ...
    def __getitem__(self, path: str) -> Result: ...
    @property
    def orders(self) -> pd.DataFrame: ...
    @property
    def events(self) -> pd.DataFrame: ...
    @property
    def stats(self) -> pd.Series | pd.DataFrame: ...
    @property
    def times(self) -> pd.Series | pd.DataFrame: ...
    @property
    def durations(self) -> pd.Series | pd.DataFrame: ...
    @property
    def by_exit_reason(self) -> pd.DataFrame: ...
    @property
    def equity(self) -> pd.Series: ...
    @property
    def equity_mtm(self) -> pd.DataFrame: ...
    def breakdown(self, period: Literal["day", "week", "month"] = ...) -> pd.DataFrame: ...
    def to_json(self) -> str: ...
    def text(self, summary_only: bool = ...) -> str: ...
    def report(self, path: _Path) -> None: ...
    def chart(self, path: _Path, orders: int = ...) -> None: ...
    def _repr_html_(self) -> str: ...

class WalkForward:
    @property
    def folds(self) -> pd.DataFrame: ...
    @property
    def stats(self) -> pd.Series: ...
    @property
    def times(self) -> pd.Series: ...
    @property
    def durations(self) -> pd.Series: ...
    @property
    def equity(self) -> pd.Series: ...
    def to_json(self) -> str: ...
    def text(self) -> str: ...
    def report(self, path: _Path) -> None: ...
    def _repr_html_(self) -> str: ...

class Sweep(pd.DataFrame):
    def heatmap(
        self,
        x: str,
        y: str,
        figure: str | Callable[[pd.Series], float] | None = ...,
        *,
        ax: Any = ...,
    ) -> pd.DataFrame: ...

def orders_from_signals(
    entries: pd.Series,
    exits: pd.Series | None = ...,
    *,
    side: _Side | pd.Series = ...,
    at: Literal["next", "same"] = ...,
) -> pd.DataFrame: ...

def replay(
    prices: _Prices,
    settings: _Settings,
    orders: _Orders | None = ...,
    *,
    open: _Side | None = ...,
    max_hold: _Duration | None = ...,
    max_open: int | None = ...,
    path: _Paths = ...,
    spread: float | None = ...,
    min_stop_distance: float | None = ...,
    slippage: float = ...,
    commission: float = ...,
    point_value: float | None = ...,
    currency: str | None = ...,
    columns: str | Sequence[str] | None = ...,
    time_format: str | None = ...,
    time_unit: Literal["s", "ms", "us", "ns"] | None = ...,
    timezone: str | None = ...,
    utc_offset: str | None = ...,
    skip_rows: int | None = ...,
    decimal_comma: bool = ...,
    skip_bad_rows: bool = ...,
    jobs: int = ...,
    name: str | None = ...,
    record_chart: bool = ...,
    progress: bool = ...,
) -> Result: ...

def sweep(
    prices: _Prices,
    settings: _Settings,
    grid: Mapping[str, Iterable[float] | float],
    orders: _Orders | None = ...,
    *,
    rank_by: Literal["total", "profit-factor", "expectancy", "drawdown", "recovery",
                     "win-rate"] = ...,
    min_orders: int = ...,
    neighbours: bool = ...,
    search: Literal["grid", "random"] = ...,
    budget: int | None = ...,
    seed: int = ...,
    open: _Side | None = ...,
    max_hold: _Duration | None = ...,
    max_open: int | None = ...,
    path: _Paths = ...,
    spread: float | None = ...,
    min_stop_distance: float | None = ...,
    slippage: float = ...,
    commission: float = ...,
    point_value: float | None = ...,
    currency: str | None = ...,
    columns: str | Sequence[str] | None = ...,
    time_format: str | None = ...,
    time_unit: Literal["s", "ms", "us", "ns"] | None = ...,
    timezone: str | None = ...,
    utc_offset: str | None = ...,
    skip_rows: int | None = ...,
    decimal_comma: bool = ...,
    skip_bad_rows: bool = ...,
    jobs: int = ...,
    name: str | None = ...,
    report: _Path | None = ...,
    heatmap: str = ...,
    progress: bool = ...,
    maximize: str | Callable[[pd.Series], float] | None = ...,
    constraint: Callable[[dict[str, float]], bool] | None = ...,
    client: Any = ...,
) -> Sweep: ...

def walk_forward(
    prices: _Prices,
    settings: _Settings,
    grid: Mapping[str, Iterable[float] | float],
    orders: _Orders | None = ...,
    *,
    train: _Window,
    test: _Window,
    step: _Window | None = ...,
    anchored: bool = ...,
    rank_by: str = ...,
    min_orders: int = ...,
    search: Literal["grid", "random"] = ...,
    budget: int | None = ...,
    seed: int = ...,
    open: _Side | None = ...,
    max_hold: _Duration | None = ...,
    max_open: int | None = ...,
    path: _Paths = ...,
    spread: float | None = ...,
    min_stop_distance: float | None = ...,
    slippage: float = ...,
    commission: float = ...,
    point_value: float | None = ...,
    currency: str | None = ...,
    columns: str | Sequence[str] | None = ...,
    time_format: str | None = ...,
    time_unit: Literal["s", "ms", "us", "ns"] | None = ...,
    timezone: str | None = ...,
    utc_offset: str | None = ...,
    skip_rows: int | None = ...,
    decimal_comma: bool = ...,
    skip_bad_rows: bool = ...,
    jobs: int = ...,
    name: str | None = ...,
    heatmap: str = ...,
    progress: bool = ...,
    constraint: Callable[[dict[str, float]], bool] | None = ...,
    client: Any = ...,
) -> WalkForward: ...

def inspect(
    path: _Path | pd.DataFrame,
    *,
    columns: str | Sequence[str] | None = ...,
    time_format: str | None = ...,
    time_unit: Literal["s", "ms", "us", "ns"] | None = ...,
    timezone: str | None = ...,
    utc_offset: str | None = ...,
    skip_rows: int | None = ...,
    decimal_comma: bool = ...,
    skip_bad_rows: bool = ...,
    point_size: float | None = ...,
    jobs: int = ...,
    name: str | None = ...,
) -> dict[str, Any]: ...

def read_prices(
    path: _Path,
    *,
    columns: str | Sequence[str] | None = ...,
    time_format: str | None = ...,
    time_unit: Literal["s", "ms", "us", "ns"] | None = ...,
    timezone: str | None = ...,
    utc_offset: str | None = ...,
    skip_rows: int | None = ...,
    decimal_comma: bool = ...,
    skip_bad_rows: bool = ...,
    jobs: int = ...,
) -> pd.DataFrame: ...
