"""The vorlent-convert the scripts that draw the README's pictures use: the
one named on their command line, or the project's own, built natively into
build/native."""
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def converter():
    if len(sys.argv) > 1:
        return sys.argv[1]
    build = os.path.join(ROOT, "build", "native")
    subprocess.run(["cmake", "-S", ROOT, "-B", build], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "vorlent-convert", "-j", "2"], check=True)
    return os.path.join(build, "cli", "vorlent-convert")
