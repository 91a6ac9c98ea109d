"""The HTML report as a reader meets it: its blocks in page order, and a screenshot where a
headless Chromium is installed."""
import os
import shutil
import subprocess
from html.parser import HTMLParser

BLOCKS = {"h1", "h2", "h3", "p", "li", "table"}


class _Blocks(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.blocks = []  # [tag, class, text, enclosing div's class]
        self.open = []    # indices into blocks of the blocks being read
        self.divs = []

    def handle_starttag(self, tag, attrs):
        if tag == "div":
            self.divs.append(dict(attrs).get("class", ""))
        elif tag in BLOCKS and not any(self.blocks[i][0] == "table" for i in self.open):
            self.blocks.append([tag, dict(attrs).get("class", ""), "",
                                self.divs[-1] if self.divs else ""])
            self.open.append(len(self.blocks) - 1)

    def handle_endtag(self, tag):
        if tag == "div" and self.divs:
            self.divs.pop()
        elif self.open and self.blocks[self.open[-1]][0] == tag:
            self.open.pop()

    def handle_data(self, data):
        if self.open:
            self.blocks[self.open[-1]][2] += data


def blocks(page_text):
    """(tag, class, text, enclosing div's class) of every heading, paragraph, list item and
    table, in the order they stand on the page."""
    parser = _Blocks()
    parser.feed(page_text)
    parser.close()
    return [tuple(block) for block in parser.blocks]


def screenshot(page_path, png_path):
    """Renders the page with headless Chromium when it is installed; returns whether it did."""
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if browser is None:
        return False
    subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu",
                    "--window-size=1200,1600", "--screenshot=" + png_path,
                    "file://" + os.path.abspath(page_path)],
                   capture_output=True, timeout=120)
    with open(png_path, "rb") as f:
        assert f.read(8) == b"\x89PNG\r\n\x1a\n", "no screenshot of " + page_path
    return True
