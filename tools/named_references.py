#!/usr/bin/env python3
"""Writes every named character reference HTML knows, from Python's own table of them
(html.entities.html5, kept after the HTML standard's list), as the brace initialiser of a
sorted array of {name, UTF-8 text, legacy}: the names with their ";" left out, each once;
legacy when a parser also reads the name without its ";" ("&copy 2024").
Usage: named_references.py OUTPUT"""
import html.entities
import sys


def c_string(text):
    return '"' + ''.join('\\x%02X' % b for b in text.encode('utf-8')) + '"'


table = html.entities.html5
rows = sorted((name[:-1], text) for name, text in table.items() if name.endswith(';'))
with open(sys.argv[1], 'w', encoding='ascii') as out:
    out.write('// Written while building by tools/named_references.py; do not edit.\n{\n')
    for name, text in rows:
        legacy = 'true' if name in table else 'false'
        out.write('    {"%s", %s, %s},\n' % (name, c_string(text), legacy))
    out.write('}\n')
