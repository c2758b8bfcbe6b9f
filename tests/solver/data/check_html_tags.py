"""Checks that every tag of the HTML pages given on the command line is closed in order.

Void elements (br, meta, link, ...) need no end tag; any other start tag needs its own end tag
before the element around it ends. Prints one line per fault and "balanced" for a good page;
the exit status is the number of faulty pages.
"""
import sys
from html.parser import HTMLParser

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param",
        "source", "track", "wbr"}


class TagChecker(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.faults = []

    def handle_starttag(self, tag, attrs):
        if tag not in VOID:
            self.stack.append((tag, self.getpos()))

    def handle_startendtag(self, tag, attrs):
        pass

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.stack:
            self.faults.append("line %d: </%s> closes nothing" % (self.getpos()[0], tag))
        elif self.stack[-1][0] != tag:
            open_tag, where = self.stack[-1]
            self.faults.append("line %d: </%s> while <%s> of line %d is open"
                               % (self.getpos()[0], tag, open_tag, where[0]))
        else:
            self.stack.pop()


def check(path):
    checker = TagChecker()
    with open(path, encoding="utf-8") as page:
        checker.feed(page.read())
    checker.close()
    faults = checker.faults + ["<%s> of line %d is never closed" % (tag, where[0])
                               for tag, where in checker.stack]
    for fault in faults:
        print("%s: %s" % (path, fault))
    return not faults


if __name__ == "__main__":
    bad = sum(0 if check(path) else 1 for path in sys.argv[1:])
    if bad == 0:
        print("balanced")
    sys.exit(bad)
