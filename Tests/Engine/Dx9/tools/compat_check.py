#!/usr/bin/env python3
"""Runs the compatibility evaluator and compares its output with the fixture."""
import subprocess
import sys

out = subprocess.run([sys.executable, sys.argv[1]], check=True, capture_output=True, text=True).stdout
with open(sys.argv[2]) as f:
    want = f.read()
if out != want:
    sys.exit('compat_cases.txt differs from the evaluator output: regenerate it with compat_eval.py')
print('fixture matches the evaluator (%d lines)' % out.count('\n'))
