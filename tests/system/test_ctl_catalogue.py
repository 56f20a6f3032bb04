# SPDX-License-Identifier: GPL-2.0-or-later
"""veluctl looks at the catalogue: status, lists, single files, readers, and what does not agree."""
import csv
import io
import json
import os
import re
import time

import pytest

from harness.catalogue import ON_SERVER
from harness.daemon import QUEUE

DONE, FOUND, USAGE, REFUSED, NO_RIGHTS, NOT_RUNNING, UNREACHABLE, NOT_FINISHED, FAILED = range(9)
NOBODY = 65534
HOSTILE = "/volume1/music/\x1b[31m\xe2\x80\xaegpj \xe9 100%_\".pcm"
TWO_HOURS = 7200


@pytest.fixture
def library(daemon, samples):
    """A running daemon that has catalogued a few files of each kind."""
    for source, place in (("tagged.mp3", "music/Early"), ("tagged.flac", "music/Early"), ("clip.mp4", "video"),
                          ("exif.jpg", "photo/Trip"), ("list.m3u", "music")):
        daemon.copy(samples / source, f"/volume1/{place}/{source}")
    with open(daemon.box.path(HOSTILE.encode("latin-1")), "wb"):
        pass
    daemon.index("R:all", "R:photo")
    return daemon


def paths_of(rows):
    """The paths of JSON rows, as the harness has them: bytes as latin-1 text."""
    return [bytes.fromhex(row["path_hex"]).decode("latin-1") if "path_hex" in row else row["path"] for row in rows]


def test_status_of_a_machine_where_nothing_has_run(box):
    state = box.ctl_json("status")
    assert state["running"] is False and state["pid"] is None and state["last_run"] is None
    assert state["queue"] == {"present": False, "lines": 0}
    assert state["rules"] == "appliance"
    answer = box.ctl("status")
    assert answer["status"] == NOT_RUNNING
    if not ON_SERVER:
        assert "not reachable" in answer["out"]
        assert not box.exists("/var/lib/velu/mediaserver.db"), "looking makes no catalogue"


def test_status_counts_what_is_there(library):
    library.ctl("add", "--no-signal", "/volume1/music")
    state = library.ctl_json("status")
    assert state["running"] and state["pid"] == library.pid
    assert abs(state["since"] - time.time()) < 60
    assert abs(state["last_run"] - time.time()) < 60
    assert state["queue"] == {"present": True, "lines": 1}
    rows = {**state["catalogues"]["media"]["rows"], **state["catalogues"]["photo"]["rows"]}
    assert all(state["catalogues"][name]["reachable"] and state["catalogues"][name]["bytes"] > 0
               for name in ("media", "photo"))
    for table in ("music", "video", "photo", "playlist", "directory", "photo_image", "video_desc", "photo_share"):
        assert rows[table] == len(library.rows(table)), table
    assert rows["music"] == 3
    text = library.ctl("status")["out"]
    assert f"running as process {library.pid} since " in text and "1 waiting" in text


def test_status_hides_passwords(box):
    box.configure(mediadb="postgresql://velu:se%40cret@localhost:1/x", photodb="postgresql://localhost:1/x?password=secret&connect_timeout=2")
    for answer in (box.ctl("status"), box.ctl("status", "--json")):
        assert "cret" not in answer["out"] + answer["err"]


def test_lists_agree_with_the_catalogue_in_every_form(library):
    wanted = sorted(library.media_paths())
    assert sorted(paths_of(library.ctl_json("list"))) == wanted
    found = list(csv.DictReader(io.StringIO(library.ctl("list", "--csv")["out"], newline="")))
    assert sorted(row["path"] for row in found) == wanted
    assert len(library.ctl("list")["out"].splitlines()) == len(wanted) + 1


def test_json_holds_every_column_with_its_type(library):
    row = next(row for row in library.ctl_json("list") if row["path"].endswith("tagged.flac"))
    stored = library.row("music", "/volume1/music/Early/tagged.flac")
    assert row.pop("kind") == "music"
    assert {key: type(value) for key, value in row.items()} == {key: type(value) for key, value in stored.items()}
    assert row == stored
    album, = library.ctl_json("list", "--kind", "album")
    assert album["sharename"] == "Trip" and album["public"] is False


