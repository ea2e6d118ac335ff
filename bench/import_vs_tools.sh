#!/usr/bin/env bash
# Document import beside the usual command-line converters on the same inputs: a 300-page
# PDF against pdftotext, a 2 MB HTML page against pandoc and w3m, a 10-page RTF against
# unrtf, and a 1 MB Markdown file on its own. Best of five runs each, in milliseconds.
# Usage: bench/import_vs_tools.sh <build folder with bench/bench_import>
set -euo pipefail
build=${1:-build/bench}
program="$build/bench/bench_import"
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" --write-inputs="$work"
python3 "$here/tests/data/import/make_pdfs.py" --pages 300 "$work/report.pdf"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# Best of five wall-clock runs of a command, in milliseconds.
best_ms() {
  local best=""
  for _ in 1 2 3 4 5; do
    local start; start=$(now_ms)
    "$@" > /dev/null 2>&1
    local took=$(( $(now_ms) - start ))
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
  done
  echo "$best"
}
row() { # input, ours, tool, tool time
  local ratio
  ratio=$(awk -v a="$4" -v b="$2" 'BEGIN { if (b == 0) b = 1; printf "%.2f", a / b }')
  printf '%-16s %10s %-26s %10s %8sx\n' "$1" "$2" "$3" "$4" "$ratio"
}

printf '%-16s %10s %-26s %10s %9s\n' input oravel_ms tool tool_ms speedup
pdf=$("$program" --extract="$work/report.pdf")
command -v pdftotext > /dev/null && row "pdf 300 pages" "$pdf" "pdftotext" "$(best_ms pdftotext "$work/report.pdf" -)"
html=$("$program" --extract="$work/page.html")
command -v pandoc > /dev/null && row "html 2 MB" "$html" "pandoc -f html -t plain" "$(best_ms pandoc -f html -t plain "$work/page.html")"
command -v w3m > /dev/null && row "html 2 MB" "$html" "w3m -dump" "$(best_ms w3m -dump -T text/html "$work/page.html")"
rtf=$("$program" --extract="$work/letter.rtf")
command -v unrtf > /dev/null && row "rtf 10 pages" "$rtf" "unrtf --text" "$(best_ms unrtf --text "$work/letter.rtf")"
printf '%-16s %10s\n' "markdown 1 MB" "$("$program" --extract="$work/notes.md")"
