#!/usr/bin/env bash
# The Word converter beside pandoc (-f docx -t html) on the same generated
# 100- and 1000-page documents: wall time, peak memory and the ratio.
# Usage: bench/docx_vs_pandoc.sh <build folder with bench/bench_docx>
set -euo pipefail
build=${1:-build/bench}
program="$build/bench/bench_docx"
if ! command -v pandoc >/dev/null; then
  echo "docx_vs_pandoc: pandoc is not installed, skipped"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" --write-documents="$work"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

printf '%-6s %12s %12s %8s %14s %14s\n' pages oravel_ms pandoc_ms ratio oravel_maxKiB pandoc_maxKiB
for pages in 100 1000; do
  file="$work/document-$pages.docx"
  # Best of five conversions in one process; its peak resident set.
  ours_ms=$(/usr/bin/time -o "$work/ours.rss" -f %M "$program" --convert="$file")
  start=$(now_ms)
  /usr/bin/time -o "$work/pandoc.rss" -f %M pandoc -f docx -t html "$file" -o "$work/out.html"
  pandoc_ms=$(( $(now_ms) - start ))
  ratio=$(awk -v a="$pandoc_ms" -v b="$ours_ms" 'BEGIN { printf "%.1fx", a / b }')
  printf '%-6s %12s %12s %8s %14s %14s\n' "$pages" "$ours_ms" "$pandoc_ms" "$ratio" \
    "$(cat "$work/ours.rss")" "$(cat "$work/pandoc.rss")"
done
