"""Flat ODF text documents (.fodt) for printed record forms: A4, 宋体, ruled tables.

A table is a list of rows; a row is (min height in cm, [Cell, ...]); the cell
widths of every row add up to the table width, and the column grid is the union
of all cell edges, so rows may be divided differently as on a paper form.
Cell text is a small mark-up: lines separated by "\n", a leading "<" or ">"
aligns a line left or right (default centred), "{Name}" is an empty bookmark and
"{Name:text}" a bookmark spanning text.
"""

import re
from xml.sax.saxutils import escape, quoteattr

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
}

BORDER = "0.5pt solid #000000"
BOOKMARK = re.compile(r"\{([^{}:]+)(?::([^{}]*))?\}")


class Cell:
    def __init__(self, width, text="", rowspan=1, size=None, bold=False, borders="all", covered=False,
                 valign="middle", line=115):
        self.width = width
        self.line = line  # line height: a percentage, or a fixed length such as "0.38cm"
        self.text = text
        self.rowspan = rowspan
        self.size = size
        self.bold = bold
        self.borders = borders  # "all", "none", "tb" (top and bottom only), "notop"
        self.covered = covered
        self.valign = valign


def covered(width):
    """The place of a cell merged from the row above."""
    return Cell(width, covered=True)


class Document:
    def __init__(self, margins=(1.8, 2.0, 1.6, 2.0)):
        self.margins = margins  # top, right, bottom, left in cm
        self.body = []
        self.auto = []
        self.tables = 0
        self.styles = {}
        self.bookmarks = []

    # ------------------------------------------------------------ styles
    def _style(self, key, xml_factory):
        if key not in self.styles:
            name = "S%d" % (len(self.styles) + 1)
            self.styles[key] = name
            self.auto.append(xml_factory(name))
        return self.styles[key]

    def _para_style(self, align="center", size=10.5, bold=False, space_after=0.0, space_before=0.0, line=115):
        def make(name):
            weight = ' fo:font-weight="bold" style:font-weight-asian="bold"' if bold else ""
            return ('<style:style style:name="%s" style:family="paragraph">'
                    '<style:paragraph-properties fo:text-align="%s" fo:margin-top="%.2fcm" fo:margin-bottom="%.2fcm"'
                    ' fo:line-height="%s"/>'
                    '<style:text-properties fo:font-size="%.1fpt" style:font-size-asian="%.1fpt"%s/>'
                    '</style:style>' % (name, align, space_before, space_after, line if isinstance(line, str) else "%d%%" % line,
                       size, size, weight))
        return self._style(("p", align, size, bold, space_after, space_before, line), make)

    def _gap_style(self):
        # The paragraph between two tables of one form: as thin as the format allows.
        def make(name):
            return ('<style:style style:name="%s" style:family="paragraph">'
                    '<style:paragraph-properties fo:margin-top="0cm" fo:margin-bottom="0cm" fo:line-height="0.04cm"/>'
                    '<style:text-properties fo:font-size="1pt" style:font-size-asian="1pt"/></style:style>' % name)
        return self._style(("gap",), make)

    def _cell_style(self, borders, valign):
        def make(name):
            if borders == "all":
                b = 'fo:border="%s"' % BORDER
            elif borders == "none":
                b = 'fo:border="none"'
            elif borders == "tb":
                b = 'fo:border-top="%s" fo:border-bottom="%s" fo:border-left="none" fo:border-right="none"' % (
                    BORDER, BORDER)
            elif borders == "notop":
                b = 'fo:border-top="none" fo:border-bottom="%s" fo:border-left="%s" fo:border-right="%s"' % (
                    BORDER, BORDER, BORDER)
            else:
                raise ValueError(borders)
            return ('<style:style style:name="%s" style:family="table-cell">'
                    '<style:table-cell-properties style:vertical-align="%s" fo:padding-left="0.08cm"'
                    ' fo:padding-right="0.08cm" fo:padding-top="0.03cm" fo:padding-bottom="0.03cm" %s/>'
                    '</style:style>' % (name, valign, b))
        return self._style(("cell", borders, valign), make)

    def _row_style(self, height):
        def make(name):
            return ('<style:style style:name="%s" style:family="table-row">'
                    '<style:table-row-properties style:min-row-height="%.2fcm" fo:keep-together="always"/>'
                    '</style:style>' % (name, height))
        return self._style(("row", round(height, 3)), make)

    def _column_style(self, width):
        def make(name):
            return ('<style:style style:name="%s" style:family="table-column">'
                    '<style:table-column-properties style:column-width="%.3fcm"/></style:style>' % (name, width))
        return self._style(("col", round(width, 3)), make)

    def _table_style(self, width, align):
        def make(name):
            return ('<style:style style:name="%s" style:family="table">'
                    '<style:table-properties style:width="%.3fcm" table:align="%s" fo:margin-top="0cm"'
                    ' fo:margin-bottom="0cm"/></style:style>' % (name, width, align))
        return self._style(("table", round(width, 3), align), make)

    # ------------------------------------------------------------ content
    def _runs(self, line):
        out = []
        pos = 0
        for m in BOOKMARK.finditer(line):
            out.append(escape(line[pos:m.start()]))
            name, text = m.group(1), m.group(2)
            self.bookmarks.append(name)
            if text:
                out.append('<text:bookmark-start text:name=%s/>%s<text:bookmark-end text:name=%s/>'
                           % (quoteattr(name), escape(text), quoteattr(name)))
            else:
                out.append('<text:bookmark text:name=%s/>' % quoteattr(name))
            pos = m.end()
        out.append(escape(line[pos:]))
        return "".join(out).replace("  ", " <text:s/>")

    def _paragraphs(self, text, size, bold, line=115):
        spacing = line
        out = []
        for line in text.split("\n"):
            align = "center"
            if line.startswith("<"):
                align, line = "start", line[1:]
            elif line.startswith(">"):
                align, line = "end", line[1:]
            out.append('<text:p text:style-name="%s">%s</text:p>'
                       % (self._para_style(align, size, bold, line=spacing), self._runs(line)))
        return "".join(out)

    def paragraph(self, text, size=10.5, bold=False, align="center", space_after=0.1, space_before=0.0):
        if text.startswith("<"):
            align, text = "start", text[1:]
        elif text.startswith(">"):
            align, text = "end", text[1:]
        style = self._para_style(align, size, bold, space_after, space_before)
        self.body.append('<text:p text:style-name="%s">%s</text:p>' % (style, self._runs(text)))

    def title(self, text):
        self.paragraph(text, size=16, bold=True, space_after=0.25)

    def gap(self):
        self.body.append('<text:p text:style-name="%s"/>' % self._gap_style())

    def table(self, rows, align="center", size=10.0):
        self.tables += 1
        widths = [sum(c.width for c in cells) for _, cells in rows]
        total = widths[0]
        for w in widths:
            if abs(w - total) > 0.001:
                raise ValueError("rows of table %d differ in width: %s" % (self.tables, widths))
        edges = set()
        for _, cells in rows:
            x = 0.0
            for c in cells:
                x = round(x + c.width, 3)
                edges.add(x)
        edges = sorted(edges)
        grid = [round(b - a, 3) for a, b in zip([0.0] + edges[:-1], edges)]
        out = ['<table:table table:name="表格%d" table:style-name="%s">' % (self.tables, self._table_style(total, align))]
        for w in grid:
            out.append('<table:table-column table:style-name="%s"/>' % self._column_style(w))
        for height, cells in rows:
            out.append('<table:table-row table:style-name="%s">' % self._row_style(height))
            x = 0.0
            for c in cells:
                start = edges.index(round(x, 3)) + 1 if x > 0 else 0
                x = round(x + c.width, 3)
                end = edges.index(x) + 1
                span = end - start
                if c.covered:
                    out.append("<table:covered-table-cell/>" * span)
                    continue
                attrs = ' table:style-name="%s" office:value-type="string"' % self._cell_style(c.borders, c.valign)
                if span > 1:
                    attrs += ' table:number-columns-spanned="%d"' % span
                if c.rowspan > 1:
                    attrs += ' table:number-rows-spanned="%d"' % c.rowspan
                out.append("<table:table-cell%s>%s</table:table-cell>"
                           % (attrs, self._paragraphs(c.text, c.size or size, c.bold, c.line)))
                out.append("<table:covered-table-cell/>" * (span - 1))
            out.append("</table:table-row>")
        out.append("</table:table>")
        self.body.append("".join(out))

    # ------------------------------------------------------------ output
    def xml(self):
        top, right, bottom, left = self.margins
        if self.body and self.body[-1].startswith("<table:table"):
            # Word ends a document with a paragraph: a thin one cannot push a full page's table onto a second.
            self.gap()
        ns = " ".join('xmlns:%s="%s"' % kv for kv in NS.items())
        return (
            '<?xml version="1.0" encoding="UTF-8"?>\n'
            '<office:document %s office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">'
            '<office:font-face-decls>'
            '<style:font-face style:name="宋体" svg:font-family="宋体" style:font-family-generic="roman"'
            ' style:font-pitch="variable"/>'
            '<style:font-face style:name="Times New Roman" svg:font-family="&apos;Times New Roman&apos;"'
            ' style:font-family-generic="roman" style:font-pitch="variable"/>'
            '</office:font-face-decls>'
            '<office:styles>'
            '<style:default-style style:family="paragraph">'
            '<style:paragraph-properties fo:orphans="2" fo:widows="2"/>'
            '<style:text-properties style:font-name="Times New Roman" style:font-name-asian="宋体"'
            ' style:font-name-complex="宋体" fo:font-size="10.5pt" style:font-size-asian="10.5pt"'
            ' fo:language="zh" fo:country="CN" style:language-asian="zh" style:country-asian="CN"/>'
            '</style:default-style>'
            '<style:style style:name="Standard" style:family="paragraph" style:class="text"/>'
            '</office:styles>'
            '<office:automatic-styles>'
            '<style:page-layout style:name="A4"><style:page-layout-properties fo:page-width="21cm"'
            ' fo:page-height="29.7cm" style:print-orientation="portrait" fo:margin-top="%.2fcm"'
            ' fo:margin-right="%.2fcm" fo:margin-bottom="%.2fcm" fo:margin-left="%.2fcm"/></style:page-layout>'
            '%s'
            '</office:automatic-styles>'
            '<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="A4"/>'
            '</office:master-styles>'
            '<office:body><office:text>%s</office:text></office:body>'
            '</office:document>\n'
            % (ns, top, right, bottom, left, "".join(self.auto), "".join(self.body)))

    def check(self, path):
        if len(set(self.bookmarks)) != len(self.bookmarks):
            dup = sorted({b for b in self.bookmarks if self.bookmarks.count(b) > 1})
            raise ValueError("%s: bookmark used twice: %s" % (path, ", ".join(dup)))

    def save(self, path):
        self.check(path)
        with open(path, "w", encoding="utf-8") as f:
            f.write(self.xml())
