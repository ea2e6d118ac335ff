#!/usr/bin/env bash
# Document import beside the usual command-line converters on the same inputs: a 300-page
# PDF against pdftotext, a 2 MB HTML page against pandoc and w3m, a 10-page RTF against
# unrtf, and a 1 MB Markdown file against pandoc. Both sides are whole processes
# (oravel-extract prints the prepared text), run interleaved; the medians in milliseconds and
# the ratio tool/Oravel. The in-process figure (best of five inside one warm process) follows.
# Usage: bench/import_vs_tools.sh <build folder with bench/bench_import and bench/oravel-extract>
set -euo pipefail
build=${1:-build/bench}
program="$build/bench/bench_import"
extract="$build/bench/oravel-extract"
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=support/side_by_side.sh
. "$here/bench/support/side_by_side.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" --write-inputs="$work"
python3 "$here/tests/data/import/make_pdfs.py" --pages 300 "$work/report.pdf"

has() { command -v "$1" > /dev/null; }

echo "whole processes, median of $RUNS interleaved runs:"
compare_header
has pdftotext && compare "pdf 300 pages" "pdftotext" -- "$extract" "$work/report.pdf" -- pdftotext "$work/report.pdf" -
has pandoc && compare "html 2 MB" "pandoc -f html -t plain" -- "$extract" "$work/page.html" -- pandoc -f html -t plain "$work/page.html"
has w3m && compare "html 2 MB" "w3m -dump" -- "$extract" "$work/page.html" -- w3m -dump -T text/html "$work/page.html"
has unrtf && compare "rtf 10 pages" "unrtf --text" -- "$extract" "$work/letter.rtf" -- unrtf --text "$work/letter.rtf"
has pandoc && compare "markdown 1 MB" "pandoc -f markdown -t plain" -- "$extract" "$work/notes.md" -- pandoc -f markdown -t plain "$work/notes.md"

echo "in one warm process, best of five (ms):"
for input in report.pdf page.html letter.rtf notes.md; do
  printf '%-16s %12s\n' "$input" "$("$program" --extract="$work/$input")"
done
