#!/usr/bin/env python3
"""Checks two rules of the library layout on a configured and built build folder.

1. Every link between two of our libraries runs one way: no two libraries link each other,
   directly or around a loop (read from `cmake --graphviz`, as the build links them). Graphviz
   configures the build folder again (well over a minute), so the graph it gave is kept in the
   build folder with a digest of what decides it (the CMake files of the tree and the cache and
   build file of the build) and read again while that digest holds.
2. Every class's members are defined in the library that declares the class: no archive defines
   a member of a class whose header lies in another library's folder (read from the archives'
   symbols and the headers' class declarations).
3. No program both defines malloc itself (to count or fail allocations, forwarding to glibc's) and
   loads the shared allocator the build links into programs: its frees would go to the other one
   (read from each program's dynamic symbols and libraries).

Usage: scripts/check-libraries.py [BUILD_DIR]     (default: build/ beside this folder)
Prints what breaks a rule and exits 1; exits 0 when all hold, 2 when it could not look.
"""
import collections
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
if not os.path.isfile(os.path.join(build, "CMakeCache.txt")):
    print(f"{build} is not a configured build folder")
    sys.exit(2)
src = os.path.join(root, "src")


def own_library(name):
    """Targets built from src/ (JUCE's module library and the shared header are not ours)."""
    return name not in ("ql_juce", "ql_pch") and "::" not in name and not name.startswith(("/", "-"))


# --- 1: the link graph -------------------------------------------------------------------------
graph_cache = os.path.join(build, "ql-link-graph.json")


def configuration_digest():
    """A digest of every input of the link graph: the tree's CMake files (build folders and the
    Git folder passed over) and the build's cache and generated build file."""
    digest = hashlib.sha256()
    inputs = [os.path.join(build, "CMakeCache.txt"), os.path.join(build, "build.ninja")]
    for folder, folders, files in os.walk(root):
        folders[:] = sorted(f for f in folders if f != ".git" and not os.path.isfile(os.path.join(folder, f, "CMakeCache.txt")))
        inputs += [os.path.join(folder, f) for f in sorted(files) if f == "CMakeLists.txt" or f.endswith(".cmake")]
    for path in inputs:
        digest.update(path.encode() + b"\0")
        if os.path.isfile(path):
            with open(path, "rb") as f:
                digest.update(hashlib.sha256(f.read()).digest())
    return digest.hexdigest()


def link_graph():
    digest = configuration_digest()
    try:
        with open(graph_cache) as f:
            kept = json.load(f)
        if kept.get("digest") == digest:
            return collections.defaultdict(set, {a: set(bs) for a, bs in kept["graph"].items()})
    except (OSError, ValueError, KeyError, AttributeError):
        pass
    graph = graphviz_link_graph()
    # Graphviz wrote the build file anew: the digest is taken of what it left.
    with open(graph_cache + ".part", "w") as f:
        json.dump({"digest": configuration_digest(), "graph": {a: sorted(bs) for a, bs in graph.items()}}, f)
    os.replace(graph_cache + ".part", graph_cache)
    return graph


