"""Small RTF writer for the program's default document templates.

The templates are plain RTF in code page 1250 with every letter outside ASCII written as a \\'hh
escape, one paragraph or table cell per line, so that a placeholder such as [NUME] never spans two
lines (the template engine replaces placeholders line by line). Texts are written here with their
Romanian letters; S and T with comma below become the cedilla letters that code page 1250 holds.

Markup inside a text: **bold**, __underline__; everything else is literal.
"""

import contextlib
import re

PAGE_WIDTH = 11906   # A4, twips
PAGE_HEIGHT = 16838
MARGIN = 1134        # 2 cm
TEXT_WIDTH = PAGE_WIDTH - 2 * MARGIN

_COMMA_TO_CEDILLA = str.maketrans("șțȘȚ", "şţŞŢ")


def escape(text):
    """Plain text to RTF, code page 1250 letters as \\'hh escapes."""
    out = []
    for ch in text.translate(_COMMA_TO_CEDILLA):
        if ch in "\\{}":
            out.append("\\" + ch)
        elif ch == "\t":
            out.append("\\tab ")
        elif ch == "\n":
            out.append("\\line ")
        elif ord(ch) < 128:
            out.append(ch)
        else:
            out.append("".join("\\'%02x" % b for b in ch.encode("cp1250")))
    return "".join(out)


def rich(text):
    """Escapes a text and turns **bold** and __underline__ into RTF groups."""
    parts = re.split(r"(\*\*.+?\*\*|__.+?__)", text)
    out = []
    for part in parts:
        if part.startswith("**") and part.endswith("**") and len(part) > 4:
            out.append("{\\b " + escape(part[2:-2]) + "}")
        elif part.startswith("__") and part.endswith("__") and len(part) > 4:
            out.append("{\\ul " + escape(part[2:-2]) + "}")
        else:
            out.append(escape(part))
    return "".join(out)


_ALIGN = {"l": "\\ql", "c": "\\qc", "r": "\\qr", "j": "\\qj"}


class Document:
    def __init__(self, title, font_size=22):
        self.title = title
        self.font_size = font_size
        self.lines = []
        self.break_before = False
        self.pending_marker = None

    def _format(self, align, size, bold, before, after, indent):
        fmt = "\\plain\\f0\\fs%d\\lang1048%s\\sb%d\\sa%d" % (size or self.font_size, _ALIGN[align], before, after)
        if indent:
            fmt += "\\li%d" % indent
        if self.break_before:
            # The next paragraph starts a page: a "\page" right after a table is lost by some readers.
            fmt += "\\pagebb"
            self.break_before = False
        if bold:
            fmt += "\\b"
        return fmt

    def p(self, text="", align="j", size=None, bold=False, before=0, after=60, indent=0):
        """One paragraph on one line."""
        hidden = ""
        if self.pending_marker:
            hidden = "{\\v %s}" % self.pending_marker
            self.pending_marker = None
        self.lines.append("\\pard%s %s%s\\par" % (self._format(align, size, bold, before, after, indent), hidden,
                                                  rich(text)))

    def table(self, widths, rows, borders=True, size=20, bold_first_row=False, align=None, keep=False,
              row_lines=False):
        """A table; `widths` in twips, each row a list of cell texts (one line per cell, "\n" a line
        break inside it). With `keep` no row is split between two pages. With `row_lines` each row
        is one line, so that a row of repeated placeholders is repeated whole by the engine."""
        start = len(self.lines)
        border = "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10"
        for index, row in enumerate(rows):
            definition = "\\trowd\\trgaph70\\trleft0\\trqc" + ("\\trkeep" if keep else "")
            edge = 0
            for width in widths:
                edge += width
                definition += "%s\\clvertalc\\cellx%d" % (border if borders else "", edge)
            self.lines.append(definition)
            for column, cell in enumerate(row):
                cell_align = align[column] if align else "l"
                fmt = self._format(cell_align, size, bold_first_row and index == 0, 20, 20, 0)
                self.lines.append("\\pard\\intbl%s %s\\cell" % (fmt, rich(cell)))
            self.lines.append("\\row")
            if row_lines:
                self.lines[start:] = ["".join(self.lines[start:])]
                start = len(self.lines)

    @contextlib.contextmanager
    def block(self, name):
        """A part the program keeps or drops by the application: a marker paragraph of its own before
        and after it."""
        self.lines.append("\\pard\\plain\\f0\\fs%d [DACA %s]\\par" % (self.font_size, name))
        yield
        self.lines.append("\\pard\\plain\\f0\\fs%d [SFARSIT %s]\\par" % (self.font_size, name))

    def space(self, twips=120):
        self.lines.append("\\pard\\plain\\f0\\fs%d\\sb0\\sa%d\\par" % (self.font_size, twips))

    def keep_with_next(self):
        """The last paragraph goes to a new page with what follows it (a signature under its text)."""
        last = self.lines[-1]
        assert last.startswith("\\pard") and "\\intbl" not in last, "only a paragraph keeps with the next"
        self.lines[-1] = "\\pard\\keepn" + last[len("\\pard"):]

    def page(self):
        self.break_before = True

    def marker(self, word="terminoiu"):
        """Hidden end of the filled part, put at the start of the next paragraph (an empty paragraph of
        its own could spill onto a page of its own): the rest of the template is copied as it is."""
        self.pending_marker = word

    def render(self):
        header = [
            "{\\rtf1\\ansi\\ansicpg1250\\deff0\\deflang1048",
            "{\\fonttbl{\\f0\\froman\\fcharset238\\fprq2 Times New Roman;}{\\f1\\fswiss\\fcharset238\\fprq2 Arial;}}",
            "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green255\\blue255;}",
            "{\\stylesheet{\\ql\\f0\\fs%d\\lang1048 Normal;}}" % self.font_size,
            "{\\info{\\title %s}{\\author Vatrix}}" % escape(self.title),
            "\\paperw%d\\paperh%d\\margl%d\\margr%d\\margt%d\\margb%d\\widowctrl\\ftnbj\\viewkind1"
            % (PAGE_WIDTH, PAGE_HEIGHT, MARGIN, MARGIN, MARGIN, MARGIN),
            "\\sectd\\pgwsxn%d\\pghsxn%d\\marglsxn%d\\margrsxn%d\\margtsxn%d\\margbsxn%d"
            % (PAGE_WIDTH, PAGE_HEIGHT, MARGIN, MARGIN, MARGIN, MARGIN),
        ]
        assert self.pending_marker is None, "a marker needs a paragraph after it"
        text = "\r\n".join(header + self.lines + ["}"]) + "\r\n"
        data = text.encode("ascii")
        assert data.count(b"{") - data.count(b"\\{") == data.count(b"}") - data.count(b"\\}")
        return data

    def save(self, path):
        with open(path, "wb") as f:
            f.write(self.render())
