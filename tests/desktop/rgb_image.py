# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""8-bit RGB pictures read through ImageMagick, and how far two of them differ."""

import subprocess


class RgbImage:
    def __init__(self, width, height, data):
        if len(data) != width * height * 3:
            raise ValueError(f"{len(data)} bytes for a {width} x {height} picture")
        self.width, self.height, self.data = width, height, bytes(data)

    @classmethod
    def load(cls, path):
        ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True,
                             timeout=30, check=True).stdout
        return cls.from_ppm(ppm)

    def save(self, path):
        """Kept as a PNG without ImageMagick's date chunks, so that the same picture makes the same
        file."""
        ppm = b"P6 %d %d 255\n" % self.size + self.data
        subprocess.run(["convert", "ppm:-", "-strip", path], input=ppm, capture_output=True, timeout=30,
                       check=True)

    @classmethod
    def from_ppm(cls, ppm):
        # "P6" width height maxval, each followed by one blank, then the samples.
        fields, position = [], 0
        while len(fields) < 4:
            while ppm[position:position + 1].isspace():
                position += 1
            end = position
            while not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[position:end])
            position = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("not an 8-bit binary PPM")
        return cls(int(fields[1]), int(fields[2]), ppm[position + 1:])

    def save_ppm(self, path):
        with open(path, "wb") as file:
            file.write(b"P6 %d %d 255\n" % self.size + self.data)

    @property
    def size(self):
        return self.width, self.height

    def crop(self, left, top, width, height):
        if left < 0 or top < 0 or left + width > self.width or top + height > self.height:
            raise ValueError(f"{width} x {height} at {left},{top} lies outside {self.size}")
        rows = []
        for y in range(top, top + height):
            start = (y * self.width + left) * 3
            rows.append(self.data[start:start + width * 3])
        return RgbImage(width, height, b"".join(rows))

    def same_pixels(self, other, rect):
        """Whether both show exactly the same pixels in rect, (x, y, width, height); False when rect
        is not inside both."""
        x, y, width, height = rect
        inside = all(x >= 0 and y >= 0 and x + width <= image.width and y + height <= image.height
                     for image in (self, other))
        return inside and self.crop(*rect).data == other.crop(*rect).data

    def scaled_nearest(self, factor):
        """Each pixel repeated factor times across and down: a low-resolution picture drawn bigger."""
        rows = []
        for y in range(self.height):
            row = self.data[y * self.width * 3:(y + 1) * self.width * 3]
            wide = b"".join(row[x * 3:x * 3 + 3] * factor for x in range(self.width))
            rows.extend([wide] * factor)
        return RgbImage(self.width * factor, self.height * factor, b"".join(rows))

    def differing_pixels(self, other):
        """How many pixels differ from other's at the same place: all of them when the sizes differ."""
        if self.size != other.size:
            return max(self.width * self.height, other.width * other.height)
        return sum(self.data[i:i + 3] != other.data[i:i + 3] for i in range(0, len(self.data), 3))

    def difference(self, other):
        """(mean absolute difference per sample, share of pixels off by more than 24 in a channel)."""
        if self.size != other.size:
            raise ValueError(f"sizes differ: {self.size} and {other.size}")
        total, off = 0, 0
        for i in range(0, len(self.data), 3):
            deltas = [abs(self.data[i + c] - other.data[i + c]) for c in range(3)]
            total += sum(deltas)
            off += max(deltas) > 24
        return total / len(self.data), off / (self.width * self.height)
