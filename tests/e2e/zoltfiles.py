"""The files the programs read and write, laid out for the end-to-end, peer
and bench tests: ZOLT206.CFG, ZOLT206.CLR, the dialing directories (a
city's BBS directory CAPAL-1.206, the city list CITY.LIS and the direct
connect list DC.LIS share one format) and the simulated world's scenarios.

    from zoltfiles import entry, write_directory, read_directory, user_config

    write_directory(path, entry("CAPAL", "Palo Alto", tagged=1))
    first = read_directory(path).entries[0]     # an Entry: .number .name .tagged ...
    data = user_config(user_id="old id")        # 241 bytes, the defaults but for user_id
    change_user_config(path, baud=38400)        # one field rewritten in place
    read_user_config(path).modem_mode           # "RACAL"
    color_config(title=7)                       # 20 bytes
    fast_world(path); bridged_world(path, port) # scenario files (TOML)

Texts are length-prefixed: a length byte, then the text in the PC character
set, then zeros to the field's capacity. Integers are little-endian."""

import os
import re
import struct
from collections import namedtuple

SOURCE = os.environ.get("ZOLT206_SOURCE_DIR",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TEMP = "$345$543.1$1"  # the temporary file a save writes before its rename


def text(value, capacity):
    """A length-prefixed text of capacity characters."""
    data = value.encode("cp437")
    assert len(data) <= capacity, (value, capacity)
    return bytes([len(data)]) + data + bytes(capacity - len(data))


def read_text(data, at):
    return data[at + 1:at + 1 + data[at]].decode("cp437")


class Layout:
    """A record of named fields: texts (their capacity) and integers (their
    struct format) at fixed offsets."""

    def __init__(self, name, size, fields):
        self.size = size
        self.fields = fields  # (name, offset, capacity or format)
        self.type = namedtuple(name, [f[0] for f in fields])

    def pack(self, record, values):
        """Writes each named value into the record (a bytearray) at its place."""
        for name, offset, kind in self.fields:
            if name in values:
                data = (text(values[name], kind) if isinstance(kind, int)
                        else struct.pack(kind, values[name]))
                record[offset:offset + len(data)] = data
        return record

    def unpack(self, data):
        assert len(data) >= self.size, f"{len(data)} bytes, a record has {self.size}"
        return self.type(*(read_text(data, offset) if isinstance(kind, int)
                           else struct.unpack_from(kind, data, offset)[0]
                           for _, offset, kind in self.fields))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


# ---- ZOLT206.CFG: the user configuration, 241 bytes ---------------------------

USER_CONFIG = Layout("UserConfig", 241, [
    ("user_id", 0, 20), ("password", 21, 20), ("port", 42, "B"), ("sound_on", 43, "B"),
    ("alarm_number", 44, "<h"), ("baud", 46, "<i"), ("modem_mode", 50, 5),
    ("data_stop_parity", 56, 3), ("predial", 60, 25), ("term_type", 86, 2),
    ("set_sequence", 89, 40), ("local_1200", 130, 14), ("local_2400", 145, 14),
    ("support_dir", 160, 80)])
UserConfig = USER_CONFIG.type
# What the editor saves on a first start (the account the simulated world knows).
USER_DEFAULTS = UserConfig(
    user_id="your id", password="enter it here", port=1, sound_on=1, alarm_number=2, baud=1200,
    modem_mode="RACAL", data_stop_parity="8N2", predial="ATDT", term_type="D1", set_sequence="SET?",
    local_1200="555-1212", local_2400="555-1212", support_dir=".\\")


def user_config(**changes):
    """The 241 bytes of the defaults with the changes (field names as in UserConfig)."""
    values = USER_DEFAULTS._replace(**changes)._asdict()
    return bytes(USER_CONFIG.pack(bytearray(USER_CONFIG.size), values))


def read_user_config(path):
    return USER_CONFIG.unpack(read(path))


def change_user_config(path, **changes):
    """Rewrites the changed fields of a ZOLT206.CFG in place; the other bytes stay."""
    USER_DEFAULTS._replace(**changes)  # a misspelt field fails here
    write(path, bytes(USER_CONFIG.pack(bytearray(read(path)), changes)))


# ---- ZOLT206.CLR: the ten colours, 20 bytes ------------------------------------

COLOR_CONFIG = Layout("ColorConfig", 20, [
    (name, 2 * i, "<H") for i, name in enumerate((
        "interior", "border", "title", "col0_tag", "col1_name", "col2_description",
        "col3_data_parity_stop", "col4_script_name", "col5_last_date", "col6_last_time"))])
ColorConfig = COLOR_CONFIG.type
COLOR_DEFAULTS = ColorConfig(11, 13, 14, 4, 14, 12, 10, 7, 15, 15)  # a colour screen's


def color_config(**changes):
    values = COLOR_DEFAULTS._replace(**changes)._asdict()
    return bytes(COLOR_CONFIG.pack(bytearray(COLOR_CONFIG.size), values))


def read_color_config(path):
    return COLOR_CONFIG.unpack(read(path))


# ---- Dialing directories: records of 151 bytes, a header and the entries --------

RECORD = 151
BANNER = " " * 7 + "Caught you peeking !!!!!" + " " * 37
HEADER = Layout("Header", RECORD, [("version", 0, "<H"), ("sort_order", 2, "<H"), ("banner", 4, 146)])
ENTRY = Layout("Entry", RECORD, [
    ("number", 0, 14), ("name", 15, 30), ("tagged", 46, "B"), ("line_format", 47, 3),
    ("last_date", 51, 5), ("last_time", 57, 5), ("trials", 63, "<h"), ("script", 65, 12)])
Entry = ENTRY.type
Directory = namedtuple("Directory", "version sort_order entries")
BY_NUMBER, BY_NAME = 0, 1  # the header's sort orders


def header(sort_order=BY_NUMBER):
    values = {"version": 206, "sort_order": sort_order, "banner": BANNER}
    return bytes(HEADER.pack(bytearray(RECORD), values))


def entry(number, name, tagged=0, line_format="8N1", last_date="Never", last_time="None ",
          script="None", trials=0):
    """An entry record; the texts as given (the entry editor would pad Number
    to 14 and Name to 30 characters with blanks)."""
    values = dict(number=number, name=name, tagged=tagged, line_format=line_format,
                  last_date=last_date, last_time=last_time, trials=trials, script=script)
    return bytes(ENTRY.pack(bytearray(RECORD), values))


def directory(*entries, sort_order=BY_NUMBER):
    """A directory file's bytes: the header, then the entry records."""
    return header(sort_order) + b"".join(entries)


def write_directory(path, *entries, sort_order=BY_NUMBER):
    write(path, directory(*entries, sort_order=sort_order))


def read_entry(record):
    return ENTRY.unpack(record)


def read_directory(path):
    """A directory file as Directory(version, sort_order, [Entry, ...])."""
    data = read(path)
    assert data and len(data) % RECORD == 0, f"{path}: {len(data)} bytes, not whole records"
    head = HEADER.unpack(data)
    entries = [read_entry(data[at:at + RECORD]) for at in range(RECORD, len(data), RECORD)]
    return Directory(head.version, head.sort_order, entries)


# ---- The simulated world's scenario files ------------------------------------------

BRIDGED, BRIDGED_NAME = "555-0190", "Harbor Lights"  # the board bridged_world adds


def default_world():
    """The built-in world as its scenario text (data/worlds/default.toml)."""
    with open(os.path.join(SOURCE, "data", "worlds", "default.toml")) as f:
        return f.read()


def fast_world(path):
    """The default world with every delay but the Hayes no-answer limit at a
    millisecond and bytes not held to the line's pace; returns path."""
    world = re.sub(r"(?m)^(reply|dial|ring|connect|wake|command|verdict|banner|escape_pause) = \d+",
                   r"\1 = 1", default_world())
    with open(path, "w") as f:
        f.write(re.sub(r"(?m)^pace = true", "pace = false", world))
    return path


def bridged_world(path, port):
    """The default world with one more board in Palo Alto, BRIDGED, bridged
    to a TCP server on loopback at port; returns path."""
    board = (f'  [[city.bbs]]\n  number = "{BRIDGED}"\n  name = "{BRIDGED_NAME}"\n'
             f'  bridge = "127.0.0.1:{port}"\n\n[[city]]\ncode = "NYNYO"')
    with open(path, "w") as f:
        f.write(default_world().replace('[[city]]\ncode = "NYNYO"', board, 1))
    return path
