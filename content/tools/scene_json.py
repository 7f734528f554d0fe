"""Scene-file builders shared by the content generators: a node and a component as the scene
format writes them, and writing or checking the generated files."""

import os
import sys


def node(name, components=None, children=None, position=None, rotation=None, active=True, tag=None,
         layer=None, scale=None):
    n = {"name": name}
    if tag is not None:
        n["tag"] = tag
    if layer is not None:
        n["layer"] = layer
    if not active:
        n["active"] = False
    if position is not None:
        n["position"] = [float(v) for v in position]
    if rotation is not None:
        n["rotation"] = [float(v) for v in rotation]
    if scale is not None:
        n["scale"] = [float(v) for v in scale]
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def comp(type_name, **fields):
    c = {"type": type_name}
    c.update(fields)
    return c


def write_or_check(outputs, check):
    """Writes each (path, text or bytes) of `outputs`, or with `check` only compares them with the
    files on disk; returns 1 when a file is missing or out of date, else 0."""
    status = 0
    for path, text in outputs:
        binary = isinstance(text, bytes)
        if check:
            try:
                with open(path, "rb" if binary else "r", **({} if binary else {"encoding": "utf-8"})) as f:
                    if f.read() != text:
                        print("out of date: " + path, file=sys.stderr)
                        status = 1
            except FileNotFoundError:
                print("missing: " + path, file=sys.stderr)
                status = 1
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb" if binary else "w", **({} if binary else {"encoding": "utf-8"})) as f:
            f.write(text)
    return status
