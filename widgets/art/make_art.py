#!/usr/bin/env python3
"""Writes the program's SVG artwork into this folder. Run it after changing a picture here.

One flat style: toolbar blue #147798, accent #006DA2, greys #484848 / #898989 / #F0F0F0,
text in DejaVu Sans. Lit pictures are the same shape in a lighter, highlighted colour.
Sizes are the pixel sizes of the places the pictures fill (15 twips = 1 px).
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = "DejaVu Sans"
TOOLBAR = "#147798"
ACCENT = "#006DA2"
ACCENT_LIT = "#1E8FC8"
DARK = "#484848"
MID = "#898989"
LIGHT = "#F0F0F0"
STOP = "#C8553D"
STOP_LIT = "#E0705A"
GO = "#2E8B57"
GO_LIT = "#3FAE6F"


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            f'{body}\n</svg>\n')


def text(x, y, s, size, fill, weight="normal", anchor="middle", opacity=None):
    extra = f' fill-opacity="{opacity}"' if opacity is not None else ""
    return (f'<text x="{x}" y="{y}" font-family="{FONT}" font-size="{size}" font-weight="{weight}" '
            f'fill="{fill}" text-anchor="{anchor}"{extra}>{s}</text>')


def rrect(x, y, w, h, r, fill, stroke=None, sw=1, opacity=None):
    s = f' stroke="{stroke}" stroke-width="{sw}"' if stroke else ""
    o = f' fill-opacity="{opacity}"' if opacity is not None else ""
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" ry="{r}" fill="{fill}"{s}{o}/>'


def write(name, content):
    with open(os.path.join(HERE, name + ".svg"), "w", encoding="utf-8") as f:
        f.write(content)


# Icons drawn in a 24x24 box, placed with a translate and scale.
def icon(kind, x, y, size, colour):
    s = size / 24.0
    paths = {
        "search": f'<circle cx="10" cy="10" r="6.5" fill="none" stroke="{colour}" stroke-width="2.6"/>'
                  f'<path d="M15 15 L21 21" stroke="{colour}" stroke-width="3" stroke-linecap="round"/>',
        "stop": f'<rect x="5" y="5" width="14" height="14" rx="2.5" fill="{colour}"/>',
        "check": f'<path d="M4 12.5 L10 18 L20 6" fill="none" stroke="{colour}" stroke-width="3.2" '
                 f'stroke-linecap="round" stroke-linejoin="round"/>',
        "rescan": f'<path d="M19 12 A7 7 0 1 1 16.5 6.6" fill="none" stroke="{colour}" stroke-width="2.6" '
                  f'stroke-linecap="round"/><path d="M13.5 3.5 L19.5 5 L17 10.5 Z" fill="{colour}"/>',
        "folder": f'<path d="M2 6 Q2 4 4 4 L9 4 L11 6.5 L20 6.5 Q22 6.5 22 8.5 L22 18 Q22 20 20 20 L4 20 '
                  f'Q2 20 2 18 Z" fill="{colour}"/>',
        "tools": f'<path d="M4 7 H20 M4 12 H20 M4 17 H20" stroke="{colour}" stroke-width="2.6" '
                 f'stroke-linecap="round"/><circle cx="9" cy="7" r="2.4" fill="{colour}"/>'
                 f'<circle cx="15" cy="12" r="2.4" fill="{colour}"/><circle cx="8" cy="17" r="2.4" fill="{colour}"/>',
        "plus": f'<path d="M12 5 V19 M5 12 H19" stroke="{colour}" stroke-width="3" stroke-linecap="round"/>',
        "cross": f'<path d="M6.5 6.5 L17.5 17.5 M17.5 6.5 L6.5 17.5" stroke="{colour}" stroke-width="3" '
                 f'stroke-linecap="round"/>',
        "photos": f'<rect x="5" y="3" width="16" height="13" rx="2" fill="none" stroke="{colour}" stroke-width="1.8"/>'
                  f'<rect x="2" y="7" width="16" height="13" rx="2" fill="{colour}"/>'
                  f'<path d="M4 18 L8.5 12.5 L11.5 15.5 L13.5 13.5 L16.5 18 Z" fill="#FFFFFF" fill-opacity="0.85"/>'
                  f'<circle cx="6.5" cy="10.5" r="1.4" fill="#FFFFFF" fill-opacity="0.85"/>',
        "trash": f'<path d="M5 7 H19 M9.5 7 V4.5 H14.5 V7" fill="none" stroke="{colour}" stroke-width="2" '
                 f'stroke-linejoin="round"/><path d="M6.5 8.5 H17.5 L16.5 20.5 H7.5 Z" fill="{colour}"/>',
    }
    return f'<g transform="translate({x},{y}) scale({s:.4f})">{paths[kind]}</g>'


def big_button(name, w, h, label, kind, fill, lit, text_colour="#FFFFFF"):
    """A large rounded button with an icon and a word; the lit variant is lighter with a glow ring."""
    for suffix, colour, ring in (("", fill, False), ("Click", lit, True)):
        size = round(h * 0.42)
        # DejaVu Sans Bold runs about 0.66 em per character; shrink long words to fit.
        fs = min(h * 0.29, (w - size - 40) / (len(label) * 0.66))
        tw = len(label) * fs * 0.66
        total = size + 10 + tw
        ix = (w - total) / 2
        body = rrect(1, 1, w - 2, h - 2, h * 0.22, colour)
        if ring:
            body += rrect(2, 2, w - 4, h - 4, h * 0.2, "none", stroke="#FFFFFF", sw=2)
        body += icon(kind, ix, (h - size) / 2, size, text_colour)
        body += text(ix + size + 10, h / 2 + fs * 0.36, label, round(fs, 1), text_colour, "bold", "start")
        write(name + suffix if suffix else name, svg(w, h, body))


def step_buttons():
    titles = {1: "Select Folder(s)", 2: "Scan Summary", 3: "Manage Duplicates"}
    w, h = 217, 42
    for n, title in titles.items():
        white = rrect(0.5, 0.5, w - 1, h - 1, 7, "#FFFFFF")
        white += f'<circle cx="22" cy="21" r="14" fill="{TOOLBAR}"/>'
        white += text(22, 26.5, str(n), 15, "#FFFFFF", "bold")
        white += text(44, 16, f"STEP {n}", 9, MID, "bold", "start")
        white += text(44, 32, title, 13, TOOLBAR, "bold", "start")
        write(f"imgMainWhite{n}", svg(w, h, white))
        blue = rrect(0.5, 0.5, w - 1, h - 1, 7, "#FFFFFF", opacity=0.08)
        blue += rrect(0.5, 0.5, w - 1, h - 1, 7, "none", stroke="#FFFFFF", sw=1)
        blue = blue.replace('stroke="#FFFFFF" stroke-width="1"', 'stroke="#FFFFFF" stroke-width="1" stroke-opacity="0.35"')
        blue += f'<circle cx="22" cy="21" r="14" fill="#FFFFFF" fill-opacity="0.9"/>'
        blue += text(22, 26.5, str(n), 15, TOOLBAR, "bold")
        blue += text(44, 16, f"STEP {n}", 9, "#FFFFFF", "bold", "start", opacity=0.7)
        blue += text(44, 32, title, 13, "#FFFFFF", "bold", "start")
        write(f"imgMainBlue{n}", svg(w, h, blue))


def menu_button():
    w, h = 40, 34
    bars = "".join(f'<rect x="10" y="{y}" width="20" height="3" rx="1.5" fill="#FFFFFF"/>' for y in (9.5, 15.5, 21.5))
    write("imgMenuNormal", svg(w, h, bars))
    write("imgMenuOver", svg(w, h, rrect(1, 1, w - 2, h - 2, 6, "#FFFFFF", opacity=0.22) + bars))


def small_round(name, kind, fill, lit):
    w = h = 17
    for suffix, colour in (("Normal", fill), ("Click", lit)):
        body = f'<circle cx="8.5" cy="8.5" r="8" fill="{colour}"/>' + icon(kind, 3, 3, 11, "#FFFFFF")
        write(name + suffix, svg(w, h, body))


def link_button(name, w, h, label, kind):
    """The small text links above the folder lists: accent text, with a tiny icon where it fits;
    lit = darker and underlined."""
    fs = 9.5
    text_width = len(label) * fs * 0.6
    with_icon = text_width + h + 1 <= w
    for suffix, colour, underline in (("", ACCENT, False), ("Click", TOOLBAR, True)):
        body = icon(kind, 0, 1, h - 2, colour) if with_icon else ""
        x = h + 1 if with_icon else (w - text_width) / 2
        body += text(x, h - 2.2, label, fs, colour, "normal", "start")
        if underline:
            body += f'<rect x="{x}" y="{h - 1}" width="{min(text_width, w - x)}" height="1" fill="{colour}"/>'
        write(name + suffix, svg(w, h, body))


def pill_button(name, w, h, label, kind=None):
    for suffix, colour in (("", ACCENT), ("Click", ACCENT_LIT)):
        body = rrect(0.5, 0.5, w - 1, h - 1, h / 2 - 1, colour)
        fs = round(h * 0.5)
        if kind:
            isz = h * 0.62
            tw = len(label) * fs * 0.6
            ix = (w - isz - 5 - tw) / 2
            body += icon(kind, ix, (h - isz) / 2, isz, "#FFFFFF")
            body += text(ix + isz + 5, h / 2 + fs * 0.36, label, fs, "#FFFFFF", "bold", "start")
        else:
            body += text(w / 2, h / 2 + fs * 0.36, label, fs, "#FFFFFF", "bold")
        write(name + suffix, svg(w, h, body))


def switch():
    w, h = 40, 19
    on = rrect(0.5, 0.5, w - 1, h - 1, 9, ACCENT) + '<circle cx="30.5" cy="9.5" r="7" fill="#FFFFFF"/>'
    on += text(12.5, 13, "ON", 7, "#FFFFFF", "bold")
    off = rrect(0.5, 0.5, w - 1, h - 1, 9, "#C4C4C4") + '<circle cx="9.5" cy="9.5" r="7" fill="#FFFFFF"/>'
    off += text(27.5, 13, "OFF", 7, "#FFFFFF", "bold")
    write("imgOn", svg(w, h, on))
    write("imgOff", svg(w, h, off))


def heading():
    w, h = 169, 14
    body = f'<rect x="0" y="6.5" width="34" height="1" fill="{MID}"/>'
    body += f'<rect x="135" y="6.5" width="34" height="1" fill="{MID}"/>'
    body += text(w / 2, 11.5, "Image Formats", 11.5, ACCENT, "bold")
    write("imgImageFormats", svg(w, h, body))


def banner():
    w, h = 663, 100
    body = rrect(1, 1, w - 2, h - 2, 14, "#EEF6F9", stroke="#B9D8E4", sw=1.5)
    body += f'<circle cx="62" cy="50" r="32" fill="{TOOLBAR}"/>'
    body += icon("folder", 44, 32, 36, "#FFFFFF")
    body += text(114, 45, "Select folders in Step 1 and click Scan", 22, ACCENT, "bold", "start")
    body += text(114, 71, "New to Tallowmere? Click here for the online tutorials.", 13, DARK, "normal", "start")
    write("imgReturnStep1", svg(w, h, body))


def busy(name, w, h, label):
    body = rrect(0.5, 0.5, w - 1, h - 1, h / 2 - 1, "#FFFFFF", stroke=TOOLBAR, sw=1.5)
    cy = h / 2
    for k, op in enumerate((1.0, 0.65, 0.35)):
        body += f'<circle cx="{18 + k * 9}" cy="{cy}" r="3.3" fill="{TOOLBAR}" fill-opacity="{op}"/>'
    body += text(48, cy + 5, label, 14, DARK, "bold", "start")
    write(name, svg(w, h, body))


def brand_art(name, w, h, background, link_box, link_text):
    body = f'<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">' \
           f'<stop offset="0" stop-color="{background[0]}"/><stop offset="1" stop-color="{background[1]}"/>' \
           f'</linearGradient></defs>'
    body += f'<rect x="0" y="0" width="{w}" height="{h}" fill="url(#g)"/>'
    x, y, lw, lh = link_box
    body += text(x + lw - 4, y + lh * 0.72, link_text, 10, "#FFFFFF", "bold", "end", opacity=0.85)
    underline = len(link_text) * 10 * 0.66
    body += f'<rect x="{x + lw - 4 - underline}" y="{y + lh * 0.72 + 2.5}" width="{underline}" height="1" ' \
            f'fill="#FFFFFF" fill-opacity="0.6"/>'
    cx = w / 2
    body += f'<circle cx="{cx}" cy="{h * 0.36}" r="38" fill="{TOOLBAR}"/>'
    body += f'<circle cx="{cx}" cy="{h * 0.36}" r="38" fill="none" stroke="#FFFFFF" stroke-opacity="0.25" stroke-width="2"/>'
    body += icon("photos", cx - 24, h * 0.36 - 24, 48, "#FFFFFF")
    body += text(cx, h * 0.68, "Tallowmere", 34, "#FFFFFF", "bold")
    body += text(cx, h * 0.68 + 22, "Duplicate Photo Finder", 13, "#9CD3E6", "normal")
    return body


def splash_and_about():
    w, h = 401, 257
    body = brand_art("imgSplash", w, h, ("#000000", "#0B2430"), (320, 0, 81, 33), "Website")
    body += text(w / 2, h - 14, "Finding your duplicate photos...", 10, MID, "normal")
    write("imgSplash", svg(w, h, body))
    w, h = 399, 254
    body = brand_art("imgAbout", w, h, ("#0B3D52", TOOLBAR), (320, 4, 73, 17), "Website")
    body += text(16, h - 14, "Copyright \u00a9 Tallowmere", 10, "#FFFFFF", "normal", "start", opacity=0.8)
    write("imgAbout", svg(w, h, body))


def window_icon():
    body = rrect(2, 2, 60, 60, 14, TOOLBAR) + icon("photos", 12, 12, 40, "#FFFFFF")
    write("imgIcon", svg(64, 64, body))


def dialog_pictures():
    for name, label, fill, lit in (("imgYes", "Yes", ACCENT, ACCENT_LIT), ("imgNo", "No", MID, "#A8A8A8")):
        for suffix, colour in (("Normal", fill), ("Click", lit)):
            body = rrect(0.5, 0.5, 116, 36, 8, colour) + text(58.5, 24, label, 15, "#FFFFFF", "bold")
            write(name + suffix, svg(117, 37, body))
    write("imgOptionSelected", svg(16, 15, f'<circle cx="8" cy="7.5" r="6.5" fill="#FFFFFF" stroke="{ACCENT}" '
                                           f'stroke-width="1.5"/><circle cx="8" cy="7.5" r="3.5" fill="{ACCENT}"/>'))
    write("imgOptionEmpty", svg(16, 15, f'<circle cx="8" cy="7.5" r="6.5" fill="#FFFFFF" stroke="{MID}" '
                                        f'stroke-width="1.5"/>'))
    write("imgRecycle", svg(94, 123, rrect(4, 4, 86, 115, 12, "#EEF6F9", stroke="#B9D8E4", sw=1.5)
                            + icon("rescan", 17, 24, 60, GO) + text(47, 108, "Trash", 12, DARK, "bold")))
    write("imgDelete", svg(109, 113, rrect(4, 4, 101, 105, 12, "#FBEFEC", stroke="#E9C2B9", sw=1.5)
                           + icon("trash", 24, 14, 60, STOP) + text(54.5, 98, "Delete", 12, DARK, "bold")))


def main():
    step_buttons()
    menu_button()
    small_round("imgAddSmall", "plus", ACCENT, ACCENT_LIT)
    small_round("imgRemoveSmall", "cross", MID, STOP)
    big_button("imgScan", 200, 60, "Scan", "search", ACCENT, ACCENT_LIT)
    link_button("imgAddFolder", 76, 12, "Add Folder", "plus")
    link_button("imgRemoveFolder", 53, 12, "Remove", "cross")
    link_button("imgClearList", 32, 12, "Clear", "cross")
    pill_button("imgSelectFolder", 129, 21, "Select Folders", "folder")
    pill_button("imgSelect", 65, 25, "Select")
    switch()
    heading()
    big_button("imgStop", 215, 73, "Stop", "stop", STOP, STOP_LIT)
    big_button("imgFix", 217, 75, "Fix Duplicates", "check", GO, GO_LIT)
    big_button("imgRescanBig", 215, 73, "Rescan", "rescan", ACCENT, ACCENT_LIT)
    big_button("imgRescan", 151, 37, "Rescan", "rescan", TOOLBAR, ACCENT_LIT)
    big_button("imgManage", 215, 73, "Manage", "tools", ACCENT, ACCENT_LIT)
    banner()
    busy("imgCreatingList", 245, 38, "Creating the list...")
    busy("imgDeletingFiles", 260, 36, "Deleting files...")
    busy("imgMovingFiles", 244, 36, "Moving files...")
    busy("imgCopying", 267, 38, "Copying files...")
    splash_and_about()
    dialog_pictures()
    window_icon()


if __name__ == "__main__":
    main()
