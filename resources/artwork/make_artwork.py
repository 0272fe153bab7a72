#!/usr/bin/env python3
"""Draws the editor's pictures: the pedal panel with its LED lit, the two
positions of the Color switch lever, and the LED dark, cut from the same
panel drawn with the LED off.

The editor is 401 x 477 pixels; the artwork is drawn at three times that
(1205 x 1430) and scaled down when painted. Positions below are in editor
pixels and converted with the same scales the editor uses.

Run: bash scripts/make-artwork.sh  (installs python3-pil, python3-numpy and
the URW fonts from Debian, then writes ../*.png)
"""

import math
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.dirname(HERE)

EDITOR_W, EDITOR_H = 401, 477
PANEL_W, PANEL_H = 1205, 1430
SX, SY = PANEL_W / EDITOR_W, PANEL_H / EDITOR_H
SS = 2  # supersampling factor for anti-aliasing

KNOBS = {  # pointer centres in editor pixels
    "Rate": (342.5, 113.5),
    "Phaser Depth": (92.5, 165.5),
    "Chorus Depth": (99.5, 262.5),
}
KNOB_BODY_RADIUS = 74  # panel pixels
SWITCH_CENTRE = (152, 343)  # editor pixels
SWITCH_MOUNT_DIAMETER = 46  # editor pixels
LED_CENTRE = (905, 820)  # panel pixels
FOOTSWITCH_CENTRE = (905, 1000)  # panel pixels
# The dark LED is a square of the panel around the LED, opaque out to where the
# lit LED's glow ends and fading into the panel beyond, so no edge shows.
# The editor draws it over the same panel pixels (LedDark.png's place there).
LED_PATCH_HALF_SIZE = 120  # panel pixels
LED_PATCH_OPAQUE_RADIUS = 96  # panel pixels; the glow ends at about 92

ROTARY_START = 1.2 * math.pi
ROTARY_END = 2.8 * math.pi

FONT_DIR = "/usr/share/fonts/opentype/urw-base35"
TITLE_FONT = os.path.join(FONT_DIR, "URWGothic-Demi.otf")
CAPTION_FONT = os.path.join(FONT_DIR, "URWGothic-Demi.otf")
SMALL_FONT = os.path.join(FONT_DIR, "URWGothic-Book.otf")

CREAM = (244, 234, 210)
INK = (26, 20, 34)


def panel_point(editor_xy):
    x, y = editor_xy
    return (x * SX, y * SY)


def font(path, size):
    if not os.path.exists(path):
        sys.exit(f"missing font {path}: install fonts-urw-base35")
    return ImageFont.truetype(path, size * SS)


def radial(shape, centre, radius):
    h, w = shape
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float32)
    return np.hypot(xs - centre[0], ys - centre[1]) / radius


def enamel_panel():
    """The painted enclosure: deep violet enamel with a faint vortex swirl."""
    w, h = PANEL_W * SS, PANEL_H * SS
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float32)
    nx, ny = xs / w, ys / h

    base = np.array([58, 30, 92], np.float32)
    deep = np.array([24, 12, 46], np.float32)
    shade = np.clip(0.25 + 0.9 * nx * 0.4 + 0.6 * ny * 0.6, 0, 1)[..., None]
    rgb = base * (1 - shade * 0.55) + deep * (shade * 0.55)

    # A vortex swirl centred low on the right, where no control sits.
    cx, cy = 0.70 * w, 0.60 * h
    dx, dy = xs - cx, ys - cy
    r = np.hypot(dx, dy) / w
    theta = np.arctan2(dy, dx)
    swirl = 0.5 + 0.5 * np.sin(theta * 3 + r * 38.0)
    fade = np.exp(-((r / 0.42) ** 2))
    glow = np.array([120, 70, 170], np.float32)
    rgb += (glow - rgb) * (swirl * fade * 0.22)[..., None]

    rng = np.random.default_rng(7)
    grain = rng.normal(0, 2.2, (h, w)).astype(np.float32)
    rgb += grain[..., None]
    return Image.fromarray(np.clip(rgb, 0, 255).astype(np.uint8), "RGB")