def test_filters(library):
    def names(*arguments):
        return sorted(path.rsplit("/", 1)[1] for path in paths_of(library.ctl_json("list", *arguments)))
    assert names("--kind", "video", "--kind", "playlist") == ["clip.mp4", "list.m3u"]
    assert names("--dir", "/volume1/music/Early") == ["tagged.flac", "tagged.mp3"]
    assert names("--dir", "/var/services/photo/") == ["exif.jpg"]
    assert names("--dir", "/volume1/music/Ear") == []
    assert len(names("--limit", "2")) == 2
    assert names("-n", "0") == [] and library.ctl("list", "-n", "0") == {"status": DONE, "out": "", "err": ""}
    assert names("--kind", "library") == ["exif.jpg"]
    assert names("--kind", "directory", "--dir", "/volume1/photo") == ["Trip", "photo"]


def test_find_takes_letters_of_either_case_and_patterns_as_they_stand(library):
    def count(text):
        return len(library.ctl_json("find", text))
    assert count("the PLAYERS") == 2
    assert count("100%_") == 1 and count("%") == 1 and count("1%0") == 0
    assert count('"') == 1
    answer = library.ctl("find", "nothing of the kind")
    assert answer["status"] == FOUND and answer["out"] == ""


def test_a_hostile_name_is_shown_but_not_obeyed(library):
    answer = library.ctl("list")
    line = next(line for line in answer["out"].splitlines() if "gpj" in line)
    assert line.endswith('/volume1/music/\\x1B[31m\\u{202E}gpj \\xE9 100%_".pcm')
    assert "\x1b" not in answer["out"]
    assert HOSTILE in paths_of(library.ctl_json("list"))
    assert "\x1b" not in library.ctl("show", HOSTILE)["out"]


def test_a_large_list_comes_whole_and_in_order(daemon):
    for number in range(1234):
        daemon.write(f"/volume1/music/{number:05}.pcm")
    daemon.index("A:/volume1/music")
    assert paths_of(daemon.ctl_json("list")) == daemon.paths("music")
    assert len(daemon.ctl_json("list", "--limit", "1001")) == 1001


def test_show_tells_all_of_one_file(library):
    text = library.ctl("show", "/volume1/music/Early/tagged.mp3")["out"]
    assert re.search(r"^  title +First Song$", text, re.MULTILINE) and "\ncover\n" in text
    parts = {part["part"]: part for part in library.ctl_json("show", "/var/services/photo/Trip/exif.jpg")}
    assert parts["photo"]["camera_model"] == "Model 1" and parts["library"]["model"] == "Model 1"
    assert library.ctl("show", "/volume1/gone")["status"] == FOUND


def covers(box):
    folder = box.box.path("/var/lib/velu/covers")
    return sorted((where, tuple(files)) for where, _, files in os.walk(folder))


def test_dump_shows_the_readers_and_leaves_catalogue_covers_and_log_alone(library):
    before, rows, logged = covers(library), library.snapshot(), len(library.log.texts())
    parts = {part["part"]: part for part in library.ctl_json("dump", "/volume1/music/Early/tagged.mp3")}
    assert parts["ID3v2 tag"]["title"] == parts["MP3 (tags merged, stream measured)"]["title"] == "First Song"
    assert parts["cover picture of the ID3v2 tag"]["width"] == 64
    assert parts["FLAC"]["messages"][0] == "sees nothing that it could use"
    assert parts["media probe"]["sample_rate"] == 44100
    picture = {part["part"]: part for part in library.ctl_json("dump", "/volume1/photo/Trip/exif.jpg")}
    assert picture["EXIF"]["make"] == "Maker" and picture["picture header"]["width"] == 200
    assert "MP4" not in picture
    assert "MP4" in library.ctl("dump", "--all", "/volume1/photo/Trip/exif.jpg")["out"]
    assert covers(library) == before and library.snapshot() == rows and len(library.log.texts()) == logged
    assert not [name for name in os.listdir(library.box.path("/tmp")) if name.startswith("veluctl")]
    assert library.ctl("dump", "/volume1/gone.mp3")["status"] == FOUND


HELD, FACTS = "the catalogue would hold", "its facts"


