#!/usr/bin/env python3
"""The layer check on small made-up trees: it must see a circle, name it, and pass a clean tree."""
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check  # noqa: E402


def tree(files):
    root = tempfile.mkdtemp()
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)
    return root


def run(files):
    out = io.StringIO()
    return check.check(tree(files), out), out.getvalue()


class CheckTest(unittest.TestCase):
    def test_layers_going_down_pass(self):
        passed, said = run({"engine/Engine.cpp": '#include "design/Design.h"\n',
                            "design/Design.cpp": '#include "core/Error.h"\n#include <vector>\n',
                            "core/Error.cpp": '#include "core/Error.h"\n'})
        self.assertTrue(passed, said)

    def test_a_circle_through_three_folders_is_named(self):
        passed, said = run({"core/Error.cpp": '#include "audio/Sound.h"\n',
                            "audio/Sound.cpp": '  #  include "input/Keyboard.h"\n',
                            "input/Keyboard.cpp": '#include "core/Error.h"\n'})
        self.assertFalse(passed)
        self.assertIn("include circle: audio -> input -> core -> audio", said)
        self.assertIn("core/Error.cpp includes audio/", said)

    def test_the_renderer_and_what_it_draws_may_not_include_each_other(self):
        passed, said = run({"graphics/Device.cpp": '#include "scene/Light.h"\n',
                            "scene/Light.cpp": '#include "graphics/Device.h"\n'})
        self.assertFalse(passed)
        self.assertIn("graphics -> scene -> graphics", said)

    def test_a_long_file_fails_and_names_its_length(self):
        self.assertTrue(run({"hud/HUD.cpp": "\n" * check.MAX_LINES})[0])
        passed, said = run({"hud/HUD.cpp": "\n" * (check.MAX_LINES + 1)})
        self.assertFalse(passed)
        self.assertIn("hud/HUD.cpp: 901 lines", said)

    def test_folders_outside_the_product_are_not_read(self):
        self.assertTrue(run({"tests/a.cpp": '#include "engine/Engine.h"\n',
                             "engine/Engine.cpp": '#include "tests/a.h"\n'})[0])


if __name__ == "__main__":
    unittest.main()
