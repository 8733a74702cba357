#!/bin/sh
# Builds every export file of the busy year (orders CSV, summary workbook, revenue book, all
# report groups as workbooks and PDFs) with two builds of export_bench on the same generated
# year, and compares the files byte for byte, leaving out only the time stamps their writers
# put in (see content below). Prints one line per file; exits 1 when any file differs.
# KORVANE_COMPARE_KEEP=1 keeps the files.
#
# usage: scripts/compare_exports.sh OLD_EXPORT_BENCH NEW_EXPORT_BENCH
set -eu
old=$1
new=$2
work=$(mktemp -d)
[ -n "${KORVANE_COMPARE_KEEP:-}" ] && echo "files kept in $work" || trap 'rm -rf "$work"' EXIT

# Generates the year once (no case runs), then gives each build a copy of its own: an export
# writes its audit row into the file.
KORVANE_BENCH_YEAR="$work/year.sqlite" KORVANE_BENCH_ONLY=nothing "$old" >/dev/null 2>&1
for side in old new; do
    mkdir "$work/$side"
    sqlite3 "$work/year.sqlite" ".backup '$work/$side.sqlite'"
    eval bench=\$$side
    # A fixed hash seed, so that the PDF writer's fonts come out in the same order each run.
    QT_HASH_SEED=0 KORVANE_BENCH_YEAR="$work/$side.sqlite" KORVANE_BENCH_SAVE="$work/$side" "$bench" \
        >"$work/$side.log" 2>&1
done

# What a file holds, without what its writer stamps on it at the moment it writes: a
# workbook's entries one after another (the ZIP headers carry the time of writing, and so
# does docProps/core.xml), a PDF without its creation date and document id.
content() {
    case "$1" in
    *.xlsx)
        for entry in $(unzip -Z1 "$1" | sort); do
            [ "$entry" = docProps/core.xml ] && continue
            echo "== $entry"
            # unzip reads "[" in a name as a wildcard
            unzip -p "$1" "$(printf '%s' "$entry" | sed 's/\[/[[]/g')"
        done
        ;;
    *.pdf)
        LC_ALL=C sed -e 's/CreationDate *([^)]*)//' -e 's#/ID *\[[^]]*\]##' "$1"
        ;;
    *)
        cat "$1"
        ;;
    esac
}

status=0
count=0
for file in "$work"/old/*; do
    name=$(basename "$file")
    count=$((count + 1))
    content "$file" >"$work/old.content"
    content "$work/new/$name" >"$work/new.content" 2>/dev/null || true
    if cmp -s "$work/old.content" "$work/new.content"; then
        echo "same      $name ($(wc -c <"$work/old.content") bytes compared)"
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
