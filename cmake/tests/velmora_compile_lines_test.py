"""The compile lines of a build name no folder of its checkout in a
definition: the compiler cache hashes a definition's value as it stands, so a
clone of the same commit at another path would compile such a file again.
(Include folders, the output and the source file are made relative by the
cache itself, under CCACHE_BASEDIR.)

Usage: velmora_compile_lines_test.py <build folder> <source folder>
"""
import json
import os
import shlex
import sys
import unittest

BUILD = os.path.realpath(sys.argv[1]) if len(sys.argv) > 1 else None
SOURCE = os.path.realpath(sys.argv[2]) if len(sys.argv) > 2 else None


def definitions(command):
    """The -D options of a compile line, as NAME=VALUE or NAME."""
    words = shlex.split(command)
    found = []
    for i, word in enumerate(words):
        if word == "-D" and i + 1 < len(words):
            found.append(words[i + 1])
        elif word.startswith("-D") and len(word) > 2:
            found.append(word[2:])
    return found


def checkout_definitions(entries, folders):
    """(file, definition) for every definition naming one of the folders."""
    hits = []
    for entry in entries:
        for definition in definitions(entry.get("command") or shlex.join(entry.get("arguments", []))):
            if any(folder in definition for folder in folders):
                hits.append((entry["file"], definition))
    return hits


class DefinitionsFinder(unittest.TestCase):
    # (compile line, whether a definition names /c/src or /c/build): what the
    # check below must tell apart.
    CASES = [
        ("clang++ -DQT_CORE_LIB -DVELMORA_X=\\\"app/x\\\" -c a.cpp", False),
        ("clang++ -DVELMORA_SOUND_MODULE_PATH=\\\"/c/build/app/libvelmora_sound.so\\\" -c a.cpp", True),
        ("clang++ -D 'VELMORA_DIR=\"/c/src/tests\"' -c a.cpp", True),
        ("clang++ -I/c/build/include -isystem /c/src/x -c /c/src/a.cpp -o /c/build/a.o", False),
    ]

    def test_cases(self):
        for command, names_checkout in self.CASES:
            with self.subTest(command=command):
                hits = checkout_definitions([{"file": "a.cpp", "command": command}], ["/c/src", "/c/build"])
                self.assertEqual(bool(hits), names_checkout)


@unittest.skipUnless(BUILD and SOURCE, "needs the build and source folders")
class CompileLines(unittest.TestCase):
    def test_no_definition_names_the_checkout(self):
        with open(os.path.join(BUILD, "compile_commands.json")) as f:
            entries = json.load(f)
        self.assertGreater(len(entries), 0)
        self.assertEqual(checkout_definitions(entries, [SOURCE, BUILD]), [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
