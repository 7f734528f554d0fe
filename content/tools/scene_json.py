"""Scene-file builders shared by the content generators: a node and a component as the scene
format writes them."""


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
