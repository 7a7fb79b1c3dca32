#!/usr/bin/env bash
# Why3 + z3: the factors of FloatFields.h (kup.mlw) and, z3 alone, the closed form of the batches'
# truncation that Gappa takes as a hint (remainder.smt2). With --plant each gets an error planted
# (32u turned 31u in the factor, r + 3 turned r + 2) and must then fail.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cp "$here/kup.mlw" "$here/remainder.smt2" "$tmp/"
if [ "${1:-}" = "--plant" ]; then
  sed -i 's/(1.0 +. 32.0 \*. u) >=. 1.0/(1.0 +. 31.0 *. u) >=. 1.0/' "$tmp/kup.mlw"
  sed -i 's/(+ r 3.0)/(+ r 2.0)/' "$tmp/remainder.smt2"
fi
# A configuration of its own: the user's may name other provers, or none.
why3 -C "$tmp/why3.conf" config detect >/dev/null 2>&1
out="$(why3 -C "$tmp/why3.conf" prove -P z3 -t 60 "$tmp/kup.mlw" 2>&1 || true)"
valid=$(grep -c "Prover result is: Valid" <<<"$out" || true)
goals=$(grep -c "^Goal " <<<"$out" || true)
z3out="$(z3 -T:60 "$tmp/remainder.smt2" 2>&1 || true)"
echo "why3: kup.mlw $valid of $goals goals valid; z3: remainder.smt2 $z3out"
[ "$goals" -gt 0 ] && [ "$valid" = "$goals" ] && [ "$z3out" = unsat ]
