#!/usr/bin/env python3
"""Checks the form's geometry as `window_probe layout` printed it, with both sub-forms
shown: every field and the drop-down lie inside the form (the client area less the
outer margin of 18 at 96 DPI) and every control inside the client area, the drop-down
is as tall as the fields, the two sub-forms put their fields and their "암호" labels on
the same columns and end where the fields above them end, the folder row's field and
button are as tall as each other, and the log box stands 4 (at 96 DPI) below its label.

usage: check_layout.py LAYOUT_FILE     exit status 1 with the faults listed
"""
import sys


def main():
    controls = []
    dpi = width = client_height = None
    with open(sys.argv[1], encoding="utf-8") as layout:
        for line in layout:
            words = line.rstrip("\n").split(" ", 8)
            if words[0] == "window":
                dpi, width, client_height = int(words[1]), int(words[2]), int(words[3])
            elif words[0] == "control":
                controls.append(dict(kind=words[2].lower(), visible=words[3] == "1", left=int(words[4]),
                                     top=int(words[5]), right=int(words[6]), bottom=int(words[7]),
                                     text=words[8] if len(words) > 8 else ""))
    if dpi is None:
        sys.exit("no window line in the layout")
    margin = (18 * dpi + 48) // 96
    faults = []

    def after(label, nth=0):
        """The control created right after the nth label with this text."""
        found = [i for i, c in enumerate(controls) if c["kind"] == "static" and c["text"] == label]
        if len(found) <= nth or found[nth] + 1 >= len(controls):
            faults.append(f"no control after the label {label!r} #{nth + 1}")
            return None
        return controls[found[nth] + 1]

    def label(text, nth=0):
        found = [c for c in controls if c["kind"] == "static" and c["text"] == text]
        return found[nth] if len(found) > nth else None

    for c in controls:
        if c["visible"] and c["kind"] in ("edit", "combobox"):
            if c["right"] > width - margin or c["left"] < margin:
                faults.append(f"{c['kind']} {c['text']!r} spans {c['left']}..{c['right']}, "
                              f"outside the form {margin}..{width - margin}")

    combo = next((c for c in controls if c["kind"] == "combobox"), None)
    name_field = after("주소록 이름")
    if combo and name_field and combo["bottom"] - combo["top"] != name_field["bottom"] - name_field["top"]:
        faults.append(f"the drop-down is {combo['bottom'] - combo['top']} high, "
                      f"the fields {name_field['bottom'] - name_field['top']}")

    pairs = [("the name fields", after("ID"), after("사용자")),
             ("the \"암호\" labels", label("암호", 0), label("암호", 1)),
             ("the password fields", after("암호", 0), after("암호", 1))]
    for what, login, ftp in pairs:
        if login and ftp and not (login["visible"] and ftp["visible"]):
            faults.append(f"{what}: not both sub-forms are shown")
        elif login and ftp and (login["left"], login["right"]) != (ftp["left"], ftp["right"]):
            faults.append(f"{what} of the two sub-forms differ: {login['left']}..{login['right']} "
                          f"and {ftp['left']}..{ftp['right']}")

    height = client_height
    for c in controls:
        if c["visible"] and (c["left"] < 0 or c["top"] < 0 or c["right"] > width or c["bottom"] > height):
            faults.append(f"{c['kind']} {c['text'][:20]!r} at {c['left']},{c['top']}..{c['right']},{c['bottom']} "
                          f"is cut off by the client area {width}x{height}")

    password = after("암호", 1)
    if name_field and password and password["visible"] and password["right"] != name_field["right"]:
        faults.append(f"the sub-forms end at {password['right']}, the fields above at {name_field['right']}")

    folder_field, browse = after("저장 폴더"), next((c for c in controls if c["text"] == "찾기"), None)
    if folder_field and browse and folder_field["bottom"] - folder_field["top"] != browse["bottom"] - browse["top"]:
        faults.append(f"the folder field is {folder_field['bottom'] - folder_field['top']} high, "
                      f"its button {browse['bottom'] - browse['top']}")

    log_label, log_box = label("실행 로그"), after("실행 로그")
    gap = (4 * dpi + 48) // 96
    if log_label and log_box and log_box["top"] - log_label["bottom"] != gap:
        faults.append(f"the log box stands {log_box['top'] - log_label['bottom']} below its label, not {gap}")

    for fault in faults:
        print(f"layout at {dpi} DPI: {fault}")
    if faults:
        sys.exit(1)
    print(f"layout at {dpi} DPI: every field inside the form, drop-down as tall as the fields, sub-forms aligned "
          f"to the form, one height per row, log box below its label")


if __name__ == "__main__":
    main()
