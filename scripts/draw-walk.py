#!/usr/bin/env python3
"""Draws a walking figure for a sprite of 8 cycles: one for each direction a
figure faces, 12 frames each, and the description that makes them one
sprite.

Each frame is a 64 x 96 PNG image with a transparent background and
anti-aliased edges (drawn 4 times larger and each 4 x 4 block averaged), the figure's legs
and arms swinging and its body bobbing as it steps; the directions differ by
the side it faces and the colour of its coat. The description names the 96
pictures with their centre (the point between the figure's feet) and lists
the 8 cycles.

    python3 scripts/draw-walk.py FOLDER

writes FOLDER/walk-D-F.png and FOLDER/walk.json.
"""
import json
import math
import os
import sys

from PIL import Image, ImageDraw

WIDTH, HEIGHT, SCALE = 64, 96, 4
DIRECTIONS, FRAMES = 8, 12
COATS = [(178, 34, 34), (34, 139, 34), (30, 80, 200), (200, 150, 20),
         (120, 40, 160), (20, 150, 150), (220, 90, 30), (90, 90, 90)]
SKIN, TROUSERS, BOOTS = (240, 200, 160), (50, 50, 70), (70, 40, 20)


def limb(draw, start, angle, length, width, colour):
    end = (start[0] + length * math.sin(angle), start[1] + length * math.cos(angle))
    draw.line([start, end], fill=colour + (255,), width=width)
    r = width / 2
    draw.ellipse([end[0] - r, end[1] - r, end[0] + r, end[1] + r], fill=colour + (255,))
    return end


def frame(direction, step):
    s = SCALE
    image = Image.new("RGBA", (WIDTH * s, HEIGHT * s), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    phase = 2 * math.pi * step / FRAMES
    swing = 0.55 * math.sin(phase)
    bob = abs(math.sin(phase)) * 3 * s
    facing = 1 if direction < 4 else -1
    # Moving across the frame as it walks, back and forth with the steps.
    centre_x = WIDTH * s / 2 + facing * (step - FRAMES / 2) * 0.6 * s
    hip = (centre_x, 58 * s - bob)
    shoulder = (centre_x, 32 * s - bob)
    coat = COATS[direction]
    # Far leg and arm first, then the body, then the near ones.
    limb(draw, hip, -swing * facing, 30 * s, 7 * s, TROUSERS)
    limb(draw, shoulder, swing * facing, 22 * s, 5 * s, tuple(c * 3 // 4 for c in coat))
    draw.rounded_rectangle([centre_x - 9 * s, shoulder[1] - 2 * s, centre_x + 9 * s, hip[1] + 3 * s],
                           radius=5 * s, fill=coat + (255,))
    draw.ellipse([centre_x - 8 * s, shoulder[1] - 20 * s, centre_x + 8 * s, shoulder[1] - 4 * s], fill=SKIN + (255,))
    eye = centre_x + facing * 4 * s
    draw.ellipse([eye - 1.5 * s, shoulder[1] - 14 * s, eye + 1.5 * s, shoulder[1] - 11 * s], fill=(20, 20, 20, 255))
    foot = limb(draw, hip, swing * facing, 30 * s, 7 * s, TROUSERS)
    draw.ellipse([foot[0] - 5 * s, foot[1] - 3 * s, foot[0] + 5 * s, foot[1] + 3 * s], fill=BOOTS + (255,))
    limb(draw, shoulder, -swing * facing, 22 * s, 5 * s, coat)
    return image.resize((WIDTH, HEIGHT), Image.BOX)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    frames, cycles = [], []
    for direction in range(DIRECTIONS):
        cycle = []
        for step in range(FRAMES):
            name = "walk-%d-%02d.png" % (direction, step)
            frame(direction, step).save(os.path.join(folder, name))
            cycle.append(len(frames))
            # The point between the feet, where the figure stands.
            frames.append({"picture": name, "centre": [WIDTH // 2, HEIGHT - 4]})
        cycles.append(cycle)
    with open(os.path.join(folder, "walk.json"), "w") as out:
        json.dump({"frames": frames, "cycles": cycles}, out, indent=2)
        out.write("\n")


if __name__ == "__main__":
    main()
