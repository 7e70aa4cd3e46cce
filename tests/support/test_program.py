"""The start of the Python test programs that ctest runs: their options
(each a path or a value the CMakeLists gives), then unittest with whatever
else is on the command line."""

import argparse
import sys
import unittest


def run(module, required, flags=()):
    """Parses the `required` options (and the on/off `flags`) into
    module.ARGS, where the tests read them, and runs the module's tests."""
    parser = argparse.ArgumentParser(description=module.__doc__.splitlines()[0])
    for name in required:
        parser.add_argument(name, required=True)
    for name in flags:
        parser.add_argument(name, action="store_true")
    module.ARGS, rest = parser.parse_known_args()
    unittest.main(module=module, argv=[sys.argv[0]] + rest, verbosity=2)
