#!/usr/bin/python3
"""Draws the program's icon (a house with a flame) and writes vatrix.ico (16, 32, 48 px) and
vatrix.png (256 px). Run by hand when the icon changes; the build uses the files it writes."""
from PIL import Image, ImageDraw

def draw(size):
    s = size / 256.0
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    p = lambda pts: [(x * s, y * s) for x, y in pts]
    d.polygon(p([(128, 18), (246, 120), (212, 120), (212, 238), (44, 238), (44, 120), (10, 120)]), fill=(31, 58, 104, 255))
    d.polygon(p([(128, 70), (178, 150), (168, 205), (128, 225), (88, 205), (78, 150), (108, 110), (112, 150)]), fill=(255, 170, 0, 255))
    d.polygon(p([(128, 130), (150, 180), (140, 210), (128, 215), (116, 210), (106, 180)]), fill=(255, 236, 120, 255))
    return img

big = draw(256)
big.save("vatrix.png")
big.save("vatrix.ico", sizes=[(16, 16), (32, 32), (48, 48)])
