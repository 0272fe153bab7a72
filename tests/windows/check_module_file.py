#!/usr/bin/python3
"""Reads the built Windows module file the way Windows and hosts see it and
checks its identity: machine, export directory, version resource, manifest,
and that it needs no MinGW runtime DLLs.

Usage: check_module_file.py BUNDLE"""

import sys
import unittest

import pefile

BUNDLE = None

EXPECTED_EXPORTS = {b"GetPluginFactory", b"InitDll", b"ExitDll"}
EXPECTED_STRINGS = {
    "FileDescription": "Vortelline",
    "FileVersion": "1.0.0",
    "ProductName": "Vortelline",
    "ProductVersion": "1.0.0",
}
ENGLISH_US_WESTERN = 0x04E40409  # language 0x0409, code page 0x04E4, as the Translation value reads
MANIFEST_RESOURCE_TYPE = 24
MANIFEST_RESOURCE_ID = 2
MINGW_RUNTIME_DLLS = {b"libstdc++-6.dll", b"libgcc_s_seh-1.dll", b"libwinpthread-1.dll"}


def text(value):
    return value.decode("utf-8") if isinstance(value, bytes) else value


class ModuleFile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(f"{BUNDLE}/Contents/x86_64-win/Vortelline.vst3")

    def test_is_an_x64_dll(self):
        self.assertEqual(self.pe.FILE_HEADER.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"])
        self.assertTrue(self.pe.is_dll())

    def test_export_directory_names_the_library_and_its_three_entry_points(self):
        exports = self.pe.DIRECTORY_ENTRY_EXPORT
        self.assertEqual(exports.name, b"Vortelline.dll")
        self.assertEqual({symbol.name for symbol in exports.symbols}, EXPECTED_EXPORTS)

    def test_fixed_version_fields(self):
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS), (0x00010000, 0))
        self.assertEqual((fixed.ProductVersionMS, fixed.ProductVersionLS), (0, 0))
        self.assertEqual((fixed.FileFlags, fixed.FileOS, fixed.FileType), (0, 0, 0))

    def test_one_string_table_with_exactly_the_four_strings(self):
        tables = [table for info in self.pe.FileInfo[0] if info.Key == b"StringFileInfo"
                  for table in info.StringTable]
        self.assertEqual(len(tables), 1)
        self.assertEqual(text(tables[0].LangID).upper(), "040904E4")
        strings = {text(key): text(value) for key, value in tables[0].entries.items()}
        self.assertEqual(strings, EXPECTED_STRINGS)

    def test_translation_entry(self):
        variables = [var for info in self.pe.FileInfo[0] if info.Key == b"VarFileInfo" for var in info.Var]
        self.assertEqual([var.entry for var in variables], [{b"Translation": "0x0409 0x04e4"}])

    def test_manifest_asks_for_invoker_level_and_common_controls_6(self):
        manifests = [entry for entry in self.pe.DIRECTORY_ENTRY_RESOURCE.entries
                     if entry.id == MANIFEST_RESOURCE_TYPE]
        self.assertEqual(len(manifests), 1)
        ids = [entry.id for entry in manifests[0].directory.entries]
        self.assertEqual(ids, [MANIFEST_RESOURCE_ID])
        data_entry = manifests[0].directory.entries[0].directory.entries[0].data.struct
        manifest = self.pe.get_data(data_entry.OffsetToData, data_entry.Size).decode("utf-8")
        self.assertIn('level="asInvoker"', manifest)
        self.assertIn('name="Microsoft.Windows.Common-Controls" version="6.0.0.0"', manifest)

    def test_needs_no_mingw_runtime(self):
        imported = {entry.dll.lower() for entry in self.pe.DIRECTORY_ENTRY_IMPORT}
        self.assertFalse(imported & {name.lower() for name in MINGW_RUNTIME_DLLS})


if __name__ == "__main__":
    BUNDLE = sys.argv.pop(1)
    unittest.main(verbosity=2)
