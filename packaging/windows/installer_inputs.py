#!/usr/bin/python3
"""Makes what the Windows installer script includes from a build: the icon,
the picture beside the welcome and finish pages, and the lists of the files
it installs and its uninstaller removes.

Usage:
  installer_inputs.py icon PNG_48 PNG_256 OUT_ICO
  installer_inputs.py wizard-picture PANEL_PNG OUT_BMP
  installer_inputs.py file-lists BUNDLE CLAP_FILE PRESET_DIR ICON OUT_NSH [FILE...]

The file lists name every file of the bundle and every factory preset, as
they are in the build, so that files added to either are installed and
removed without touching the installer script; the CLAP plug-in is one file
of its own. The installed size counts the icon and the FILEs (the licences)
the script puts beside the uninstaller."""

import io
import os
import struct
import sys

from PIL import Image

# Small sizes as bitmaps, which every Windows draws; the large one as PNG,
# which is how Windows expects a 256-pixel entry and keeps the file small.
BITMAP_ICON_SIZES = (16, 32, 48)
PNG_ICON_SIZE = 256
ICON_DIRECTORY = struct.Struct("<HHH")
ICON_ENTRY = struct.Struct("<BBBBHHII")
ICON_TYPE = 1
ICON_PLANES = 1
ICON_BITS_PER_PIXEL = 32
# An entry stores a side of 256 pixels as 0.
LARGEST_STORED_SIDE = 255

# The welcome and finish pages' picture: the size its place on the page has
# at 96 dots per inch, as a 24-bit bitmap, which is what the installer
# framework takes. The whole pedal fits its width; the enamel of the
# panel's edge fills above and below.
WIZARD_PICTURE_SIZE = (164, 314)
PANEL_EDGE_SAMPLE = (0.02, 0.5)

# Characters that Windows does not allow in file names.
FORBIDDEN_IN_NAMES = set('<>:"/\\|?*') | {chr(code) for code in range(32)}


class InputError(Exception):
    pass


def load_square_png(path, side):
    picture = Image.open(path).convert("RGBA")
    if picture.size != (side, side):
        raise InputError(f"{path}: is {picture.size[0]}x{picture.size[1]}, expected {side}x{side}")
    return picture


def bitmap_entry(picture, side):
    """The header fields and the image data of one bitmap entry, as Pillow
    writes them for an icon of that size alone."""
    single = io.BytesIO()
    picture.resize((side, side), Image.LANCZOS).save(single, "ICO", sizes=[(side, side)], bitmap_format="bmp")
    written = single.getvalue()
    fields = ICON_ENTRY.unpack_from(written, ICON_DIRECTORY.size)
    size, offset = fields[6], fields[7]
    return fields[:6], written[offset:offset + size]


def png_entry(picture):
    encoded = io.BytesIO()
    picture.save(encoded, "PNG", optimize=True)
    return (0, 0, 0, 0, ICON_PLANES, ICON_BITS_PER_PIXEL), encoded.getvalue()


def write_icon(png_48, png_256, out_ico):
    small_source = load_square_png(png_48, max(BITMAP_ICON_SIZES))
    large_source = load_square_png(png_256, PNG_ICON_SIZE)
    entries = [bitmap_entry(large_source if side < max(BITMAP_ICON_SIZES) else small_source, side)
               for side in BITMAP_ICON_SIZES]
    entries.append(png_entry(large_source))

    offset = ICON_DIRECTORY.size + ICON_ENTRY.size * len(entries)
    header = ICON_DIRECTORY.pack(0, ICON_TYPE, len(entries))
    directory, images = b"", b""
    for fields, data in entries:
        directory += ICON_ENTRY.pack(*fields, len(data), offset)
        images += data
        offset += len(data)
    with open(out_ico, "wb") as out:
        out.write(header + directory + images)


def nsis_escape(text):
    """Text as it stands for itself inside a double-quoted NSIS string."""
    if "\n" in text or "\r" in text:
        raise InputError(f"{text!r}: a line break cannot be in an installer path")
    return text.replace("$", "$$").replace('"', '$\\"')


def check_windows_names(folder, names):
    seen = {}
    for name in names:
        if FORBIDDEN_IN_NAMES & set(name) or name.endswith((" ", ".")):
            raise InputError(f"{os.path.join(folder, name)}: the name is not allowed on Windows")
        folded = name.casefold()
        if folded in seen:
            raise InputError(f"{folder}: {seen[folded]!r} and {name!r} are one file on Windows")
        seen[folded] = name


