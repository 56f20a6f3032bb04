# SPDX-License-Identifier: GPL-2.0-or-later
"""What is installed with the daemon about /etc/veluinfo.conf."""
import csv
import io
import json
import os
import re
import time

import pytest


@pytest.fixture(scope="module")
def sample(binary):
    return (binary.parents[1] / "packaging/veluinfo.conf").read_text(encoding="utf-8")


@pytest.fixture(scope="module")
def manual(binary):
    """The keys of the manual page by file: name, text and default."""
    page = (binary.parents[1] / "packaging/man/veluinfo.conf.5").read_text(encoding="utf-8").replace("\\-", "-")
    files = re.split(r"^\.SS (/.*)$", page.split(".SH NOTES")[0], flags=re.MULTILINE)[1:]
    entry = re.compile(r"^\.TP\n\\fB(\w+)\\fR\n(.+)\nDefault:\n\.BR (\S+) \.$", re.MULTILINE)
    return {file: entry.findall(text) for file, text in zip(files[::2], files[1::2])}


def test_manual_and_sample_agree_on_every_key(manual, sample):
    documented = {name: default for name, _, default in manual["/etc/veluinfo.conf"]}
    keys = dict(re.findall(r'^#?(\w+)="([^"]*)"$', sample, re.MULTILINE))
    assert len(documented) >= 5 and set(keys) == set(documented)
    # What is not switched on is the default.
    for key in re.findall(r"^#(\w+)=", sample, re.MULTILINE):
        assert keys[key] == documented[key]
    plain = " ".join(line.removeprefix("# ") for line in sample.splitlines())
    for _, text, _ in manual["/etc/veluinfo.conf"]:
        assert text.rsplit(" Read ", 1)[0] in plain
    assert [name for name, _, _ in manual["/etc.defaults/veluinfo.conf"]] == ["supportphoto", "supportcinehall"]


def test_raw_aac_files_are_read_with_the_sample(box, samples, binary, sample):
    program = re.search(r'^aacdecoder="(/.*/veluaacinfo)"$', sample, re.MULTILINE)[1]
    box.configure(sample.replace(program, str(binary.with_name("veluaacinfo"))))
    path = "/volume1/music/tone.aac"
    box.copy(samples / "tone.aac", path)
    box.start().index(f"a:{path}")
    row = box.row("music", path)
    assert row["sample_rate"] == 44100
    assert row["duration"] >= 1


@pytest.mark.real_clock
def test_as_much_quiet_is_waited_for_as_is_configured(make_daemon):
    daemon = make_daemon(speed=1)
    daemon.configure(rules="complete", quiet=2)
    daemon.write("/volume1/music/a.pcm")
    daemon.start()
    begin = time.monotonic()
    daemon.index("a:/volume1/music/a.pcm")
    assert 2 <= time.monotonic() - begin < 10, "ten seconds pass at least unless something is configured"


DONE, FOUND = 0, 1
NOBODY = 65534


def configured(box, *lines, defaults=()):
    box.write("/etc/veluinfo.conf", "".join(f"{line}\n" for line in lines))
    box.write("/etc.defaults/veluinfo.conf", "".join(f"{line}\n" for line in defaults))


@pytest.fixture
def decoder(binary):
    """A line that is right on every machine."""
    return f'aacdecoder="{binary.with_name("veluaacinfo")}"'


def problems_of(box):
    answer = box.ctl("config", "check", "--json")
    rows = json.loads(answer["out"])
    assert answer["status"] == (FOUND if rows else DONE) and not answer["err"]
    assert all(row["problem"] for row in rows)
    return {(row["source"], row["key"]): row["problem"] for row in rows}


@pytest.mark.sqlite
def test_every_key_is_shown_with_its_value_and_its_place(box, manual, decoder):
    configured(box, "# a comment", 'mediadb="sqlite:/var/lib/velu/other.db"', "", decoder, 'coverdir=""',
               defaults=['supportphoto="yes"', 'language="enu"'])
    answer = box.ctl("config", "--json")
    rows = {row.pop("key"): row for row in json.loads(answer["out"])}
    assert answer["status"] == DONE
    documented = {name: default for entries in manual.values() for name, _, default in entries}
    assert set(rows) == set(documented)
    for key, row in rows.items():
        assert row["problem"] is None
        if row["source"] == "default":
            assert row["value"] == documented[key]
    assert rows["mediadb"] == {"value": "sqlite:/var/lib/velu/other.db", "source": "/etc/veluinfo.conf:2", "problem": None}
    assert rows["supportphoto"]["source"] == "/etc.defaults/veluinfo.conf:1" and rows["supportphoto"]["value"] == "yes"
    assert [key for key, row in rows.items() if row["source"] == "default"] == ["photodb", "coverdir", "albumdefpublic", "rules", "readers", "tagcharset", "quiet",
                                                                                     "supportcinehall"]
    table = list(csv.DictReader(io.StringIO(box.ctl("config", "--csv")["out"])))
    assert {row["key"]: row["value"] for row in table} == {key: row["value"] for key, row in rows.items()}
    said = box.ctl("config")
    assert said["status"] == DONE and said["out"].endswith("\nNothing wrong was found.\n")
    for key, row in rows.items():
        assert re.search(rf"^{key} +{re.escape(row['source'])} +{re.escape(row['value'])}$", said["out"], re.MULTILINE), key
    assert box.ctl("config", "check") == {"status": DONE, "out": "", "err": ""}
    assert problems_of(box) == {}


