"""A Python host: loads the library by name with ctypes and calls the exports."""
import ctypes
import math
import sys

lib = ctypes.CDLL("libTarnvex.so")
Doubles9 = ctypes.c_double * 9
Doubles11 = ctypes.c_double * 11
Flags4 = ctypes.c_int32 * 4
P = ctypes.POINTER

lib.OrderPrice.argtypes = [P(ctypes.c_double)]
lib.OrderPrice.restype = ctypes.c_double
lib.CalcProfit.argtypes = [P(ctypes.c_double), P(ctypes.c_double)]
lib.CalcProfit.restype = ctypes.c_double
lib.IsSafe.argtypes = [P(ctypes.c_double)]
lib.IsSafe.restype = ctypes.c_int32
for name in ("ManageProfit", "StealthMode"):
    getattr(lib, name).argtypes = [P(ctypes.c_int32), P(ctypes.c_double), P(ctypes.c_double),
                                   P(ctypes.c_int32), P(ctypes.c_double), P(ctypes.c_double)]
    getattr(lib, name).restype = None
lib.SafeMode.argtypes = [P(ctypes.c_int32), P(ctypes.c_double), P(ctypes.c_double),
                         ctypes.c_int32]
lib.SafeMode.restype = ctypes.c_int32

failures = []
checks = 0


def check(what, got, expected):
    global checks
    checks += 1
    if got != expected and not (isinstance(got, float) and math.isclose(got, expected,
                                                                         abs_tol=1e-9)):
        failures.append(f"{what}: got {got!r}, expected {expected!r}")


params = Doubles11(20, 1, 40, 100, 30, 4, 8, 20, 0, 0.01, 10)
order = Doubles9(0, 0, 100.53, 100.55, 100.0, 1000000, 0, 0, 53)
flags = Flags4(0, 1, 1, 1)
check("OrderPrice", lib.OrderPrice(order), 100.53)
check("CalcProfit", lib.CalcProfit(params, order), 53.0)
check("IsSafe", lib.IsSafe(order), 0)

action, stop, target = ctypes.c_int32(0), ctypes.c_double(0), ctypes.c_double(0)
lib.ManageProfit(flags, params, order, ctypes.byref(action), ctypes.byref(stop),
                 ctypes.byref(target))
check("ManageProfit action", action.value, -1)
check("ManageProfit stop", stop.value, 100.40)
check("ManageProfit target", target.value, 101.00)

order[8] = -45.0
lib.StealthMode(flags, params, order, ctypes.byref(action), ctypes.byref(stop),
                ctypes.byref(target))
check("StealthMode action", action.value, -2)
check("StealthMode stop", stop.value, -1974.0204)
check("SafeMode", lib.SafeMode(flags, params, order, 1000000 + 9 * 3600), -19740204)

for failure in failures:
    print(failure)
print(f"python host: {checks - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