def rounded_frame(img):
    """Bevelled edge of the enclosure: a light rim and a darker inner line."""
    d = ImageDraw.Draw(img)
    w, h = img.size
    inset = 14 * SS
    d.rounded_rectangle([inset, inset, w - inset, h - inset], radius=60 * SS,
                        outline=(150, 120, 190), width=5 * SS)
    d.rounded_rectangle([inset + 10 * SS, inset + 10 * SS, w - inset - 10 * SS, h - inset - 10 * SS],
                        radius=52 * SS, outline=(20, 10, 36), width=3 * SS)


def screw(d, x, y, r=22):
    x, y, r = x * SS, y * SS, r * SS
    d.ellipse([x - r, y - r, x + r, y + r], fill=(170, 168, 176), outline=(60, 58, 66), width=2 * SS)
    d.ellipse([x - r * 0.8, y - r * 0.8, x + r * 0.8, y + r * 0.8], fill=(198, 196, 204))
    d.line([x - r * 0.6, y - r * 0.3, x + r * 0.6, y + r * 0.3], fill=(70, 68, 76), width=4 * SS)


def knob_body(img, centre):
    """A dark knurled knob with a scale of dots around its travel."""
    cx, cy = centre[0] * SS, centre[1] * SS
    r = KNOB_BODY_RADIUS * SS
    d = ImageDraw.Draw(img)

    for i in range(11):
        angle = ROTARY_START + (ROTARY_END - ROTARY_START) * i / 10
        dist = r + 26 * SS
        px, py = cx + math.sin(angle) * dist, cy - math.cos(angle) * dist
        dot = (7 if i in (0, 10) else 4.5) * SS
        d.ellipse([px - dot, py - dot, px + dot, py + dot], fill=CREAM)

    shadow = Image.new("L", img.size, 0)
    ImageDraw.Draw(shadow).ellipse([cx - r - 6 * SS, cy - r + 8 * SS, cx + r + 2 * SS, cy + r + 16 * SS], fill=150)
    shadow = shadow.filter(ImageFilter.GaussianBlur(10 * SS))
    img.paste(Image.new("RGB", img.size, (8, 4, 14)), (0, 0), shadow)

    d = ImageDraw.Draw(img)
    teeth = 48
    for i in range(teeth):
        a0 = 2 * math.pi * i / teeth
        a1 = 2 * math.pi * (i + 0.5) / teeth
        pts = [(cx, cy)]
        for a in np.linspace(a0, a1, 4):
            pts.append((cx + math.cos(a) * r, cy + math.sin(a) * r))
        d.polygon(pts, fill=(34, 32, 38))
    d.ellipse([cx - r * 0.97, cy - r * 0.97, cx + r * 0.97, cy + r * 0.97], fill=(22, 21, 26))

    cap = np.clip(1 - radial((2 * r, 2 * r), (r * 0.8, r * 0.7), r * 1.3), 0, 1)
    cap_rgb = (18 + 30 * cap)[..., None] * np.array([1.0, 0.98, 1.06])
    cap_img = Image.fromarray(np.clip(cap_rgb, 0, 255).astype(np.uint8), "RGB")
    mask = Image.new("L", (2 * r, 2 * r), 0)
    inner = r * 0.80
    ImageDraw.Draw(mask).ellipse([r - inner, r - inner, r + inner, r + inner], fill=255)
    img.paste(cap_img, (int(cx - r), int(cy - r)), mask)
    d.ellipse([cx - inner, cy - inner, cx + inner, cy + inner], outline=(58, 56, 64), width=2 * SS)


def switch_mount(img, centre, diameter):
    cx, cy = centre[0] * SS, centre[1] * SS
    r = diameter / 2 * SS
    d = ImageDraw.Draw(img)
    shadow = Image.new("L", img.size, 0)
    ImageDraw.Draw(shadow).ellipse([cx - r - 4 * SS, cy - r + 8 * SS, cx + r, cy + r + 12 * SS], fill=140)
    img.paste(Image.new("RGB", img.size, (8, 4, 14)), (0, 0), shadow.filter(ImageFilter.GaussianBlur(8 * SS)))
    d = ImageDraw.Draw(img)
    hexagon = [(cx + math.cos(math.pi / 6 + k * math.pi / 3) * r, cy + math.sin(math.pi / 6 + k * math.pi / 3) * r)
               for k in range(6)]
    d.polygon(hexagon, fill=(150, 148, 158), outline=(70, 68, 78))
    ri = r * 0.72
    d.ellipse([cx - ri, cy - ri, cx + ri, cy + ri], fill=(196, 194, 204), outline=(90, 88, 98), width=2 * SS)
    rh = r * 0.36
    d.ellipse([cx - rh, cy - rh, cx + rh, cy + rh], fill=(40, 38, 46))