@pytest.mark.parametrize("rules", ["complete", "appliance"])
def test_dump_begins_with_what_the_catalogue_then_holds(rules, make_daemon, samples):
    """Of files of every kind: the row that a run makes, with its table and facts."""
    box = make_daemon(speed=20)  # a reader of films has 90 seconds of this clock
    box.configure(rules=rules)
    paths = [f"/volume1/music/all/{sample.name}" for sample in sorted(samples.iterdir()) if sample.is_file()]
    for path in paths:
        box.copy(samples / os.path.basename(path), path)
    box.copy(samples / "cover.jpg" if (samples / "cover.jpg").exists() else samples / "exif.jpg", "/volume1/music/all/folder.jpg")
    box.write("/volume1/music/all/broken.mp3", b"\xff\xfb\x90")
    box.write("/volume1/music/all/text.txt", b"x")
    dumped = {path: box.ctl_json("dump", path) for path in [*paths, "/volume1/music/all/broken.mp3"]}
    box.start().index("A:/volume1/music/all")
    facts = {}
    for row in sorted(box.rows("fact"), key=lambda row: row["position"]) if rules == "complete" else []:
        facts.setdefault(row["path"], {}).setdefault(row["name"], []).append(row["value"])
    compared = set()
    for kind in ("music", "video", "photo", "playlist"):
        for row in box.rows(kind):
            if row["path"] not in dumped:
                continue
            first, second = dumped[row["path"]][0], dumped[row["path"]][1]
            assert first["part"] == HELD and first["table"] == kind, (row["path"], first)
            told = {name: value for name, value in first.items() if name in row}
            stored = {name: value for name, value in row.items() if value not in (0, "", None)}
            assert {name: pytest.approx(value, abs=0.001) if isinstance(value, float) else value for name, value in stored.items()} == told, row["path"]
            if rules == "complete":
                held = {name: text_of(value) for name, value in second.items() if name not in ("part", "messages")} if second["part"] == FACTS else {}
                assert held == {name: text_of("; ".join(values)) for name, values in facts.get(row["path"], {}).items()}, row["path"]
            compared.add(kind)
    assert compared == {"music", "video", "photo", "playlist"}
    assert "no row" in box.ctl_json("dump", "/volume1/music/all/text.txt")[0]["messages"][0]
    if rules == "complete":
        assert "since it cannot be read" in dumped["/volume1/music/all/broken.mp3"][0]["messages"][0]


def text_of(value):
    """Numbers as the catalogue has them; bytes as the harness has them."""
    try:
        return f"{float(value):g}"
    except ValueError:
        return value.encode().decode("latin-1") if isinstance(value, str) and not value.isascii() and max(map(ord, value)) > 255 else value


def findings(box, *arguments):
    return {(row["problem"], row["repair"], path) for row, path in
            ((row, paths_of([row])[0]) for row in json.loads(box.ctl("check", "--json", *arguments)["out"].encode("latin-1")))}


def test_a_catalogue_in_order_has_no_findings(library):
    answer = library.ctl("check")
    assert answer["out"] == "Nothing wrong was found.\n" and answer["status"] == DONE


def make_trouble(box, samples):
    """Files come, go and lose their covers behind the daemon's back. Gives the findings that this makes."""
    box.copy(samples / "tagged.mp3", "/volume1/music/c.mp3")
    box.copy(samples / "broken.mp3", "/volume1/music/broken.mp3")
    box.index("A:/volume1/music")
    cover = next(part["path"] for part in box.ctl_json("show", "/volume1/music/c.mp3") if part["part"] == "cover")
    box.remove(cover)
    box.remove("/volume1/music/Early/tagged.flac")
    box.remove("/volume1/photo/Trip/exif.jpg")
    os.rmdir(box.box.path("/volume1/photo/Trip"))
    box.copy(samples / "tone.pcm", "/volume1/music/new.pcm")
    box.copy(samples / "tone.pcm", "/volume1/video/sub/deep/new.pcm")
    box.write("/volume1/video/._new.pcm")
    box.write("/volume1/video/#recycle/old.pcm")
    box.write("/volume1/video/notes.txt")
    orphan = "/var/lib/velu/covers/ab/ab" + "0" * 62
    box.write(f"{orphan}/3_1.jpg", "x")
    os.utime(box.box.path(orphan), (time.time() - TWO_HOURS,) * 2)
    return {
        ("no metadata", "none", "/volume1/music/broken.mp3"),
        ("stale cover", "index", "/volume1/music/c.mp3"),
        ("stale cover", "remove", orphan),
        ("row without file", "forget", "/volume1/music/Early/tagged.flac"),
        ("row without file", "forget", "/volume1/photo/Trip"),
        ("row without file", "forget", "/volume1/photo/Trip/exif.jpg"),
        ("file without row", "index", "/volume1/music/new.pcm"),
        ("file without row", "index", "/volume1/video/sub"),
        ("file without row", "index", "/volume1/video/sub/deep"),
        ("file without row", "index", "/volume1/video/sub/deep/new.pcm"),
    }


