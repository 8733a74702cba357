#!/bin/sh
# Builds every export file of the busy year (orders CSV, summary workbook, revenue book, all
# report groups as workbooks and PDFs) with two builds of export_bench on the same generated
# year, and compares the files byte for byte. Prints one line per file; exits 1 when any
# file differs.
#
# usage: scripts/compare_exports.sh OLD_EXPORT_BENCH NEW_EXPORT_BENCH
set -eu
old=$1
new=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Generates the year once (no case runs), then gives each build a copy of its own: an export
# writes its audit row into the file.
KORVANE_BENCH_YEAR="$work/year.sqlite" KORVANE_BENCH_ONLY=nothing "$old" >/dev/null 2>&1
for side in old new; do
    mkdir "$work/$side"
    sqlite3 "$work/year.sqlite" ".backup '$work/$side.sqlite'"
    eval bench=\$$side
    KORVANE_BENCH_YEAR="$work/$side.sqlite" KORVANE_BENCH_SAVE="$work/$side" "$bench" \
        >"$work/$side.log" 2>&1
done

status=0
count=0
for file in "$work"/old/*; do
    name=$(basename "$file")
    count=$((count + 1))
    if cmp -s "$file" "$work/new/$name"; then
        echo "same      $name ($(wc -c <"$file") bytes)"
    else
        echo "DIFFERENT $name"
        status=1
    fi
done
if [ "$count" -eq 0 ] || [ "$(ls "$work/new" | wc -l)" -ne "$count" ]; then
    echo "the two builds did not write the same set of files"
    status=1
fi
exit $status
