#!/usr/bin/python3 -SE
"""velmora_browser_exports.py NM MODULE OUTPUT

Writes the linker's dynamic list of what the programs export for the browser
module: every symbol of ours the module leaves undefined, to be found in the
program that loads it. Ours are the C++ symbols whose outermost name is one
of our lower-case namespaces; Qt's classes and functions, the standard
library's and C names come from the shared libraries the module needs itself.

Exporting only these (a few dozen) instead of every symbol of the program
(tens of thousands) keeps the program's symbol tables out of memory and out
of every symbol search at its start.
"""
import os
import re
import subprocess
import sys

# _ZN10desktop_ui..., _ZNK7logging..., _ZTIN10desktop_ui... (typeinfo),
# _ZTV/_ZTS (vtable, typeinfo name), _Z9function (a free function).
MANGLED = re.compile(r"^_Z(?:T[IVS])?N?K?(\d+)")


def outermost_name(symbol):
    match = MANGLED.match(symbol)
    if not match:
        return None
    length = int(match.group(1))
    start = match.end()
    return symbol[start:start + length]


def is_ours(symbol):
    name = outermost_name(symbol)
    # Qt's free functions are lower case too, but start with q (qBadAlloc,
    # qt_qFindChildren_helper); none of our namespaces does.
    return bool(name) and name[0].islower() and name[0] != "q" and name != "std"


def undefined_symbols(nm, module):
    output = subprocess.run([nm, "-D", "--undefined-only", "--format=posix", module],
                            check=True, capture_output=True, text=True).stdout
    symbols = set()
    for line in output.splitlines():
        fields = line.split()
        if len(fields) >= 2 and fields[1] == "U":
            symbols.add(fields[0].split("@", 1)[0])
    return symbols


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    nm, module, output = argv[1:]
    ours = sorted(symbol for symbol in undefined_symbols(nm, module) if is_ours(symbol))
    text = "{\n" + "".join("  %s;\n" % symbol for symbol in ours) + "};\n"
    partial = output + ".part"
    with open(partial, "w") as out:
        out.write(text)
    os.replace(partial, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
