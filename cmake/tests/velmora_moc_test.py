"""The moc output cache: a second clone takes the kept output without running
moc, and a changed dependency or input runs moc again."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

# Stands for moc: writes, as moc does, an include of the input by its path
# from the output's folder, then the input's text; counts its runs; and writes
# a dependency file naming the input and the header it includes.
FAKE_MOC = r'''#!/usr/bin/python3
import os, sys
args = sys.argv[1:]
out = args[args.index("-o") + 1]
source = args[-1]
with open(os.environ["FAKE_MOC_RUNS"], "a") as f:
    f.write("run\n")
with open(os.environ["FAKE_MOC_RUNS"] + ".args", "w") as f:
    f.write("\n".join(args))
dep = os.path.join(os.path.dirname(source), "dep.h")
with open(out, "w") as f:
    f.write('#include "%s"\n' % os.path.relpath(source, os.path.dirname(out)))
    f.write("moc of " + source + ": " + open(source).read() + open(dep).read())
with open(out + ".d", "w") as f:
    f.write(out + ": " + source + " \\\n  " + dep + "\n")
'''


class MocCache(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.TemporaryDirectory()
        self.addCleanup(self.top.cleanup)
        self.moc = os.path.join(self.top.name, "moc")
        with open(self.moc, "w") as f:
            f.write(FAKE_MOC)
        os.chmod(self.moc, 0o755)
        self.runs = os.path.join(self.top.name, "runs")
        open(self.runs, "w").close()
        self.cache = os.path.join(self.top.name, "cache")

    def clone(self, name):
        source = os.path.join(self.top.name, name)
        os.makedirs(os.path.join(source, "src"))
        self.write(source, "src/widget.h", "class Widget;\n")
        self.write(source, "src/dep.h", "enum Kind {};\n")
        return source

    def write(self, source, path, text):
        with open(os.path.join(source, path), "w") as f:
            f.write(text)

    def run_wrapper(self, source, build=None, includes=None, compiler_includes=()):
        build = os.path.normpath(os.path.join(source, build or "build"))
        out = os.path.join(build, "autogen", "moc_widget.cpp")
        os.makedirs(os.path.dirname(out), exist_ok=True)
        code = ("import sys; sys.path.insert(0, %r); import velmora_moc; "
                "sys.exit(velmora_moc.main(%r, %r, %r, %r))"
                % (os.path.dirname(HERE), self.moc, source, build, list(compiler_includes)))
        env = dict(os.environ, VELMORA_MOC_CACHE=self.cache, FAKE_MOC_RUNS=self.runs)
        if includes is None:
            includes = ["-I" + source + "/src"]
        subprocess.run([sys.executable, "-c", code] + includes + ["-o", out, "--output-dep-file",
                        os.path.join(source, "src", "widget.h")], env=env, cwd=build, check=True)
        self.out = out
        with open(out) as f, open(out + ".d") as d:
            return f.read(), d.read()

    def moc_arguments(self):
        with open(self.runs + ".args") as f:
            return f.read().split("\n")

    def moc_runs(self):
        with open(self.runs) as f:
            return len(f.read().split())

    def test_a_second_clone_takes_the_kept_output_with_its_own_paths(self):
        first = self.clone("one")
        second = self.clone("two")
        output, _ = self.run_wrapper(first)
        self.assertEqual(self.moc_runs(), 1)
        kept, deps = self.run_wrapper(second)
        self.assertEqual(self.moc_runs(), 1)
        self.assertEqual(kept, output.replace(first + "/", second + "/"))
        self.assertIn(second + "/src/dep.h", deps)
        self.assertNotIn(first + "/", kept + deps)

    def included_header(self, output):
        # The file the output's first line includes, found from its folder.
        include = output.splitlines()[0].split('"')[1]
        return os.path.realpath(os.path.join(os.path.dirname(self.out), include))

    def test_a_kept_output_is_taken_only_where_the_build_tree_lies_alike(self):
        # (first clone and its build tree, second clone and its build tree,
        # does the second take the first's output): the include's path
        # depends on where the build tree lies against the source tree.
        cases = [
            ("one", "build", "two", "build", True),
            ("one/main", "../build", "two/main", "../build", True),
            ("one", "../one-build", "two", "../two-build", False),
            ("one", "build", "two", "../two-build", False),
            ("one/main", "../build", "two/main", "build", False),
            ("one", "build", "two", "out/build", False),
        ]
        for first, first_build, second, second_build, taken in cases:
            with self.subTest(first=first + ":" + first_build, second=second + ":" + second_build):
                self.setUp()
                first = self.clone(first)
                second = self.clone(second)
                output, _ = self.run_wrapper(first, first_build)
                self.assertEqual(self.included_header(output),
                                 os.path.join(os.path.realpath(first), "src", "widget.h"))
                output, _ = self.run_wrapper(second, second_build)
                self.assertEqual(self.moc_runs(), 1 if taken else 2)
                self.assertEqual(self.included_header(output),
                                 os.path.join(os.path.realpath(second), "src", "widget.h"))

    def test_a_changed_dependency_or_input_runs_moc_again(self):
        source = self.clone("one")
        self.run_wrapper(source)
        self.write(source, "src/dep.h", "enum Kind { Q_ENUM_CHANGED };\n")
        output, _ = self.run_wrapper(source)
        self.assertEqual(self.moc_runs(), 2)
        self.assertIn("Q_ENUM_CHANGED", output)
        self.write(source, "src/widget.h", "class Widget2;\n")
        output, _ = self.run_wrapper(source)
        self.assertEqual(self.moc_runs(), 3)
        self.assertIn("Widget2", output)
        # Back to a state already seen: taken from the cache.
        self.write(source, "src/dep.h", "enum Kind {};\n")
        self.write(source, "src/widget.h", "class Widget;\n")
        self.run_wrapper(source)
        self.assertEqual(self.moc_runs(), 3)

    def test_the_compilers_own_include_folders_never_reach_moc(self):
        # (include options as AUTOMOC writes them, those moc must get): the
        # compiler's folders go in every spelling, the project's stay.
        compiler = ["/usr/include", "/usr/include/c++/12"]
        cases = [
            (["-I{src}", "-I/usr/include", "-I/usr/include/c++/12"], ["-I{src}"]),
            (["-I/usr/include/", "-I{src}", "-I", "/usr/include/c++/12"], ["-I{src}"]),
            (["-I/usr/include/qt6", "-I{src}", "-I/usr/include"], ["-I/usr/include/qt6", "-I{src}"]),
            (["-I{src}"], ["-I{src}"]),
        ]
        for given, expected in cases:
            with self.subTest(given=given):
                self.setUp()
                source = self.clone("one")
                src = source + "/src"
                self.run_wrapper(source, includes=[a.format(src=src) for a in given],
                                 compiler_includes=compiler)
                seen = [a for a in self.moc_arguments() if a.startswith("-I") or a in compiler]
                self.assertEqual(seen, [a.format(src=src) for a in expected])

    def test_off_always_runs_moc(self):
        source = self.clone("one")
        self.cache = "off"
        self.run_wrapper(source)
        self.run_wrapper(source)
        self.assertEqual(self.moc_runs(), 2)
        self.assertFalse(os.path.exists(os.path.join(self.top.name, "cache")))

if __name__ == "__main__":
    unittest.main()
