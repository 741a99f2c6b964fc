#!/usr/bin/python3
# Writes the small picture tree of the image generator tests: each picture is
# one flat colour taken from its own path, so a test tells which file was
# loaded by comparing pixels. Run from this folder after changing the list.
import hashlib
import os
import struct
import zlib

PICTURES = {
    "window-icons/online-window-icon-16.png": 16,
    "window-icons/online-window-icon-32.png": 32,
    "window-icons/away-window-icon-16.png": 16,
    "window-icons/active-chat-window-icon-32.png": 32,
    "presence/velmoraaway.png": 16,
    "presence/velmoraonline.png": 16,
    "presence/jabberaway.png": 16,
    "presence_colored_circles/presence-online-16.png": 16,
    "presence_colored_circles/presence-away-16.png": 16,
    "presence_colored_circles/presence-dnd-16.png": 16,
    "presence_colored_circles/presence-offline-16.png": 16,
    "presence_colored_circles/presence-away-10.png": 10,
    "presence_colored_circles/presence-invisible-10.png": 10,
    "chat/velmorachat.png": 16,
    "chat/icqchat.png": 16,
    "chat/chatflowavatarphotoframe-36px.png": 36,
    "sip_providers/other_logo_32.png": 32,
    "sip_providers/voipline_logo_32.png": 32,
    "filetypes/image/jpeg-32.png": 32,
    "filetypes/image/image-32.png": 32,
    "filetypes/audio/audio-32.png": 32,
    "filetypes/audio/midi-32.png": 32,
    "filetypes/other/generic-32.png": 32,
    "filetypes/other/generic-128.png": 128,
    "call/callscreen-callquality-full-hd.png": 20,
    "call/callscreen-callquality-full.png": 20,
    "call/callscreen-callquality-high.png": 20,
    "call/callscreen-callquality-medium.png": 20,
}


def colour_of(path):
    digest = hashlib.sha1(path.encode()).digest()
    return digest[0], digest[1], digest[2]


def png(size, colour):
    row = b"\x00" + bytes(colour + (255,)) * size
    raw = row * size

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for path, size in sorted(PICTURES.items()):
        target = os.path.join(here, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as out:
            out.write(png(size, colour_of(path)))


if __name__ == "__main__":
    main()