def graphviz_link_graph():
    with tempfile.TemporaryDirectory() as tmp:
        dot = os.path.join(tmp, "graph.dot")
        subprocess.run(["cmake", f"--graphviz={dot}", "."], cwd=build,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        if not os.path.isfile(dot):
            print("cmake wrote no link graph")
            sys.exit(2)
        text = open(dot).read()
    label = dict(re.findall(r'"(node\d+)" \[ label = "([^"]+)"', text))
    libraries = {n for n, l in label.items()
                 if own_library(l) and not re.search(r"(^|_)(test|tests|bench|fuzz)($|_)|^QLHQPlus$", l)}
    graph = collections.defaultdict(set)
    for a, b in re.findall(r'"(node\d+)" -> "(node\d+)"', text):
        if a in libraries and b in libraries and a != b:
            graph[label[a]].add(label[b])
    return graph


def loops_of(graph):
    """Strongly connected components of more than one library (Tarjan)."""
    index, low, stack, on_stack, found, counter = {}, {}, [], set(), [], [0]
    sys.setrecursionlimit(100000)

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for v in sorted(set(graph) | {w for ws in graph.values() for w in ws}):
        if v not in index:
            visit(v)
    return found


# --- 2: where members are defined --------------------------------------------------------------
def sources_by_library():
    """Each source file of src/ with the library that compiles it, from the compile commands
    (a unity batch stands for the files it includes)."""
    commands = os.path.join(build, "compile_commands.json")
    if not os.path.isfile(commands):
        print("the build folder has no compile_commands.json")
        sys.exit(2)
    owner = {}
    for entry in json.load(open(commands)):
        output = entry.get("output") or (re.findall(r"(?:^|\s)-o\s+(\S+)", entry.get("command", "")) or [""])[-1]
        match = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
        if not match or not own_library(match.group(1)):
            continue
        target, source = match.group(1), os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        files = [source]
        if "_unity/batch_" in source:
            batch_dir = os.path.dirname(source)
            files = [os.path.normpath(os.path.join(batch_dir, inc))
                     for inc in re.findall(r'#include "([^"]+)"', open(source).read())]
        for f in files:
            if f.startswith(src + os.sep):
                owner[f] = target
    return owner


def library_of_folders(owner):
    """A folder belongs to the library that compiles the sources in it."""
    folders = collections.defaultdict(collections.Counter)
    for f, target in owner.items():
        folders[os.path.dirname(f)][target] += 1
    return {folder: counts.most_common(1)[0][0] for folder, counts in folders.items()}


def declared_classes(folder_library):
    declaration = re.compile(r"^[ \t]*(?:template\s*<[^>]*>\s*)?(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?"
                             r"(\w+)\s*(?:final\s*)?(?::[^;{]*)?\{", re.M)
    classes = collections.defaultdict(set)
    for folder, _, files in os.walk(src):
        library = folder_library.get(folder)
        if library is None:
            continue
        for name in files:
            if name.endswith(".h"):
                for match in declaration.finditer(open(os.path.join(folder, name), errors="replace").read()):
                    classes[match.group(1)].add(library)
    return classes


def archives():
    for folder, _, files in os.walk(os.path.join(build, "src")):
        for name in files:
            if name.startswith("lib") and name.endswith(".a") and own_library(name[3:-2]):
                yield name[3:-2], os.path.join(folder, name)


def strip_templates(name):
    previous = None
    while previous != name:
        previous, name = name, re.sub(r"<[^<>]*>", "", name)
    return name


def misplaced_members():
    classes = declared_classes(library_of_folders(sources_by_library()))
    found = collections.defaultdict(set)
    for library, archive in archives():
        text = subprocess.run(["nm", "-C", "--defined-only", archive], capture_output=True, text=True).stdout
        for line in text.splitlines():
            parts = line.split(" ", 2)
            if len(parts) < 3 or parts[1] not in "TtDdBbRr":
                continue
            symbol = parts[2]
            if symbol.startswith(("typeinfo", "vtable", "VTT", "guard", "construction")) \
                    or "anonymous namespace" in symbol or "{lambda" in symbol:
                continue
            path = strip_templates(symbol.split("(")[0]).split("::")
            # The first class of the qualified name owns the member (namespaces are passed over);
            # instances of class templates belong to their users and are not members defined here.
            owner = next((p for p in path[:-1] if p in classes), None)
            if owner is None or "<" in symbol.split("(")[0].split(owner, 1)[1].split("::")[0]:
                continue
            if library not in classes[owner]:
                found[(library, owner, tuple(sorted(classes[owner])))].add(path[-1])
    return found


# --- 3: one allocator a program -----------------------------------------------------------------
def programs():
    for folder, folders, files in os.walk(build):
        folders[:] = [f for f in folders if f != "CMakeFiles" and not f.startswith("_deps")]
        for name in files:
            path = os.path.join(folder, name)
            if ".so" in name or not os.access(path, os.X_OK) or not os.path.isfile(path):
                continue
            with open(path, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    yield path


def mixed_allocators():
    found = []
    for program in programs():
        dynamic = subprocess.run(["readelf", "-dW", "--dyn-syms", program], capture_output=True, text=True).stdout
        shared_allocator = re.search(r"\(NEEDED\).*\[libtcmalloc", dynamic) is not None
        own_malloc = re.search(r"^\s*\d+:\s+\S+\s+\d+\s+FUNC\s+\S+\s+\S+\s+\d+\s+malloc$", dynamic, re.M) is not None
        if shared_allocator and own_malloc:
            found.append(os.path.relpath(program, build))
    return found


graph = link_graph()
loops = loops_of(graph)
members = misplaced_members()
mixed = mixed_allocators()

for component in loops:
    inside = set(component)
    links = sorted(f"{a} -> {b}" for a in component for b in graph.get(a, ()) if b in inside)
    print(f"loop of {len(component)} libraries: " + ", ".join(links))
for (library, owner, homes), names in sorted(members.items()):
    print(f"{library} defines members of {owner} (declared in {', '.join(homes)}): {', '.join(sorted(names))}")

for program in sorted(mixed):
    print(f"{program} defines malloc and also loads the shared allocator")

if loops or members or mixed:
    if mixed:
        print("A program with its own malloc sets the target property QL_OWN_MALLOC (CMakeLists.txt).")
    if loops:
        print("The lower library of each link that runs back up owns an interface the higher one fills.")
    if members:
        print("A class's members are defined in its own library; serve another library through a hook.")
    sys.exit(1)
print(f"{len(graph)} libraries: every link runs one way and every class is defined in its own library; "
      "no program mixes two allocators")
