#!/usr/bin/env python3
"""Turns an snmprec data set into an snmpd configuration that serves exactly its
variables (read-only overrides, a view of those OIDs only), so a C agent
answers what the snmpsimd data set holds.
   make_snmpd_conf.py DATASET > snmpd.conf"""
import sys

TYPES = {"2": "integer", "4": "octet_str", "64": "ipaddress", "65": "counter", "66": "uinteger",
         "67": "timeticks", "6": "object_id"}

lines = ["# generated from %s" % sys.argv[1]]
views = []
for raw in open(sys.argv[1], encoding="latin-1"):
    raw = raw.rstrip("\n")
    if not raw or raw.startswith("#"):
        continue
    oid, tag, value = raw.split("|", 2)
    kind = tag.split(":")[0]
    if ":" in tag and value.startswith("value="):  # writecache: the initial value
        value = value[len("value="):]
    hexed = kind.endswith("x")
    kind = kind.rstrip("x")
    if kind not in TYPES:
        sys.exit("unsupported type %s for %s" % (tag, oid))
    if kind == "4":
        data = bytes.fromhex(value) if hexed else value.encode("latin-1")
        value = "0x" + data.hex() if data else '""'
    lines.append("override .%s %s %s" % (oid, TYPES[kind], value))
    views.append("view dataset included .%s" % oid)
print("\n".join(views))
print("rocommunity public 127.0.0.0/8 -V dataset")
print("\n".join(lines))