def led(img, x, y, lit=True):
    """The effect LED in its bezel: lit with a glow on the panel, or dark."""
    cx, cy, r = x * SS, y * SS, 16 * SS
    if lit:
        glow = Image.new("L", img.size, 0)
        ImageDraw.Draw(glow).ellipse([cx - 3 * r, cy - 3 * r, cx + 3 * r, cy + 3 * r], fill=90)
        img.paste(Image.new("RGB", img.size, (255, 60, 90)), (0, 0), glow.filter(ImageFilter.GaussianBlur(18 * SS)))
    lens, highlight = ((220, 30, 60), (255, 170, 180)) if lit else ((74, 16, 30), (128, 82, 94))
    d = ImageDraw.Draw(img)
    d.ellipse([cx - r - 5 * SS, cy - r - 5 * SS, cx + r + 5 * SS, cy + r + 5 * SS], fill=(150, 148, 158))
    d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=lens)
    d.ellipse([cx - r * 0.45, cy - r * 0.6, cx + r * 0.05, cy - r * 0.1], fill=highlight)


def footswitch(img, x, y):
    cx, cy = x * SS, y * SS
    d = ImageDraw.Draw(img)
    shadow = Image.new("L", img.size, 0)
    ImageDraw.Draw(shadow).ellipse([cx - 96 * SS, cy - 80 * SS, cx + 90 * SS, cy + 104 * SS], fill=150)
    img.paste(Image.new("RGB", img.size, (8, 4, 14)), (0, 0), shadow.filter(ImageFilter.GaussianBlur(12 * SS)))
    d = ImageDraw.Draw(img)
    for radius, colour in ((92, (110, 108, 118)), (80, (180, 178, 188)), (62, (140, 138, 148)), (50, (214, 212, 222))):
        r = radius * SS
        d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=colour)
    r = 50 * SS
    d.ellipse([cx - r * 0.7, cy - r * 0.8, cx + r * 0.2, cy - r * 0.2], fill=(238, 236, 244))


def centred_text(d, xy, text, fnt, fill, spacing=0):
    x, y = xy[0] * SS, xy[1] * SS
    if spacing:
        widths = [d.textlength(ch, font=fnt) for ch in text]
        total = sum(widths) + spacing * SS * (len(text) - 1)
        cursor = x - total / 2
        for ch, cw in zip(text, widths):
            d.text((cursor, y), ch, font=fnt, fill=fill, anchor="lm")
            cursor += cw + spacing * SS
    else:
        d.text((x, y), text, font=fnt, fill=fill, anchor="mm")


def caption(d, centre, text, below=True):
    x, y = centre
    offset = KNOB_BODY_RADIUS + 56
    centred_text(d, (x, y + offset if below else y - offset), text.upper(), font(CAPTION_FONT, 40), CREAM, spacing=4)


def draw_panel(led_lit=True):
    img = enamel_panel()
    rounded_frame(img)
    d = ImageDraw.Draw(img)

    for x, y in ((70, 70), (PANEL_W - 70, 70), (70, PANEL_H - 70), (PANEL_W - 70, PANEL_H - 70)):
        screw(d, x, y)

    knob_centres = {name: panel_point(c) for name, c in KNOBS.items()}
    for centre in knob_centres.values():
        knob_body(img, centre)

    switch_centre = panel_point(SWITCH_CENTRE)
    switch_mount(img, switch_centre, SWITCH_MOUNT_DIAMETER * SX)
    led(img, *LED_CENTRE, lit=led_lit)
    footswitch(img, *FOOTSWITCH_CENTRE)

    d = ImageDraw.Draw(img)
    for name, centre in knob_centres.items():
        caption(d, centre, name)
    centred_text(d, (switch_centre[0], switch_centre[1] + 120), "COLOR", font(CAPTION_FONT, 40), CREAM, spacing=4)
    centred_text(d, (switch_centre[0] + 120, switch_centre[1] - 40), "ON", font(SMALL_FONT, 30), CREAM)
    centred_text(d, (switch_centre[0] + 120, switch_centre[1] + 40), "OFF", font(SMALL_FONT, 30), CREAM)

    # Name plate along the bottom, the vendor above it.
    plate_top, plate_bottom = 1210, 1340
    d.rounded_rectangle([90 * SS, plate_top * SS, (PANEL_W - 90) * SS, plate_bottom * SS],
                        radius=26 * SS, fill=CREAM, outline=(190, 170, 140), width=3 * SS)
    centred_text(d, (PANEL_W / 2, (plate_top + plate_bottom) / 2 + 2), "Vortelline", font(TITLE_FONT, 118), INK)
    centred_text(d, (PANEL_W / 2, 150), "Qev", font(TITLE_FONT, 80), CREAM)
    centred_text(d, (PANEL_W / 2, 222), "PHASE  \u00b7  CHORUS", font(SMALL_FONT, 30), (200, 180, 230), spacing=3)

    return img.resize((PANEL_W, PANEL_H), Image.LANCZOS)


