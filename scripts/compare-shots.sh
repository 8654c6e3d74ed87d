#!/usr/bin/env bash
# Compares two folders of pictures pixel by pixel, for a change that must
# not move a pixel (a refactor of the device pages).
#
#   scripts/compare-shots.sh BEFORE AFTER
#
# Take the pictures with the test tst_pageshots, once before the change and
# once after:
#   OCELLUS_PAGE_SHOTS=/tmp/before ctest --test-dir build -R tst_pageshots
# Prints each picture whose pixels differ with the count, and a missing
# one; exits 1 if any does. Two runs differ on their own in the network
# page's ports (the emulator picks free ones) and the general page's clock.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BEFORE AFTER" >&2; exit 2; }
before=$1 after=$2
status=0 count=0
while IFS= read -r picture; do
    name=${picture#"$before"/}
    count=$((count + 1))
    if [ ! -f "$after/$name" ]; then
        echo "missing: $name"; status=1; continue
    fi
    differing=$(compare -metric AE "$picture" "$after/$name" null: 2>&1 || true)
    if [ "$differing" != 0 ]; then
        echo "differs: $name ($differing pixels)"; status=1
    fi
done < <(find "$before" -name '*.png' | sort)
echo "$count pictures compared"
exit $status
