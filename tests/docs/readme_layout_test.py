"""The README's two layout tables name the tree as it stands: every folder
of the top level that holds code or tests, and every area of ui/src/, has
its row, and every folder a row names exists."""
import os
import re
import sys
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
# Folders of the top level that are not components: the build's own.
NOT_LISTED = {"cmake", "scripts", ".ci", ".git"}


def table_after(text, header_cell):
    """The first cells of the table whose header row starts with header_cell."""
    lines = text.splitlines()
    for i, line in enumerate(lines):
        if line.startswith("| " + header_cell + " |"):
            rows = []
            for row in lines[i + 2:]:
                if not row.startswith("|"):
                    break
                rows.append(row.split("|")[1])
            return rows
    raise AssertionError("no table headed " + header_cell)


def folders(cells):
    names = set()
    for cell in cells:
        names.update(re.findall(r"`([^`/]+)/`", cell))
    return names


class ReadmeLayout(unittest.TestCase):
    def setUp(self):
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            self.text = f.read()

    def test_top_level_folders(self):
        listed = folders(table_after(self.text, "folder"))
        present = {
            d for d in os.listdir(ROOT)
            if os.path.isdir(os.path.join(ROOT, d)) and not d.startswith(".")
            and not d.startswith("build") and d not in NOT_LISTED
        }
        self.assertEqual(sorted(present - listed), [], "folders without a row")
        self.assertEqual(sorted(listed - present), [], "rows without a folder")

    def test_ui_areas(self):
        listed = folders(table_after(self.text, "`ui/src/` area"))
        src = os.path.join(ROOT, "ui", "src")
        present = {d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d))}
        self.assertEqual(sorted(present - listed), [], "areas without a row")
        self.assertEqual(sorted(listed - present), [], "rows without an area")


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    unittest.main()