@pytest.mark.sqlite
@pytest.mark.parametrize("line, problem", [
    ('mediadb="mysql://host/x"', "is neither sqlite:PATH nor postgresql://..."),
    ('mediadb="sqlite:media.db"', "its path is not absolute"),
    ('photodb="sqlite:/dev/null/x.db"', "/dev/null is no folder"),
    ('photodb="postgresql://u:%zz@h/x"', "% in a URI begins the two hexadecimal digits of a byte"),
    ('coverdir="covers"', "its path is not absolute"),
    ('albumdefpublic="on"', "is neither yes nor no: no holds"),
    ('rules="Complete"', "is neither appliance nor complete: appliance holds"),
    ('albumdefpublic="yes', "the quote of its value does not end"),
    ('mediabd="sqlite:/x"', "is not known: did you mean mediadb?"),
    ('MEDIADB="sqlite:/x"', "is not known: did you mean mediadb?"),
    ('cover_dir="/x"', "is not known: did you mean coverdir?"),
    ('supportphoto="yes"', "is read from /etc.defaults/veluinfo.conf only"),
    ("mediadb sqlite:/x", 'is no key="value"'),
])
def test_what_is_wrong_is_told_with_its_place(box, decoder, line, problem):
    configured(box, decoder, "# the next one is wrong", line, 'hostname="nas"')
    key = line.split("=")[0] if "=" in line else None
    assert problems_of(box) == {("/etc/veluinfo.conf:3", key): problem}
    place = "/etc/veluinfo.conf:3: " + (f"{key}: " if key else "")
    assert box.ctl("config", "check") == {"status": FOUND, "out": f"{place}{problem}\n", "err": ""}
    said = box.ctl("config")
    assert said["status"] == FOUND and said["out"].endswith(f"\n\n1 problem:\n{place}{problem}\n")


@pytest.mark.sqlite
def test_words_in_the_defaults_file_keep_their_case(box, decoder):
    configured(box, decoder, 'albumdefpublic="YES"', defaults=['supportphoto="Yes"'])
    assert problems_of(box) == {("/etc.defaults/veluinfo.conf:1", "supportphoto"): "is neither yes nor no: no holds"}


@pytest.mark.sqlite
def test_a_missing_program_and_a_second_line_are_told(box):
    configured(box, 'aacdecoder="/usr/bin/no-such"', 'coverdir="/a"', 'coverdir="/b"')
    assert problems_of(box) == {("/etc/veluinfo.conf:1", "aacdecoder"): "there is no program /usr/bin/no-such",
                                ("/etc/veluinfo.conf:3", "coverdir"): "line 2 counts, this one does not"}


@pytest.mark.sqlite
def test_a_file_that_cannot_be_read_leaves_its_values_unknown(box, decoder):
    configured(box, decoder)
    os.chmod(box.box.path("/etc/veluinfo.conf"), 0o600)
    answer = box.ctl("config", "--json", user=NOBODY)
    rows = {row["key"]: row for row in json.loads(answer["out"])}
    assert answer["status"] == FOUND
    assert rows[None] == {"key": None, "value": None, "source": "/etc/veluinfo.conf", "problem": "cannot be read: Permission denied"}
    assert rows["mediadb"]["value"] is None and rows["mediadb"]["source"] == "/etc/veluinfo.conf"
    assert rows["supportphoto"]["value"] == "no" and rows["supportphoto"]["source"] == "default"


