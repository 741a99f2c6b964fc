#!/usr/bin/python3
"""moc with a cache of its outputs, for builds of this tree.

moc reads every header a file includes, Qt's own included, so each run costs
a good part of a second, and a fresh clone runs it again for every header
that AUTOMOC hands it, though the compiler cache already holds every object.
This wrapper keeps each output with the files moc read for it (its dependency
file): a later run with the same arguments, the same input and the same
dependencies writes the kept output instead of running moc. Files of the
source and build trees are compared by content, others (the system's and
Qt's headers) by size and time. Paths of the two trees are kept relative,
so a clone at another path finds what another clone stored, as long as its
build tree lies where the other's did against its source tree.

moc needs no header of the compiler's own folders (the standard library,
/usr/include): its output for our classes is the same without them, but
following Qt's includes into them tripled its time (about 1.6 s of processor
time per header of the interface, 0.5 s without). AUTOMOC hands moc those
folders with the target's own; main() drops them.

The wrapper that CMakeLists.txt configures calls main() with the real moc,
the source and build folders and the compiler's own include folders. The cache lives in $VELMORA_MOC_CACHE, else under
$CCACHE_DIR, else under ~/.cache/ccache; VELMORA_MOC_CACHE=off turns it off.
"""
import hashlib
import json
import os
import sys

ROOTS = []  # (absolute prefix, token), longest prefix first


def set_roots(source_dir, build_dir):
    pairs = [(os.path.realpath(build_dir), "@BUILD@"), (os.path.realpath(source_dir), "@SOURCE@")]
    pairs += [(build_dir, "@BUILD@"), (source_dir, "@SOURCE@")]
    seen = set()
    for prefix, token in sorted(pairs, key=lambda p: -len(p[0])):
        if prefix not in seen:
            seen.add(prefix)
            ROOTS.append((prefix.rstrip("/") + "/", token + "/"))


def relative(text):
    for prefix, token in ROOTS:
        text = text.replace(prefix, token)
    return text


def absolute(text):
    for prefix, token in reversed(ROOTS):
        text = text.replace(token, prefix)
    return text


def cache_dir():
    explicit = os.environ.get("VELMORA_MOC_CACHE")
    if explicit:
        return None if explicit == "off" else explicit
    base = os.environ.get("CCACHE_DIR") or os.path.join(os.path.expanduser("~"), ".cache", "ccache")
    return os.path.join(base, "velmora-moc")


def signature(path, memo={}):
    if path in memo:
        return memo[path]
    try:
        if relative(path) != path:
            with open(path, "rb") as f:
                sig = hashlib.sha256(f.read()).hexdigest()
        else:
            st = os.stat(path)
            sig = "%d:%d" % (st.st_size, st.st_mtime_ns)
    except OSError:
        sig = "missing"
    memo[path] = sig
    return sig


def dependencies(dep_text):
    # "target: dep \\\n  dep \\\n ..." with blanks escaped as "\ ".
    body = dep_text.split(":", 1)[1] if ":" in dep_text else ""
    body = body.replace("\\\n", " ").replace("\\ ", "\0")
    return [word.replace("\0", " ") for word in body.split() if word]


def run_moc(moc, args):
    pid = os.fork()
    if pid == 0:
        try:
            os.execv(moc, [moc] + args)
        finally:
            os._exit(127)
    return os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])


def without_folders(args, folders):
    """args without the include options (-I<folder>, -I <folder>) naming folders."""
    skipped = {os.path.normpath(folder) for folder in folders if folder}
    kept, i = [], 0
    while i < len(args):
        arg = args[i]
        if arg == "-I" and i + 1 < len(args) and os.path.normpath(args[i + 1]) in skipped:
            i += 2
            continue
        if arg.startswith("-I") and len(arg) > 2 and os.path.normpath(arg[2:]) in skipped:
            i += 1
            continue
        kept.append(arg)
        i += 1
    return kept


def main(moc, source_dir, build_dir, compiler_includes=()):
    args = without_folders(sys.argv[1:], compiler_includes)
    set_roots(source_dir, build_dir)
    store = cache_dir()
    try:
        output = args[args.index("-o") + 1]
    except (ValueError, IndexError):
        output = None
    if not store or not output or "--output-dep-file" not in args or args[-1].startswith("-"):
        return run_moc(moc, args)
    source = args[-1]
    dep_file = output + ".d"
    for arg in args:
        if arg.startswith("--dep-file-path="):
            dep_file = arg.split("=", 1)[1]
    try:
        moc_stat = os.stat(moc)
        with open(source, "rb") as f:
            source_hash = hashlib.sha256(f.read()).hexdigest()
    except OSError:
        return run_moc(moc, args)
    # moc includes the header by its path from the output's folder, so where
    # the build tree lies against the source tree (inside it, beside it)
    # changes the output: it is part of the key.
    layout = os.path.relpath(source_dir, build_dir)
    key = hashlib.sha256(json.dumps([moc, moc_stat.st_size, moc_stat.st_mtime_ns,
                                     [relative(a) for a in args], relative(os.path.abspath(output)),
                                     source_hash, layout]).encode()).hexdigest()
    entry = os.path.join(store, key[:2], key + ".json")
    try:
        with open(entry) as f:
            candidates = json.load(f)
    except (OSError, ValueError):
        candidates = []
    for candidate in candidates:
        if all(signature(absolute(path)) == sig for path, sig in candidate["deps"]):
            try:
                os.utime(entry)  # used: kept by the clean-up below
            except OSError:
                pass
            os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
            with open(output, "w") as f:
                f.write(absolute(candidate["output"]))
            with open(dep_file, "w") as f:
                f.write(absolute(candidate["dep"]))
            return 0
    status = run_moc(moc, args)
    if status != 0:
        return status
    try:
        with open(output) as f:
            text = f.read()
        with open(dep_file) as f:
            dep_text = f.read()
        deps = [(relative(path), signature(path)) for path in dependencies(dep_text)]
        candidates = [{"deps": deps, "output": relative(text), "dep": relative(dep_text)}] + candidates[:3]
        os.makedirs(os.path.dirname(entry), exist_ok=True)
        temporary = "%s.%d.tmp" % (entry, os.getpid())
        with open(temporary, "w") as f:
            json.dump(candidates, f)
        os.replace(temporary, entry)
        if os.urandom(1)[0] < 2:
            forget_unused(store)
    except (OSError, UnicodeDecodeError):
        pass  # the output stands; it is only not kept
    return 0


def forget_unused(store, days=30):
    # Now and then (one store in about a hundred), entries nobody used for a
    # month go, so the cache does not grow with every header ever changed.
    import time
    limit = time.time() - days * 86400
    for folder, _subfolders, files in os.walk(store):
        for name in files:
            path = os.path.join(folder, name)
            try:
                if os.stat(path).st_mtime < limit:
                    os.unlink(path)
            except OSError:
                pass
