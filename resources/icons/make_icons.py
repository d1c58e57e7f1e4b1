#!/usr/bin/env python3
"""Draws the file-type pictures of the lists (16x16 and 32x32 PNG) from small SVG sources.

Run by hand after changing a picture: python3 make_icons.py (needs rsvg-convert). The SVGs and PNGs
it writes are kept in the repository, so building needs neither this script nor rsvg-convert.
"""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))

PAGE = ('<path d="M3 .5h7l3.5 3.5v11.5H3z" fill="#fff" stroke="#6b7280"/>'
        '<path d="M10 .5v3.5h3.5" fill="#e5e7eb" stroke="#6b7280" stroke-linejoin="round"/>')
LINES = '<path d="M5 6.5h6M5 8.5h6M5 10.5h6M5 12.5h4" stroke="{c}" stroke-width="1"/>'


def page(inner="", color=None):
    """A page with a folded corner; `color` paints a band at its foot."""
    band = f'<rect x="3.5" y="10.5" width="9.5" height="4.5" fill="{color}"/>' if color else ""
    return PAGE + band + inner


ICONS = {
    "folder": '<path d="M.5 3.5v10.5a1 1 0 0 0 1 1h13a1 1 0 0 0 1-1V5.5a1 1 0 0 0-1-1H7.5L6 2.5H1.5a1 1 0 0 0-1 1z"'
              ' fill="#f4c542" stroke="#b7871b"/><path d="M.5 6.5h15" stroke="#b7871b"/>',
    "file": page(),
    "link": page('<path d="M5 13.5c0-4 2-5.5 5-5.5" fill="none" stroke="#2563eb" stroke-width="1.6"/>'
                 '<path d="M8.5 5.5l3.5 2.5-3.5 2.5z" fill="#2563eb"/>'),
    "program": '<rect x=".5" y="2.5" width="15" height="11" rx="1" fill="#fff" stroke="#374151"/>'
               '<rect x="1" y="3" width="14" height="2.5" fill="#2563eb"/>'
               '<path d="M4 8.5l2 1.5-2 1.5" fill="none" stroke="#374151" stroke-width="1.2"/>'
               '<path d="M7.5 12h4" stroke="#374151" stroke-width="1.2"/>',
    "settings": page('<circle cx="8.25" cy="10" r="2.6" fill="none" stroke="#4b5563" stroke-width="2.2"'
                     ' stroke-dasharray="1.2 .85"/><circle cx="8.25" cy="10" r="1.2" fill="#4b5563"/>'),
    "font": page('<text x="8.25" y="14" font-family="DejaVu Serif, serif" font-weight="bold" font-size="9"'
                 ' text-anchor="middle" fill="#b91c1c">A</text>'),
    "library": page('<rect x="4.5" y="7.5" width="3" height="3" fill="#a78bfa" stroke="#6d28d9"/>'
                    '<rect x="8.5" y="7.5" width="3" height="3" fill="#a78bfa" stroke="#6d28d9"/>'
                    '<rect x="6.5" y="11.5" width="3" height="3" fill="#a78bfa" stroke="#6d28d9"/>'),
    "java-archive": '<rect x="1.5" y="4.5" width="13" height="10" fill="#d6a15c" stroke="#7c4a15"/>'
                    '<path d="M1.5 4.5l2-3h9l2 3" fill="#e8bf86" stroke="#7c4a15"/>'
                    '<path d="M6 8h4v3a2 2 0 0 1-4 0z" fill="#fff" stroke="#7c4a15"/>'
                    '<path d="M10 8.7h.8a1 1 0 0 1 0 2H10" fill="none" stroke="#7c4a15"/>',
    "web-page": '<circle cx="8" cy="8" r="6.8" fill="#dbeafe" stroke="#1d4ed8"/>'
                '<ellipse cx="8" cy="8" rx="3" ry="6.8" fill="none" stroke="#1d4ed8"/>'
                '<path d="M1.5 6h13M1.5 10h13" stroke="#1d4ed8"/>',
    "help": '<circle cx="8" cy="8" r="7" fill="#2563eb" stroke="#1e40af"/>'
            '<path d="M5.8 6.2a2.2 2.2 0 1 1 3 2c-.6.3-.8.7-.8 1.4v.6" fill="none" stroke="#fff" stroke-width="1.6"'
            ' stroke-linecap="round"/><circle cx="8" cy="12.3" r="1" fill="#fff"/>',
    "certificate": page('<path d="M6.2 11.5l-1 3.5 1.6-.8 1 1.3.6-3.5M10.3 11.5l1 3.5-1.6-.8-1 1.3-.6-3.5"'
                        ' fill="#dc2626"/><circle cx="8.25" cy="9.5" r="2.7" fill="#facc15" stroke="#b45309"/>'),
    "text": page(LINES.format(c="#4b5563")),
    "video": '<rect x=".5" y="2.5" width="15" height="11" rx="1" fill="#374151" stroke="#111827"/>'
             '<path d="M2 4h1M2 7h1M2 10h1M2 12.5h1M13 4h1M13 7h1M13 10h1M13 12.5h1" stroke="#d1d5db"/>'
             '<path d="M6.3 5.3l4.2 2.7-4.2 2.7z" fill="#a78bfa"/>',
    "image": '<rect x=".5" y="2.5" width="15" height="11" rx="1" fill="#bfdbfe" stroke="#1e40af"/>'
             '<path d="M1 13l4.5-5 3 3.2 2-2 4.5 3.8v.5H1z" fill="#16a34a"/>'
             '<circle cx="11.5" cy="5.8" r="1.5" fill="#facc15"/>',
    "audio": '<path d="M6 12.5V3.5l8-2v9" fill="none" stroke="#c2410c" stroke-width="1.6"/>'
             '<ellipse cx="4.2" cy="12.5" rx="2.4" ry="1.9" fill="#ea580c"/>'
             '<ellipse cx="12.2" cy="10.5" rx="2.4" ry="1.9" fill="#ea580c"/>',
    "archive": '<rect x="1.5" y="2.5" width="13" height="12" rx="1" fill="#fcd34d" stroke="#92400e"/>'
               '<path d="M8 2.5v3M7 4h2M8 5.5v1.5M7 6.5h2M8 7.5v1" stroke="#92400e"/>'
               '<rect x="6.5" y="8.5" width="3" height="3.5" fill="#fff" stroke="#92400e"/>',
    "disc-image": '<circle cx="8" cy="8" r="7" fill="#e5e7eb" stroke="#4b5563"/>'
                  '<path d="M8 2.5a5.5 5.5 0 0 1 5.5 5.5" fill="none" stroke="#93c5fd" stroke-width="1.5"/>'
                  '<circle cx="8" cy="8" r="2" fill="#fff" stroke="#4b5563"/>',
    "source-code": page('<path d="M6.5 7.5l-2 2.5 2 2.5M10 7.5l2 2.5-2 2.5" fill="none" stroke="#0f766e"'
                        ' stroke-width="1.3"/>'),
    "mail": '<rect x=".5" y="3.5" width="15" height="9" rx=".5" fill="#fff" stroke="#374151"/>'
            '<path d="M.8 3.8L8 9l7.2-5.2" fill="none" stroke="#374151"/>'
            '<path d="M.8 12.2l5.5-4.5M15.2 12.2l-5.5-4.5" stroke="#9ca3af"/>',
    "spreadsheet": page('<rect x="4.5" y="6.5" width="7.5" height="7" fill="#dcfce7" stroke="#15803d"/>'
                        '<path d="M4.5 9h7.5M4.5 11.3h7.5M7 6.5v7M9.5 6.5v7" stroke="#15803d" stroke-width=".8"/>'),
    "document": page(LINES.format(c="#1d4ed8"), None) + '<rect x="3.5" y="1" width="3" height="3" fill="#1d4ed8"/>',
    "presentation": page('<rect x="4.5" y="6.5" width="7.5" height="5" fill="#ffedd5" stroke="#c2410c"/>'
                         '<path d="M6 10.5V9M7.8 10.5V7.8M9.6 10.5V8.5" stroke="#c2410c" stroke-width="1.1"/>'
                         '<path d="M8.25 11.5v2.5" stroke="#c2410c"/>'),
    "pdf": page('<path d="M5.5 13.5c1-2 2.5-5 2.5-7s-1 0 0 2 2.5 3.5 4 3.3-2.8-.6-5 .4-2 1.5-1.5 1.3z"'
                ' fill="none" stroke="#dc2626" stroke-width="1" stroke-linejoin="round"/>'),
    "flash": '<rect x="1.5" y="1.5" width="13" height="13" rx="2" fill="#dc2626" stroke="#991b1b"/>'
             '<path d="M11.5 4c-3 0-3.5 1.5-4 4s-1.2 4-4 4M6 7.5h3.5" fill="none" stroke="#fff" stroke-width="1.6"/>',
    "installer": '<rect x="1.5" y="6.5" width="13" height="8" fill="#d6a15c" stroke="#7c4a15"/>'
                 '<path d="M1.5 6.5l2-2h9l2 2" fill="#e8bf86" stroke="#7c4a15"/>'
                 '<path d="M8 .5v6.5" stroke="#1d4ed8" stroke-width="2"/><path d="M4.5 5l3.5 4 3.5-4z" fill="#1d4ed8"/>',
    "command-script": '<rect x=".5" y="2.5" width="15" height="11" rx="1" fill="#111827" stroke="#374151"/>'
                      '<path d="M3 6l2.5 2L3 10" fill="none" stroke="#4ade80" stroke-width="1.3"/>'
                      '<path d="M7 10.5h5" stroke="#4ade80" stroke-width="1.3"/>',
    "shortcut": '<rect x="1.5" y="1.5" width="13" height="13" rx="1" fill="#fff" stroke="#6b7280"/>'
                '<path d="M4.5 12c0-4 2-5.5 5-5.5" fill="none" stroke="#2563eb" stroke-width="1.6"/>'
                '<path d="M9 3.8l3.5 2.7L9 9.2z" fill="#2563eb"/>',
    "xml": page('<path d="M6.5 7.5l-2 2.5 2 2.5M10 7.5l2 2.5-2 2.5M9 7l-1.5 6" fill="none" stroke="#c2410c"'
                ' stroke-width="1.2"/>'),
}


def main():
    for name, body in ICONS.items():
        svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">'
               + body + '</svg>\n')
        svg_path = os.path.join(HERE, name + ".svg")
        with open(svg_path, "w") as f:
            f.write(svg)
        for size in (16, 32):
            suffix = "" if size == 16 else "@2x"
            subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o",
                            os.path.join(HERE, name + suffix + ".png"), svg_path], check=True)


if __name__ == "__main__":
    main()
