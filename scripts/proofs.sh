#!/usr/bin/env bash
# The machine checks of the sum's error bounds (proofs/README.md): every Gappa goal proved, the
# Why3/z3 lemmas and the exhaustive small-format checks held, the test's table of box tops current,
# then each section's planted error caught. Parallel over the processors; a few minutes on two.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
python3 proofs/tables.py --check
python3 proofs/run.py --jobs "$jobs"
python3 proofs/run.py --plant --jobs "$jobs"
