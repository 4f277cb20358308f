#!/usr/bin/python3
"""Every relative link of the tree's Markdown files (the README, docs/ and any other beside the
sources) reaches a file of the tree and, where it names one, a heading of that file (its anchor as
GitHub makes it). Prints each broken link; fails on any. Usage: links_resolve.py SOURCE_FOLDER"""
import re
import sys
from pathlib import Path

LINK = re.compile(r"\[(?:[^\[\]]|\[[^\]]*\])*\]\(([^()\s]+)\)")
FENCE = re.compile(r"^\s*(```|~~~)")
INLINE_CODE = re.compile(r"`[^`]*`")


def prose_lines(path):
    """The lines outside fenced code, with inline code taken out."""
    fenced = False
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            yield number, INLINE_CODE.sub("", line)


def anchors(path):
    """The anchors of a file's headings: lower case, punctuation dropped, spaces as hyphens,
    repeats numbered."""
    seen = {}
    result = set()
    for _, line in prose_lines(path):
        heading = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if not heading:
            continue
        slug = re.sub(r"[^\w\- ]", "", heading.group(1).lower()).replace(" ", "-")
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        result.add(slug if count == 0 else f"{slug}-{count}")
    return result


def broken_links(path):
    for number, line in prose_lines(path):
        for target in LINK.findall(line):
            if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                continue  # a URL with a scheme, not a file of the tree
            file_part, _, anchor = target.partition("#")
            linked = (path.parent / file_part).resolve() if file_part else path.resolve()
            if not linked.exists():
                yield f"{path}:{number}: {target}: no file {linked}"
            elif anchor and linked.suffix == ".md" and anchor not in anchors(linked):
                yield f"{path}:{number}: {target}: no heading #{anchor} in {linked.name}"


# Top folders that hold no sources of ours: build output and what the demo makes.
NOT_OURS = {"build", "out", "dist", "demo", "node_modules"}


def markdown_files(root):
    return sorted(
        path
        for path in root.rglob("*.md")
        if not any(part.startswith(".") for part in path.relative_to(root).parts)
        and path.relative_to(root).parts[0] not in NOT_OURS
    )


def main(root):
    paths = markdown_files(Path(root))
    problems = [problem for path in paths for problem in broken_links(path)]
    for problem in problems:
        print(problem)
    print(f"{len(paths)} files, {len(problems)} broken links")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