@pytest.mark.sqlite
@pytest.mark.parametrize("line", [
    'mediadb="postgresql://velu:secret@host/x"', 'mediadb="postgresql://host/x?password=secret"', 'mediadb="velu:secret@host"',
    'mediadb="postgresql://velu:%zzsecret@host"', 'mediabd="postgresql://velu:secret@host/x"', 'mediadb "velu:secret@host"',
    'mediadb="host=h password=secret"', 'mediadb="postgresql://velu:secret@host/x',
])
def test_no_password_is_shown(box, decoder, line):
    configured(box, decoder, line)
    for arguments in (["config"], ["config", "check"], ["config", "--json"], ["config", "check", "--csv"]):
        answer = box.ctl(*arguments)
        assert "secret" not in answer["out"] + answer["err"], arguments


@pytest.mark.sqlite
def test_without_a_character_set_and_in_a_pipe_lines_stay_whole(box, decoder, binary):
    configured(box, decoder, 'coverdir="/vol\xe9/\x1b[31mcovers"', 'mediadb="sqlite:' + "/long" * 40 + '/x.db"')
    said = box.box.ask("run", arguments=[str(binary.with_name("veluctl")), "config"], environment={"LC_ALL": "C"}, timeout=60)
    assert said["out"].isascii() and "\x1b" not in said["out"] and "/long" * 40 in said["out"]
    configured(box, decoder)
    assert all(len(line) <= 80 for line in box.ctl("config")["out"].splitlines() if str(binary.parent) not in line)
    assert box.ctl("config", "chek")["status"] == 2 and box.ctl("config", "--json", "--csv")["status"] == 2


HIDES = 'mount -t tmpfs none /volume1/own && mount --bind /volume1/read /volume1/read && mount -o remount,bind,ro /volume1/read && exec "$@"'


def test_what_the_running_service_cannot_see_or_write_is_told(box):
    """As its sandbox makes it: a folder of its own in the place of one, and one that it may only read."""
    for folder in ("own/db", "read/db", "free"):
        box.mkdir(f"/volume1/{folder}")
    box.start(wrapper=["/usr/bin/unshare", "--mount", "/bin/sh", "-c", HIDES, "sh"])
    for file, words in (("/volume1/own/db/media.db", "what is there is hidden from it"), ("/volume1/own/new/media.db", "what is there is hidden from it"),
                        ("/volume1/read/db/media.db", "the service may not write in /volume1/read/db"), ("/volume1/free/media.db", None)):
        configured(box, f'mediadb="sqlite:{file}"', 'photodb="sqlite:/volume1/free/photo.db"', 'coverdir="/volume1/free/covers"')
        problems = [problem for (_, key), problem in problems_of(box).items() if key == "mediadb"]
        assert [words in problem for problem in problems] == ([True] if words else []), (file, problems)
    configured(box, 'mediadb="sqlite:/volume1/free/media.db"', 'photodb="sqlite:/volume1/free/photo.db"', 'coverdir="/volume1/read/covers"')
    cover, = [problem for (_, key), problem in problems_of(box).items() if key == "coverdir"]
    assert "ReadWritePaths=/volume1/read" in cover
    # A user who may not look at the daemon's folders is told nothing of them.
    assert not [row for row in json.loads(box.ctl("config", "--json", user=65534)["out"]) if row["key"] == "coverdir" and row["problem"]]


def test_where_no_daemon_runs_its_unit_is_asked(box):
    box.write("/tmp/bin/systemctl", "#!/bin/sh\necho LoadState=loaded\necho PrivateTmp=yes\necho ProtectHome=read-only\necho ProtectSystem=strict\n"
                                    "echo StateDirectory=velu\necho ReadWritePaths=/run /var/spool -/volume1\n")
    os.chmod(box.box.path("/tmp/bin/systemctl"), 0o755)
    configured(box, 'mediadb="sqlite:/tmp/media.db"', 'photodb="sqlite:/var/lib/velu/photo.db"', 'coverdir="/srv/covers"')
    answer = box.box.ask("run", arguments=[box.ctl_program, "config", "--json"], environment={"PATH": "/tmp/bin:/usr/bin:/bin"}, timeout=60)
    problems = {row["key"]: row["problem"] for row in json.loads(answer["out"]) if row["problem"]}
    assert problems["mediadb"].endswith("is hidden from it (PrivateTmp=yes)") and "photodb" not in problems
    assert "(ProtectSystem=strict)" in problems["coverdir"]
    box.write("/tmp/bin/systemctl", "#!/bin/sh\nexit 1\n")
    answer = box.box.ask("run", arguments=[box.ctl_program, "config", "--json"], environment={"PATH": "/tmp/bin:/usr/bin:/bin"}, timeout=60)
    assert not [row for row in json.loads(answer["out"]) if row["key"] in ("mediadb", "coverdir") and row["problem"]]
