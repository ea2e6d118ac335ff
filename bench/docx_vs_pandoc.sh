#!/usr/bin/env bash
# Word documents to text beside pandoc (-f docx -t plain) on the same generated 100- and
# 1000-page documents. Both sides are whole processes (oravel-extract prints the prepared
# text), run interleaved; medians in milliseconds, the ratio pandoc/Oravel, and each side's
# peak memory. The converter alone inside one warm process (best of five) follows, then the
# converter beside a SAX pass of the same package (both unzip, check the CRC and parse the
# main part: like with like) on a real document, the bash manual page written as .docx by
# pandoc, and on the generated ones.
# Usage: bench/docx_vs_pandoc.sh <build folder with bench/bench_docx and bench/oravel-extract>
set -euo pipefail
build=${1:-build/bench}
program="$build/bench/bench_docx"
extract="$build/bench/oravel-extract"
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=support/side_by_side.sh
. "$here/bench/support/side_by_side.sh"
if ! command -v pandoc >/dev/null; then
  echo "docx_vs_pandoc: pandoc is not installed, skipped"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" --write-documents="$work"

peak_kib() { /usr/bin/time -o "$work/rss" -f %M "$@" > /dev/null 2>&1; cat "$work/rss"; }

echo "whole processes, median of $RUNS interleaved runs:"
compare_header
for pages in 100 1000; do
  file="$work/document-$pages.docx"
  compare "docx $pages pages" "pandoc -f docx -t plain" "$file" "" -- "$extract" {} -- pandoc -f docx -t plain {}
  printf '%-16s peak KiB: oravel %s, pandoc %s; converter alone in one process %s ms\n' "" \
    "$(peak_kib "$extract" "$file")" "$(peak_kib pandoc -f docx -t plain "$file")" "$("$program" --convert="$file")"
done

real="$work/bash-manual.docx"
zcat /usr/share/man/man1/bash.1.gz | pandoc -f man -t docx -o "$real"
echo "converter beside the SAX pass of the same package, medians of 9 paired runs in one process:"
for file in "$real" "$work/document-100.docx" "$work/document-1000.docx"; do
  measured=$("$program" --beside-sax="$file")
  printf '  %-22s %s\n' "$(basename "$file")" "$measured"
done
