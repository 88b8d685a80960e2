"""Building blocks the scene generators share: interface rectangles, images, texts and a
canvas with its views. Each returns plain data for scene_json to write."""

INK = "#2b2440"


def rect(anchor_min=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5), pos=(0, 0), size=(100, 100)):
    return {"type": "RectTransform", "fields": {
        "anchorMin": list(anchor_min), "anchorMax": list(anchor_max or anchor_min),
        "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}}


def stretch(inset=0):
    """Fills the parent, `inset` canvas units in from every edge."""
    return rect((0, 0), (1, 1), (0.5, 0.5), (0, 0), (-2 * inset, -2 * inset))


def image(sprite=None, color=None, raycast=True, preserve=True):
    f = {"raycastTarget": raycast}
    if sprite:
        f["sprite"] = sprite
        f["preserveAspect"] = preserve
    if color:
        f["color"] = color
    return {"type": "Image", "fields": f}


def text(value, size, key=None, color=INK, align="MiddleCenter", style="Bold"):
    """A label that shrinks to fit down to half its size; with `key`, it follows the language."""
    comps = [{"type": "Text", "fields": {
        "text": value, "fontSize": size, "alignment": align, "fontStyle": style, "color": color,
        "raycastTarget": False, "horizontalOverflow": "Wrap", "bestFit": True,
        "minSize": max(10, size // 2), "maxSize": size}}]
    if key:
        comps.append({"type": "MultiText", "fields": {"text_key": key}})
    return comps


def view_canvas(name, sorting_order, views, children, appear_sound="appear"):
    """A game's own canvas scaled like the shell's, with a ViewSystem over `views`: pairs of a
    view name and the path of its canvas group; the first animates its children in."""
    return {"name": name, "components": [
        {"type": "RectTransform"},
        {"type": "Canvas", "fields": {"sortingOrder": sorting_order}},
        {"type": "CanvasScaler", "fields": {
            "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1920, 1080],
            "screenMatchMode": "MatchWidthOrHeight", "matchWidthOrHeight": 0.5}},
        {"type": "ViewSystem", "fields": {
            "Views": [{"name": view, "canvasGroup": group, "animate_childs": i == 0}
                      for i, (view, group) in enumerate(views)],
            "appearSound": appear_sound}}],
        "children": children}


def view(name, children=()):
    """One view of a view canvas: a full-size canvas group, hidden until its view is chosen."""
    v = {"name": name, "components": [stretch(), {"type": "CanvasGroup", "fields": {"alpha": 0}}]}
    if children:
        v["children"] = list(children)
    return v


# Animator clips: a key of a single-valued track (with the ease of the segment that arrives at
# it), and a track of keys for a property of the object at `path` under the animator.
def key(t, v, ease=None):
    k = {"time": t, "value": v}
    if ease:
        k["ease"] = ease
    return k


def track(path, prop, keys):
    return {"path": path, "property": prop, "keys": keys}
