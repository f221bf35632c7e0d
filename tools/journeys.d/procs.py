"""The program's processes and their memory, read from /proc."""

from pathlib import Path


def children_by_parent():
    # Each process is read on its own: one that ends meanwhile is skipped. Globbing "*/stat" would
    # test each entry's "stat" first, and that test raises for a process that has just ended.
    tree = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            text = (entry / "stat").read_text()
        except OSError:
            continue
        # The command name may hold blanks and parentheses; the fields after its last ")" are fixed.
        fields = text[text.rindex(")") + 2:].split()
        tree.setdefault(int(fields[1]), []).append(int(entry.name))
    return tree


def descendants(pid):
    tree = children_by_parent()
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        for child in tree.get(p, []):
            found.append(child)
            todo.append(child)
    return found


def name_of(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return ""


def memory_of(pid):
    """(PSS, RSS) in bytes; PSS shares each shared page among the processes that map it."""
    pss = rss = 0
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                pss = int(line.split()[1]) * 1024
            elif line.startswith("Rss:"):
                rss = int(line.split()[1]) * 1024
    except OSError:
        pass
    return pss, rss


def program_processes(driver_pid):
    """The program started by the driver and every process under it (WebKit's web and network
    processes among them), without the driver itself."""
    return descendants(driver_pid)
