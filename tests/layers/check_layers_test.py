#!/usr/bin/env python3
"""The include check itself: a core that keeps its layers passes; a planted include upwards or
sideways fails, naming the file, the line and the rule."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(sys.argv.pop(1)).resolve()
FOLDERS = ["text", "capture", "window", "link", "protocol", "ui", "dialogs", "app"]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for folder in FOLDERS:
            (pathlib.Path(root) / folder).mkdir()
        for name, text in files.items():
            (pathlib.Path(root) / name).write_text(text)
        done = subprocess.run([sys.executable, str(SCRIPT), root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckLayers(unittest.TestCase):
    def test_includes_downwards_and_within_a_folder_pass(self):
        code, out = run({
            "app/shell.cpp": '#include "dialogs/test_window.h"\n#include "app/shell.h"\n',
            "protocol/decoder.cpp": '#include "link/device_link.h"\n#include <cstdio>\n'
                                    '#include "zr8_version.h"\n',
            "window/services.h": '#include "window/shell_state.h"\n',
            "link/serial_port.cpp": '#include "text/win32_error_text.h"\n',
        })
        self.assertEqual((code, out), (0, ""))

    def test_each_broken_rule_is_named_with_file_and_line(self):
        cases = [
            ("protocol/stream_decoder.cpp", '#include "ui/test_window_ids.h"\n', 1, "above"),
            ("window/shell_state.h", '// a comment\n  #  include "app/shell.h"\n', 2, "above"),
            ("link/device_link.cpp", '#include "window/window_services.h"\n', 1, "beside"),
            ("text/user_text.cpp", '#include "link/printable_ascii.h"\n', 1, "above"),
            ("ui/slot_table.cpp", '#include "tests/support/fake.h"\n', 1, "outside"),
        ]
        for name, text, line, rule in cases:
            with self.subTest(name=name):
                code, out = run({name: text})
                self.assertEqual(code, 1)
                self.assertTrue(out.startswith(f"{name}:{line}: "), out)
                self.assertIn(rule, out)
                self.assertEqual(len(out.splitlines()), 1, out)


if __name__ == "__main__":
    unittest.main()