def dark_led_patch():
    """The square around the LED from the panel drawn with the LED dark, its
    alpha fading out between the opaque radius and the square's edge."""
    x, y, h = LED_CENTRE[0], LED_CENTRE[1], LED_PATCH_HALF_SIZE
    patch = draw_panel(led_lit=False).crop((x - h, y - h, x + h, y + h)).convert("RGBA")
    distance = radial((2 * h, 2 * h), (h - 0.5, h - 0.5), 1.0)
    fade = (h - distance) / (h - LED_PATCH_OPAQUE_RADIUS)
    patch.putalpha(Image.fromarray((np.clip(fade, 0.0, 1.0) * 255).round().astype(np.uint8), "L"))
    return patch


def lever(size, pivot, tip, ball_radius, bat_width):
    """A chrome toggle bat from pivot to tip with a soft shadow to the lower left."""
    w, h = size
    big = Image.new("RGBA", (w * 4, h * 4), (0, 0, 0, 0))
    k = 4
    px, py = pivot[0] * k, pivot[1] * k
    tx, ty = tip[0] * k, tip[1] * k

    shadow = Image.new("L", big.size, 0)
    sd = ImageDraw.Draw(shadow)
    off = (-5 * k, 6 * k)
    sd.line([px + off[0], py + off[1], tx + off[0], ty + off[1]], fill=120, width=int(bat_width * k))
    sd.ellipse([tx + off[0] - ball_radius * k, ty + off[1] - ball_radius * k,
                tx + off[0] + ball_radius * k, ty + off[1] + ball_radius * k], fill=120)
    shadow = shadow.filter(ImageFilter.GaussianBlur(3 * k))
    big.paste(Image.new("RGBA", big.size, (6, 2, 12, 255)), (0, 0), shadow)

    d = ImageDraw.Draw(big)
    steps = 14
    for i in range(steps):
        t = i / (steps - 1)
        shade = int(120 + 110 * (1 - abs(t - 0.35) * 1.6))
        width = bat_width * k * (1 - 0.25 * t)
        d.line([px, py, tx, ty], fill=(shade, shade, shade + 8, 255), width=max(1, int(width * (1 - i / steps))))
    d.ellipse([px - bat_width * k * 0.75, py - bat_width * k * 0.75, px + bat_width * k * 0.75, py + bat_width * k * 0.75],
              fill=(120, 118, 128, 255))
    br = ball_radius * k
    d.ellipse([tx - br, ty - br, tx + br, ty + br], fill=(200, 198, 208, 255), outline=(90, 88, 98, 255), width=k)
    d.ellipse([tx - br * 0.55, ty - br * 0.65, tx - br * 0.05, ty - br * 0.15], fill=(250, 250, 255, 255))
    return big.resize(size, Image.LANCZOS)


def main():
    draw_panel().save(os.path.join(OUT, "VortellineGUI.png"), optimize=True)
    # Pivots sit on the mounting's centre once drawn at the editor's rectangles.
    lever((79, 107), pivot=(55, 70), tip=(47, 16), ball_radius=13, bat_width=15).save(
        os.path.join(OUT, "ToggleSwitchUp.png"), optimize=True)
    lever((86, 86), pivot=(61, 31), tip=(55, 62), ball_radius=14, bat_width=16).save(
        os.path.join(OUT, "ToggleSwitchDown.png"), optimize=True)
    dark_led_patch().save(os.path.join(OUT, "LedDark.png"), optimize=True)


if __name__ == "__main__":
    main()
