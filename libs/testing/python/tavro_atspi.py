"""What the Python tests that read a window through AT-SPI share (they need pyatspi)."""


def find(node, role, name, depth=0):
    """The first accessible below node (depth first) with that role and name, or None."""
    if node is None or depth > 40:
        return None
    try:
        if node.getRoleName() == role and node.name == name:
            return node
        for index in range(node.childCount):
            found = find(node.getChildAtIndex(index), role, name, depth + 1)
            if found:
                return found
    except Exception:  # a widget that went away while we looked
        return None
    return None
