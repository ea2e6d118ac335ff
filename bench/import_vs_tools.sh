#!/usr/bin/env bash
# Document import beside the usual command-line converters on the same inputs: a 300-page
# PDF against pdftotext, a 2 MB HTML page against pandoc and w3m, a 10-page RTF against
# unrtf, and a 1 MB Markdown file against pandoc. Both sides are whole processes
# (oravel-extract prints the prepared text), run interleaved; the medians of wall and CPU time
# in milliseconds (the PDF path works on two cores, which wall time hides), the ratio
# tool/Oravel, and each program's process floor on an empty input of the same kind. The
# in-process figure (best of five inside one warm process) follows.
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

# Empty inputs of each kind, for each program's process floor: a blank page for the PDF.
cp "$here/tests/data/import/blank.pdf" "$work/empty.pdf"
for kind in html rtf md; do : > "$work/empty.$kind"; done

echo "whole processes, median of $RUNS interleaved runs (wall and CPU time):"
compare_header
has pdftotext && compare "pdf 300 pages" "pdftotext" "$work/report.pdf" "$work/empty.pdf" -- "$extract" {} -- pdftotext {} -
has pandoc && compare "html 2 MB" "pandoc -f html -t plain" "$work/page.html" "$work/empty.html" -- "$extract" {} -- pandoc -f html -t plain {}
has w3m && compare "html 2 MB" "w3m -dump" "$work/page.html" "$work/empty.html" -- "$extract" {} -- w3m -dump -T text/html {}
has unrtf && compare "rtf 10 pages" "unrtf --text" "$work/letter.rtf" "$work/empty.rtf" -- "$extract" {} -- unrtf --text {}
has pandoc && compare "markdown 1 MB" "pandoc -f markdown -t plain" "$work/notes.md" "$work/empty.md" -- "$extract" {} -- pandoc -f markdown -t plain {}

echo "in one warm process, best of five (ms):"
for input in report.pdf page.html letter.rtf notes.md; do
  printf '%-16s %12s\n' "$input" "$("$program" --extract="$work/$input")"
done
