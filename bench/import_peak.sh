#!/usr/bin/env bash
# Peak resident memory of importing, each in a fresh process: a 100 MB text file (past the
# text-kind bound: refused before it is read), a 200 MB PDF (two pages of text beside one large
# image) and a 60 MiB text item of the hand-off inbox (past its record bound: refused before it
# is decoded), beside the bytes of each input. Medians of RUNS runs. Fails when an import does
# not end the way it should.
# Usage: import_peak.sh [<build folder with bench/bench_textpipeline>]
set -euo pipefail
build=${1:-build/bench}
program=$build/bench/bench_textpipeline
[ -x "$program" ] || { echo "import_peak: no $program" >&2; exit 1; }
runs=${RUNS:-3}
# shellcheck source=support/side_by_side.sh
. "$(dirname "$0")/support/side_by_side.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data
item=4C7B2A1E-0000-4000-8000-00000000BEEF

python3 - "$work" "$XDG_DATA_HOME/oravel/group.app.oravel.shared/Inbox/$item" "$item" <<'PY'
import json, os, sys
work, item_folder, item_id = sys.argv[1:]
sentence = "The river ran quietly past the old mill while the village slept under the first snow. "
with open(f"{work}/large.txt", "w") as out:
    block = sentence * 1000
    for _ in range(100_000_000 // len(block) + 1):
        out.write(block)

# A PDF of two text pages, the first showing an uncompressed 200 MB image.
side = 8192
pixels = side * side * 3
page_text = lambda n: f"BT /F1 11 Tf 72 700 Td ({sentence * 3} Page {n}.) Tj ET".encode()
objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> "
    b"/XObject << /Im 8 0 R >> >> /Contents 5 0 R >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> >> "
    b"/Contents 6 0 R >>",
    None, None,
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    None,
]
first = page_text(1) + b" q 100 0 0 100 72 500 cm /Im Do Q"
objects[4] = b"<< /Length %d >>\nstream\n" % len(first) + first + b"\nendstream"
second = page_text(2)
objects[5] = b"<< /Length %d >>\nstream\n" % len(second) + second + b"\nendstream"
with open(f"{work}/large.pdf", "wb") as out:
    out.write(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(out.tell())
        out.write(b"%d 0 obj\n" % number)
        if body is None:
            out.write(b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                      b"/BitsPerComponent 8 /Length %d >>\nstream\n" % (side, side, pixels))
            chunk = os.urandom(1 << 20)
            for _ in range(pixels // len(chunk)):
                out.write(chunk)
            out.write(chunk[: pixels % len(chunk)])
            out.write(b"\nendstream")
        else:
            out.write(body)
        out.write(b"\nendobj\n")
    xref = out.tell()
    out.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1))
    for offset in offsets:
        out.write(b"%010d 00000 n \n" % offset)
    out.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref))

os.makedirs(item_folder)
text = (sentence * (60 * 1024 * 1024 // len(sentence) + 1))[: 60 * 1024 * 1024]
with open(f"{item_folder}/item.json", "w") as out:
    json.dump({"id": item_id, "kind": "text", "text": text, "createdAt": 0}, out)
PY

# "KiB output" of one run.
measure() {
  local output
  output=$(/usr/bin/time -o "$work/usage" -f '%M' "$program" "$1")
  echo "$(tail -1 "$work/usage") $output"
}

report() {
  local label=$1 option=$2 input=$3 expected=$4 peaks=() line="" peak=""
  for _ in $(seq "$runs"); do
    read -r peak line < <(measure "$option")
    case "$line" in
      "$expected"*) ;;
      *) echo "import_peak: $label ended with \"$line\", not \"$expected\"" >&2; exit 1 ;;
    esac
    peaks+=("$peak")
  done
  printf '%-24s %5d MiB input, peak %5d MiB: %s\n' "$label" $(( $(stat -c %s "$input") >> 20 )) \
    $(( $(median "${peaks[@]}" | cut -d. -f1) >> 10 )) "$line"
}

echo "peak resident memory, median of $runs fresh processes:"
report "text file, 100 MB" --intake="$work/large.txt" "$work/large.txt" "refused: This text is too long."
report "PDF, 200 MB" --intake="$work/large.pdf" "$work/large.pdf" "accepted:"
report "inbox text item, 60 MiB" --consume-inbox-item="$item" \
  "$XDG_DATA_HOME/oravel/group.app.oravel.shared/Inbox/$item/item.json" "refused: This text is too long."