def test_check_finds_what_does_not_agree_and_fix_mends_it(library, samples):
    trouble = make_trouble(library, samples)
    assert findings(library) == trouble
    assert library.ctl("check")["status"] == FOUND
    assert not library.exists(QUEUE), "looking mends nothing"
    answer = library.ctl("check", "--fix", "--wait")
    assert answer["status"] == FOUND, "what has no repair is still there"
    assert findings(library) == {("no metadata", "none", "/volume1/music/broken.mp3")}
    assert library.paths("photo_image") == [] and library.rows("photo_share") == []
    assert "/volume1/video/sub/deep/new.pcm" in library.paths("music")


def test_without_a_character_set_a_pipe_gets_names_as_they_are_and_a_terminal_does_not(daemon):
    song = "/volume1/music/größe \x1b[31m.pcm"
    daemon.write(song)
    daemon.index("A:/volume1/music")
    piped = "/volume1/music/größe \\x1B[31m.pcm".encode().decode("latin-1")
    in_c = {"TZ": "UTC", "LC_ALL": "C"}
    for arguments in (["list"], ["recent"], ["show", song], ["why", song], ["find", "kind=song"]):
        words = [word.encode().decode("latin-1") for word in arguments]
        told = daemon.box.ask("run", arguments=[daemon.ctl_program, *words], environment=in_c, timeout=60)
        assert piped in told["out"] and "\x1b" not in told["out"], (arguments, told)
        assert told["out"] == daemon.ctl(*words)["out"], "as with one"
    on_terminal = daemon.box.ask("run", arguments=["/usr/bin/script", "-qec", f"{daemon.ctl_program} list", "/dev/null"], environment=in_c,
                                 timeout=60)["out"]
    assert "gr\\u{00F6}\\u{00DF}e" in on_terminal and "\\x1B[31m.pcm" in on_terminal and on_terminal.isascii(), on_terminal
    silent = f"{daemon.ctl_program} show '/volume1/music/größe' 2>&1 >/dev/null"
    told = daemon.box.ask("run", arguments=["/bin/sh", "-c", silent.encode().decode("latin-1")], environment=in_c, timeout=60)["out"]
    assert "größe".encode().decode("latin-1") in told
    mixed = f"{daemon.ctl_program} show '/volume1/music/größe' | cat".encode().decode("latin-1")
    told = daemon.box.ask("run", arguments=["/usr/bin/script", "-qec", mixed, "/dev/null"], environment=in_c, timeout=60)["out"]
    assert "gr\\u{00F6}\\u{00DF}e" in told and told.isascii(), told


def test_check_says_damage_where_the_reader_does(box, samples):
    box.configure(rules="complete")
    for name in ("tagged.mp3", "broken.mp3", "broken.jpg", "tone.pcm"):
        box.copy(samples / name, f"/volume1/music/{name}")
        os.utime(box.box.path(f"/volume1/music/{name}"), (1e9, 1e9))
    box.start().index("R:all")
    troubled = {row["path"] for row in box.rows("file_state") if row["trouble"]}
    assert "/volume1/music/broken.mp3" in troubled and "/volume1/music/tagged.mp3" not in troubled
    assert findings(box) == {("damaged", "none", path) for path in troubled}
    answer = box.ctl("check")
    assert answer["status"] == FOUND and f"{len(troubled)} damaged." in answer["out"] and "veluctl why FILE" in answer["out"]
    assert "no metadata" not in answer["out"]
    box.copy(samples / "tagged.mp3", "/volume1/music/broken.mp3")
    box.copy(samples / "exif.jpg", "/volume1/music/broken.jpg")
    box.index("R:all")
    assert box.ctl("check")["out"] == "Nothing wrong was found.\n"


