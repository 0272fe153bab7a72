"""The standalone application's settings file as the tests write and read
it: where it lies, its values, and the pedal's state inside it."""

import os
import re
import xml.etree.ElementTree as ElementTree

SETTINGS_IN_DEFAULT_FOLDER = ".config/Vortelline/Vortelline.settings"

# ALSA reads only the configuration named here, so that a sound card on the
# machine running the tests changes nothing: none defines no device at all,
# the other a default device that takes and gives silence.
NO_AUDIO_DEVICE = ""
NULL_AUDIO_DEVICE = "pcm.default {\n    type null\n}\n"

# JUCE's base-64 form of a memory block: the byte count, a dot, then six
# bits a character, least significant first.
JUCE_BASE64_DIGITS = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
STATE_CHUNK_HEADER_SIZE = 8


def decode_juce_base64(text):
    size, _, digits = text.partition(".")
    value = sum(JUCE_BASE64_DIGITS.index(digit) << (6 * i) for i, digit in enumerate(digits))
    byte_count = int(size)
    return (value & ((1 << (8 * byte_count)) - 1)).to_bytes(byte_count, "little")


def encode_juce_base64(data):
    value = int.from_bytes(data, "little")
    digit_count = (len(data) * 8 + 5) // 6
    return f"{len(data)}." + "".join(JUCE_BASE64_DIGITS[(value >> (6 * i)) & 0x3F] for i in range(digit_count))


def state_parameters(settings):
    """The pedal's parameter values in the state that a settings file keeps."""
    chunk = decode_juce_base64(settings["filterState"])
    document = chunk[STATE_CHUNK_HEADER_SIZE:].rstrip(b"\0")
    return {param.get("id"): float(param.get("value")) for param in ElementTree.fromstring(document).iter("PARAM")}


def state_with_parameters(settings, values):
    """The settings file's pedal state with some parameter values replaced."""
    chunk = decode_juce_base64(settings["filterState"])
    document = chunk[STATE_CHUNK_HEADER_SIZE:].rstrip(b"\0").decode()
    for parameter_id, value in values.items():
        document, replaced = re.subn(f'(<PARAM id="{parameter_id}" value=")[^"]*"', fr'\g<1>{value}"', document)
        assert replaced == 1, parameter_id
    text = document.encode()
    return encode_juce_base64(chunk[:4] + len(text).to_bytes(4, "little") + text + b"\0")


def read_settings(path):
    return {value.get("name"): value.get("val") for value in ElementTree.parse(path).getroot().iter("VALUE")}


def write_settings(path, settings, audio_setup=None):
    """The values, and a device setup (attributes of the device manager's
    own element) when one is given."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    root = ElementTree.Element("PROPERTIES")
    for name, value in settings.items():
        ElementTree.SubElement(root, "VALUE", name=name, val=str(value))
    if audio_setup is not None:
        ElementTree.SubElement(ElementTree.SubElement(root, "VALUE", name="audioSetup"), "DEVICESETUP", audio_setup)
    ElementTree.ElementTree(root).write(path, encoding="UTF-8", xml_declaration=True)


def saved_audio_setup(path):
    """The device setup a settings file keeps (the device manager's own
    element, not a value of its own), or None."""
    for value in ElementTree.parse(path).getroot().iter("VALUE"):
        setup = value.find("DEVICESETUP")
        if value.get("name") == "audioSetup" and setup is not None:
            return dict(setup.attrib)
    return None