def tree(root):
    """The folders under root (root first, as paths relative to it) with the
    files in each, in a fixed order."""
    if not os.path.isdir(root):
        raise InputError(f"{root}: not a folder")
    folders = []
    for folder, subfolders, files in os.walk(root):
        subfolders.sort()
        check_windows_names(folder, subfolders + files)
        folders.append((os.path.relpath(folder, root), sorted(files)))
    return folders


def installed_path(relative):
    """The double-quoted NSIS path of a file or folder under the folder that
    the macro's DIR parameter names."""
    relative = os.path.normpath(relative)
    if relative == os.curdir:
        return '"${DIR}"'
    return '"${DIR}\\' + nsis_escape(relative.replace("/", "\\")) + '"'


def source_path(path):
    """A double-quoted source path of File, which makensis takes literally
    but for defines and the closing quote."""
    path = os.path.abspath(path)
    if any(part in path for part in ('"', "${", "\\", "\n")):
        raise InputError(f"{path}: makensis cannot read a source path with a quote, '${{', a backslash or a line break")
    return f'"{path}"'


def install_macro(name, root):
    lines = [f"!macro {name} DIR"]
    for relative, files in tree(root):
        lines.append(f"    SetOutPath {installed_path(relative)}")
        lines += [f"    File {source_path(os.path.join(root, relative, file))}" for file in files]
    lines.append("!macroend")
    return lines


def remove_macro(name, root):
    folders = tree(root)
    lines = [f"!macro {name} DIR"]
    for relative, files in folders:
        lines += [f"    Delete {installed_path(os.path.join(relative, file))}" for file in files]
    # Deepest first, and only the ones left empty.
    lines += [f"    RMDir {installed_path(relative)}" for relative, _ in reversed(folders)]
    lines.append("!macroend")
    return lines


def single_file_macro(name, path):
    return [f"!macro {name} DIR", '    SetOutPath "${DIR}"', f"    File {source_path(path)}", "!macroend"]


def total_bytes(root):
    return sum(os.path.getsize(os.path.join(root, relative, file)) for relative, files in tree(root) for file in files)


def write_wizard_picture(panel_png, out_bmp):
    panel = Image.open(panel_png).convert("RGB")
    width, height = WIZARD_PICTURE_SIZE
    shown_height = round(panel.height * width / panel.width)
    edge = panel.getpixel((int(panel.width * PANEL_EDGE_SAMPLE[0]), int(panel.height * PANEL_EDGE_SAMPLE[1])))
    picture = Image.new("RGB", WIZARD_PICTURE_SIZE, edge)
    picture.paste(panel.resize((width, shown_height), Image.LANCZOS), (0, (height - shown_height) // 2))
    picture.save(out_bmp, "BMP")


def write_file_lists(bundle, clap_file, preset_dir, icon, out_nsh, *beside_uninstaller):
    if not os.path.isfile(clap_file):
        raise InputError(f"{clap_file}: not a file")
    installed_bytes = (total_bytes(bundle) + os.path.getsize(clap_file) + total_bytes(preset_dir)
                       + sum(os.path.getsize(path) for path in (icon, *beside_uninstaller)))
    lines = [f"; Made by {os.path.basename(__file__)} from the build; not to be edited.",
             f"!define INSTALLED_BYTES {installed_bytes}"]
    lines += install_macro("INSTALL_BUNDLE_FILES", bundle)
    lines += single_file_macro("INSTALL_CLAP_FILE", clap_file)
    lines += install_macro("INSTALL_PRESET_FILES", preset_dir)
    lines += remove_macro("REMOVE_BUNDLE_FILES", bundle)
    lines += remove_macro("REMOVE_PRESET_FILES", preset_dir)
    with open(out_nsh, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


# Each command, the number of arguments it takes, and whether more may follow.
COMMANDS = {"icon": (write_icon, 3, False), "wizard-picture": (write_wizard_picture, 2, False),
            "file-lists": (write_file_lists, 5, True)}


def takes(command, count):
    _, needed, more_allowed = COMMANDS[command]
    return count == needed or (more_allowed and count > needed)


def main(arguments):
    if not arguments or arguments[0] not in COMMANDS or not takes(arguments[0], len(arguments) - 1):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    command = COMMANDS[arguments[0]][0]
    try:
        command(*arguments[1:])
    except (InputError, OSError) as error:
        print(f"installer_inputs: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
