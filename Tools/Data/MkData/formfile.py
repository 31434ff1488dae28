"""Form files: the profile text the frame system reads forms from.

A form file is UTF-16 little-endian text with a byte-order mark and CRLF
lines: one section per form, "DefSize=width,height" for the design size and
one key per control, "name=x,y,width,height[,letters[,min width[,min
height]]]" (x and y top-down from the parent's top-left, letters from
B, L, R, T and S). Shared by the form model (Tools/Refs/Engine/Frame/frame-form-model) and the
data maker (mkdata.py).
"""


def ini_text(sections):
    """sections: list of (name, [(key, [fields])]) -> UTF-16LE bytes."""
    lines = []
    for name, keys in sections:
        lines.append("[%s]" % name)
        for key, fields in keys:
            lines.append("%s=%s" % (key, ",".join(str(f) for f in fields)))
        lines.append("")
    return b"\xff\xfe" + "\r\n".join(lines).encode("utf-16-le")


def _int(value, what):
    if isinstance(value, bool) or not isinstance(value, int):
        raise ValueError("%s: %r is not a whole number" % (what, value))
    return value


def control_fields(control):
    """The value fields of one control of a JSON form description:
    {"name", "rect": [x, y, w, h], "anchors": letters, "min": [w, h]}; the
    trailing fields are written only as far as they are given."""
    name = control["name"]
    if len(control["rect"]) != 4:
        raise ValueError("control %s: rect needs x, y, width and height" % name)
    fields = [_int(v, "control %s rect" % name) for v in control["rect"]]
    anchors = control.get("anchors")
    minimum = control.get("min")
    if anchors is not None or minimum is not None:
        fields.append(anchors or "")
    if minimum is not None:
        if len(minimum) != 2:
            raise ValueError("control %s: min needs a width and a height" % name)
        fields += [_int(v, "control %s min" % name) for v in minimum]
    return fields


def sections_from_description(description):
    """A JSON form description {"forms": [{"name", "design": [w, h],
    "controls": [...]}]} as the sections of ini_text; a form without a
    design size gets no DefSize key."""
    sections = []
    for form in description["forms"]:
        keys = []
        if "design" in form:
            if len(form["design"]) != 2:
                raise ValueError("form %s: design needs a width and a height" % form["name"])
            keys.append(("DefSize", [_int(v, "form %s design" % form["name"]) for v in form["design"]]))
        for control in form.get("controls", []):
            keys.append((control["name"], control_fields(control)))
        sections.append((form["name"], keys))
    return sections