def test_check_spares_the_rows_of_a_share_that_is_away(library):
    os.rename(library.box.path("/volume1/music"), library.box.path("/volume1/gone"))
    assert ("share is away", "none", "/volume1/music") in findings(library)
    assert not any(repair == "forget" for _, repair, _ in findings(library))


def test_check_tells_what_this_user_cannot_read(library):
    os.chmod(library.box.path("/volume1/music/Early/tagged.mp3"), 0)
    answer = library.ctl("check", user=NOBODY)
    assert re.search(r"^unreadable +none +/volume1/music/Early/tagged.mp3$", answer["out"], re.MULTILINE)


def test_a_file_whose_name_no_line_can_carry_is_found_and_left(library):
    library.write("/volume1/music/new\nline.pcm")
    assert findings(library) == {("file without row", "none", "/volume1/music/new\nline.pcm")}
    answer = library.ctl("check", "--fix")
    assert answer["status"] == FOUND and not library.exists(QUEUE)


def test_an_ordinary_user_may_look(library):
    for command in (["status"], ["list"], ["find", "tagged"], ["show", "/volume1/music/Early/tagged.mp3"], ["check"]):
        answer = library.ctl(*command, user=NOBODY)
        assert answer["status"] == DONE, (command, answer)


def test_an_unreachable_catalogue_is_told_with_its_reason(box):
    box.configure(mediadb="sqlite:/dev/null/media.db", photodb="sqlite:/dev/null/photo.db")
    for command in (["list"], ["show", "/volume1/x"], ["check"]):
        answer = box.ctl(*command)
        assert answer["status"] == UNREACHABLE and "/dev/null/media.db" in answer["err"], command


@pytest.mark.sqlite
def test_a_catalogue_that_is_not_there_yet_has_the_commands_that_make_it(box):
    for command in (["list"], ["status"], ["check"]):
        told = box.ctl(*command)
        told = " ".join((told["out"] + told["err"]).split())
        assert ("the daemon makes it when it is first asked for something: sudo veluindexd, then sudo veluctl reindex --wait all"
                in told), (command, told)
    for name in ("music", "video", "photo"):
        box.remove(f"/var/services/{name}")
    assert "sudo veluindexd, then sudo veluctl add --wait FOLDER" in box.ctl("list")["err"]
    box.start()
    assert "first asked" not in box.ctl("status")["out"]


def test_manual_and_completion_know_every_command_and_option(box):
    manual, completion = box.ctl("--man")["out"].replace("\\-", "-"), box.ctl("--completion")["out"]
    commands = re.findall(r"^  ([a-z]+)  ", box.ctl("--help")["out"], re.MULTILINE)
    assert len(commands) == 24
    for command in commands:
        assert f'.SS "{command}' in manual
        for option in re.findall(r"--[a-z0-9-]+", box.ctl(command, "--help")["out"]):
            assert option == "--help" or option in manual
            assert option in completion
        assert re.search(rf"^    {command}\)$", completion, re.MULTILINE)
    box.write("/tmp/completion", completion)
    script = ". /tmp/completion; COMP_WORDS=(veluctl reindex v); COMP_CWORD=2; _veluctl; echo ${COMPREPLY[*]}"
    assert box.box.ask("run", arguments=["/bin/bash", "-c", script], environment={}, timeout=9)["out"] == "video\n"


def test_forget_removes_what_is_gone_and_refuses_what_is_there(daemon, samples):
    gone, there = "/volume1/music/Gone", "/volume1/music/There"
    for folder in (gone, there):
        daemon.copy(samples / "tagged.mp3", f"{folder}/tagged.mp3")
    daemon.index("A:/volume1/music")
    os.rename(daemon.box.path(gone), daemon.box.path("/tmp/gone"))
    assert daemon.ctl("forget", there)["status"] == REFUSED
    assert daemon.ctl("forget", "/volume1/music/none")["status"] == FOUND
    assert daemon.media_paths() == [f"{gone}/tagged.mp3", f"{there}/tagged.mp3"]
    assert daemon.ctl("forget", "--yes", gone)["out"] == "Forgotten.\n"
    assert daemon.media_paths() == [f"{there}/tagged.mp3"]
    assert gone not in daemon.paths("directory")
