#!/usr/bin/env python3
"""Writes the small PDF fixtures of the import tests (and, with --pages N, a long document
for the benchmarks). Text is placed by hand so that running headers, footers and line-end
hyphens stand exactly where the tests expect them."""
import hashlib
import sys
from pathlib import Path

WIDTH, HEIGHT = 612, 792


def escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def content(lines, rotated=False):
    ops = []
    for x, y, text in lines:
        # On a page shown turned by 90 degrees the text is drawn turned back, so it reads upright.
        matrix = f"0 1 -1 0 {x} {y}" if rotated else f"1 0 0 1 {x} {y}"
        ops.append(f"BT /F1 11 Tf {matrix} Tm ({escape(text)}) Tj ET")
    return "\n".join(ops).encode("latin-1")


def write_pdf(path, pages, encrypt=False):
    """pages: list of (lines, rotate) with lines as (x, y, text) in unrotated page space."""
    objects = {}
    count = 3 + 2 * len(pages)
    kids = []
    for i, (lines, rotate) in enumerate(pages):
        page_id, stream_id = 3 + 2 * i, 4 + 2 * i
        kids.append(f"{page_id} 0 R")
        data = content(lines, rotated=rotate == 90)
        media = f"0 0 {HEIGHT} {WIDTH}" if rotate == 90 else f"0 0 {WIDTH} {HEIGHT}"
        objects[page_id] = (f"<< /Type /Page /Parent 2 0 R /MediaBox [{media}] /Rotate {rotate} "
                            f"/Resources << /Font << /F1 {count} 0 R >> >> /Contents {stream_id} 0 R >>").encode()
        objects[stream_id] = f"<< /Length {len(data)} >>\nstream\n".encode() + data + b"\nendstream"
    objects[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
    objects[2] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {len(pages)} >>".encode()
    objects[count] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    trailer_extra = b""
    if encrypt:
        # A user password is required: the document opens locked.
        digest = hashlib.md5(b"oravel").hexdigest() * 2
        objects[count + 1] = (f"<< /Filter /Standard /V 1 /R 2 /O <{digest}> /U <{digest[::-1]}> /P -4 >>").encode()
        trailer_extra = f" /Encrypt {count + 1} 0 R /ID [<{digest[:32]}> <{digest[:32]}>]".encode()
    out = bytearray(b"%PDF-1.4\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += f"{number} 0 obj\n".encode() + objects[number] + b"\nendobj\n"
    xref = len(out)
    size = max(objects) + 1
    out += f"xref\n0 {size}\n0000000000 65535 f \n".encode()
    for number in range(1, size):
        out += f"{offsets[number]:010d} 00000 n \n".encode()
    out += f"trailer\n<< /Size {size} /Root 1 0 R{trailer_extra.decode()} >>\nstartxref\n{xref}\n%%EOF\n".encode()
    Path(path).write_bytes(bytes(out))


def body(y, lines):
    return [(72, y - 14 * i, text) for i, text in enumerate(lines)]


def report_page(number, total, header, extra=()):
    return (([(72, 760, header)] + list(extra) + [(72, 720, "Draft copy")]
             + body(680, [f"Body text of page {number}."]) + [(280, 30, f"Page {number} of {total}")]), 0)


def fixtures(folder):
    folder = Path(folder)
    write_pdf(folder / "three-pages.pdf", [
        report_page(1, 3, "Quarterly Report"),
        report_page(2, 3, "QUARTERLY   report"),
        report_page(3, 3, "Quarterly Report", extra=[(400, 760, "Appendix")]),
    ])
    write_pdf(folder / "two-pages.pdf", [report_page(1, 2, "Quarterly Report"), report_page(2, 2, "Quarterly Report")])
    # Page numbers 8 to 12 at the top: the one-digit ones are two pages, the two-digit ones three.
    write_pdf(folder / "numbered.pdf", [([(300, 765, str(n))] + body(680, [f"Chapter text {n}."]), 0)
                                        for n in range(8, 13)])
    # The middle page is shown turned; its header and footer still sit at the top and bottom as seen.
    rotated_page = ([(40, 72, "Quarterly Report"), (300, 72, "Turned page body."),
                     (HEIGHT - 30, 72, "Page 2 of 3")], 90)
    write_pdf(folder / "rotated.pdf", [report_page(1, 3, "Quarterly Report"), rotated_page,
                                       report_page(3, 3, "Quarterly Report")])
    write_pdf(folder / "hyphenation.pdf", [(body(700, [
        "The exam-", "ple is joined.", "Jean-", "Paul stays.", "Pages 10-", "20 stay.", "A well-", "known rule.",
        "A co-", "op-", "eration of three.",
    ]), 0)])
    # A man page's shapes: the footer 9 % from the bottom, a line that begins with "#", bullets alone on
    # their lines with the item's text beside them, and a sentence that runs on over the page break.
    def footer(n):
        return [(72, 71, "TAR"), (280, 71, "July 13, 2020"), (530, 71, str(n))]
    write_pdf(folder / "manual.pdf", [
        ([(72, 700, "Comments are introduced with the"), (72, 686, "# sign and extend to the end of the line."),
          (72, 660, "The shell keeps the following:"), (72, 646, "\x95"),
          (90, 646, "open files inherited by the shell, as modified by the exec"), (90, 632, "builtin"),
          (72, 618, "\x95"), (90, 618, "the current working directory"),
          (72, 590, "A sentence that runs on across the")] + footer(1), 0),
        ([(72, 700, "page break stays one sentence.")] + footer(2), 0),
    ])
    # The same last line on every page, 9 % from the bottom but right below the page's other lines:
    # part of the text, not a footer.
    write_pdf(folder / "same-last-line.pdf", [
        (body(100, [f"Entry {n} of the register.", "Checked and signed by the clerk."]), 0) for n in range(1, 4)
    ])
    write_pdf(folder / "blank.pdf", [([(72, 700, "   ")], 0), ([(72, 700, " ")], 0)])
    write_pdf(folder / "locked.pdf", [(body(700, ["Secret."]), 0)], encrypt=True)
    (folder / "damaged.pdf").write_bytes(b"%PDF-1.4\nthis is not a document\n")


def long_document(path, pages):
    paragraph = ("Reading aloud needs clean text, so running headers, footers and page numbers go, and words "
                 "broken at line ends are joined again before the sentences are split.")
    words = paragraph.split()
    lines = []
    line = ""
    for word in words * 3:
        if len(line) + len(word) > 80:
            lines.append(line)
            line = word
        else:
            line = f"{line} {word}".strip()
    lines.append(line)
    write_pdf(path, [([(72, 760, "The Long Report")] + body(700, lines * 4)[:45]
                      + [(280, 30, f"Page {n} of {pages}")], 0) for n in range(1, pages + 1)])


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--pages":
        long_document(sys.argv[3], int(sys.argv[2]))
    else:
        fixtures(Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent)
