#!/usr/bin/python3
"""Writes rosters straight into the storage of a stopped or idle test Prosody
(internal storage), for accounts that are not signed in: the demo of
`make run` and the start-up benchmark's thousands of contacts.

  write-roster.py DATA_DIR DOMAIN SPEC.json

SPEC.json: {"owner": [{"jid": "...", "name": "...", "groups": ["..."],
                       "subscription": "both|to|from|none", "ask": true|false}],
            ...}
"pending_in" of an owner (a list of bare JIDs) records subscription requests
the owner has not answered yet.
"""
import json
import os
import sys


def lua_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def encode(node):
    # Prosody's datamanager encodes every character outside [a-zA-Z0-9] of
    # host and user names as %xx.
    return "".join(c if c.isalnum() else "%%%02x" % ord(c) for c in node)


def main():
    data_dir, domain, spec_file = sys.argv[1:4]
    with open(spec_file, encoding="utf-8") as spec_in:
        spec = json.load(spec_in)
    folder = os.path.join(data_dir, encode(domain), "roster")
    os.makedirs(folder, exist_ok=True)
    for owner, entries in spec.items():
        if owner.endswith(":pending_in"):
            continue
        pending = spec.get(owner + ":pending_in", [])
        lines = ["return {"]
        lines.append("  [false] = { [\"version\"] = 1; [\"pending\"] = { %s }; };"
                     % " ".join("[%s] = true;" % lua_string(jid) for jid in pending))
        for entry in entries:
            groups = " ".join("[%s] = true;" % lua_string(g) for g in entry.get("groups", []))
            fields = ["[\"subscription\"] = %s;" % lua_string(entry.get("subscription", "both")),
                      "[\"groups\"] = { %s };" % groups]
            if entry.get("name"):
                fields.append("[\"name\"] = %s;" % lua_string(entry["name"]))
            if entry.get("ask"):
                fields.append("[\"ask\"] = \"subscribe\";")
            lines.append("  [%s] = { %s };" % (lua_string(entry["jid"]), " ".join(fields)))
        lines.append("};")
        path = os.path.join(folder, encode(owner) + ".dat")
        with open(path, "w", encoding="utf-8") as out:
            out.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
