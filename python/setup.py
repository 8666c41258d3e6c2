"""Builds tarnvex._tarnvex with CMake from the repository this folder lies
in, for the Python that runs the build, and puts the module and the shared
library it calls (libTarnvex.so.1) into the package."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent


def version():
    """The library's version: the package's is the same."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(Tarnvex\s+VERSION\s+([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        if not (ROOT / "tools" / "replay" / "CMakeLists.txt").exists():
            raise RuntimeError(f"{HERE} is built from the Tarnvex repository it lies in")
        cmake = shutil.which("cmake")
        if cmake is None:
            raise RuntimeError("cmake is missing: run scripts/install-python.sh, which installs "
                               "what the build needs")
        package = Path(self.get_ext_fullpath(ext.name)).resolve().parent
        build = Path(self.build_temp).resolve() / "cmake"
        subprocess.check_call([
            cmake, "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
            "-DTARNVEX_BUILD_PYTHON=ON", "-DTARNVEX_BUILD_TESTS=OFF", "-DTARNVEX_INSTALL=OFF",
            f"-DPython3_EXECUTABLE={sys.executable}",
            f"-DTARNVEX_PYTHON_PACKAGE_DIR={package}"])
        # CMake's own variable bounds the jobs on a shared machine.
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.check_call([cmake, "--build", str(build), "--target", "_tarnvex", "-j", jobs])


setup(
    version=version(),
    ext_modules=[Extension("tarnvex._tarnvex", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
