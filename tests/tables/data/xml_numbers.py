# Prints every number of a saved table or map file as Python reads it: one line per number with
# a key and the 64 bits of the double in hexadecimal, separated by tabs. Keys: "var", name for a
# REAL constant; table name, element name, index from 0 for an item of an axis or of "return".
import re
import struct
import sys
import xml.etree.ElementTree as ET

NUMBER_ELEMENTS = {"axis0", "axis1", "axis2", "axis3", "return"}


def bits(text):
    return struct.pack(">d", float(text)).hex()


def walk(element, table):
    if element.tag == "table":
        table = element.get("name")
    if element.tag == "var" and element.get("type") == "REAL":
        print("var", element.get("name"), bits(element.get("value")), sep="\t")
    elif element.tag in NUMBER_ELEMENTS:
        items = [item for item in re.split(r"[{},\s]+", element.get("value")) if item]
        for index, item in enumerate(items):
            print(table, element.tag, index, bits(item), sep="\t")
    for child in element:
        walk(child, table)


walk(ET.parse(sys.argv[1]).getroot(), "")
