"""The launcher of every compile under clang, before ccache.

clang writes the checkout's paths into a precompiled header, and the order
of some of its tables follows them, so the same header built in two clones
differs byte for byte; and CMake hands clang the header's paths behind
-Xclang, which ccache leaves as they are. Either would put the checkout into
the cache key of every file compiled on the header, and a fresh clone would
miss the cache for all of them. So this launcher
  - makes the build folder's paths behind -Xclang relative to the build
    folder, where the compile runs;
  - compiles a precompiled header without the cache, then writes its
    checksum beside it ("<header>.pch.sum"), which ccache hashes in its
    place (CCACHE_PCH_EXTSUM). The checksum covers what the header is built from:
    the compiler, the command line, and the name and content of every file
    the compile read (its dependency file), with the checkout's folder
    replaced by a fixed word. Any change to one of them changes the sum.

Usage: velmora_pch_sum.py <source dir> <build dir> <compile command...>
"""

import hashlib
import os
import shutil
import subprocess
import sys


def option_value(args, option):
    for i, arg in enumerate(args[:-1]):
        if arg == option:
            return args[i + 1]
    return None


def dependencies(path):
    """The files of a make-style dependency file, after its target."""
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read().replace("\\\n", " ")
    _, _, rest = text.partition(": ")
    files, current, i = [], "", 0
    while i < len(rest):
        c = rest[i]
        if c == "\\" and i + 1 < len(rest) and rest[i + 1] in " #":
            current += rest[i + 1]
            i += 2
            continue
        if c.isspace():
            if current:
                files.append(current)
            current = ""
        else:
            current += c
        i += 1
    if current:
        files.append(current)
    return files


def checksum(source_dir, args, depfile):
    def neutral(text):
        return text.replace(source_dir, "@SOURCE@")

    digest = hashlib.sha256()
    compiler = next((a for a in args if os.path.basename(a).startswith(("clang", "c++", "g++"))), args[0])
    real = os.path.realpath(shutil.which(compiler) or compiler)
    status = os.stat(real)
    digest.update(f"compiler {real} {status.st_size} {status.st_mtime_ns}\n".encode())
    for arg in args:
        digest.update(b"arg " + neutral(arg).encode("utf-8", "surrogateescape") + b"\n")
    for name in dependencies(depfile):
        digest.update(b"file " + neutral(os.path.abspath(name)).encode("utf-8", "surrogateescape") + b"\n")
        with open(name, "rb") as f:
            digest.update(hashlib.sha256(f.read()).digest())
    return digest.hexdigest()


def main(argv):
    source_dir = os.path.realpath(argv[1])
    build_dir = os.path.join(os.path.realpath(argv[2]), "")
    args = argv[3:]
    for i in range(1, len(args)):
        if args[i - 1] == "-Xclang" and args[i].startswith(build_dir):
            args[i] = os.path.relpath(args[i])
    output = option_value(args, "-o")
    depfile = option_value(args, "-MF")
    summed = output is not None and output.endswith(".pch") and depfile is not None
    if summed:
        try:
            os.remove(output + ".sum")
        except FileNotFoundError:
            pass
    # The header itself is always compiled here, never taken from the cache:
    # clang checks on every use that the files it names still exist, and a
    # cached header names those of the clone that built it first.
    result = subprocess.call(args, env=dict(os.environ, CCACHE_DISABLE="1") if summed else None)
    if result != 0 or not summed:
        return result
    try:
        value = checksum(source_dir, args, depfile)
    except OSError as error:
        # Without a sum ccache hashes the header itself: slower, never wrong.
        print(f"velmora_pch_sum: no checksum for {output}: {error}", file=sys.stderr)
        return 0
    with open(output + ".sum.tmp", "w") as f:
        f.write(value + "\n")
    os.replace(output + ".sum.tmp", output + ".sum")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
