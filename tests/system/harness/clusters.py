# SPDX-License-Identifier: GPL-2.0-or-later
"""PostgreSQL servers that follow each other, and the ways in which a daemon reaches their databases."""
import os
import re
import shutil
import socket
import subprocess
import uuid

from .daemon import wait_for
from .documented import documented
from .sandbox import TREE
from .server import Server, ServerOfATest, program_of_server, run_as_server

# As docs/operating.md has it: a role that may connect, and owns what it works on. Servers are asked by their own user.
ROLE, REPLICA, PASSWORD = "velu", "replica", "secret"
ENCODING = "encoding 'SQL_ASCII' locale 'C' template template0"

# The tests may kill servers; the machine may not end. Small, since many of them run beside each other.
CHEAP = """
listen_addresses = '127.0.0.1'
unix_socket_directories = ''
fsync = off
full_page_writes = off
shared_buffers = 32MB
max_wal_size = 128MB
autovacuum = off
log_line_prefix = '<%a> '
wal_retrieve_retry_interval = 100ms
"""


def make_template(folder):
    """Makes the files of a server that has not been started since, each server being a copy of them. They know the roles."""
    password = folder / "password"
    password.write_text(f"{PASSWORD}\n", encoding="ascii")
    data = folder / "data"
    data.mkdir()
    if os.getuid() == 0:
        for place in (folder, data, password):
            shutil.chown(place, "postgres", "postgres")
    run_as_server(program_of_server("initdb"), "-D", str(data), "-E", "SQL_ASCII", "--locale=C", "-U", "postgres",
                  "--wal-segsize=1", "-A", "scram-sha-256", f"--pwfile={password}", "--no-sync", "--no-instructions")
    with open(data / "pg_hba.conf", "a", encoding="ascii") as rules:
        rules.write(f"host replication {REPLICA} 127.0.0.1/32 scram-sha-256\n")
    for role in (f"{ROLE} login", f"{REPLICA} login replication"):
        run_as_server("sh", "-c", f'echo "$1" | {program_of_server("postgres")} --single -D {data} postgres', "sh",
                      f"create role {role} password '{PASSWORD}'")


def free_port():
    with socket.socket() as asked:
        asked.bind(("127.0.0.1", 0))
        return asked.getsockname()[1]


class Clusters:
    """A folder of servers that go with it."""

    def __init__(self, template):
        self.template = template
        self.keeper = subprocess.Popen([TREE / "tests/clusters", "sh", "-c", 'echo "$VELU_CLUSTERS"; cat'],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.folder = self.keeper.stdout.readline().strip()
        assert self.folder, "tests/clusters has failed"
        self.nodes = []

    def new_folder(self, name):
        place = f"{self.folder}/{name}"
        os.mkdir(place)
        if os.getuid() == 0:
            shutil.chown(place, "postgres", "postgres")
        return place

    def start_node(self, name, settings=""):
        """A server with the settings of postgresql.conf that are given."""
        return self._started(Node(self.new_folder(name), self.template, settings))

    def start_pair(self, settings=""):
        """A primary and what follows it."""
        primary = self.start_node("primary", settings)
        return primary, self.start_standby("standby", primary)

    def start_standby(self, name, primary, settings=""):
        """A server that follows another one, which was started a moment ago: it begins with the same copy."""
        followed = documented("postgresql.conf of db2, which has an empty file standby.signal beside its data",
                              {"host=db1": f"host=127.0.0.1 port={primary.port}", "PASSWORD": PASSWORD})
        node = Node(self.new_folder(name), self.template, followed + settings)
        with open(f"{node.data}/standby.signal", "w", encoding="ascii"):
            pass
        self._started(node)
        wait_for(lambda: primary.ask("select 1 from pg_stat_replication where state = 'streaming'"), "the standby")
        return node

    def _started(self, node):
        node.start()
        self.nodes.append(node)
        return node

    def close(self):
        for node in self.nodes:
            node.close()
        self.keeper.stdin.close()
        self.keeper.wait()
        self.keeper.stdout.close()


class Node(ServerOfATest):
    """One server. What is asked of it is asked as its own user."""

    def __init__(self, folder, template, settings):
        self.port = free_port()
        super().__init__(f"postgresql://postgres:{PASSWORD}@127.0.0.1:{self.port}", folder)
        subprocess.run(["cp", "-a", template / "data", self.data], check=True)
        with open(f"{self.data}/postgresql.conf", "a", encoding="ascii") as file:
            file.write(f"{CHEAP}port = {self.port}\n{settings}")

    def ask(self, sql, values=None, database="postgres"):
        return self.query(f"{self.uri}/{database}", sql, values)

    def promote(self):
        self._control("promote")

    def follow_nobody(self):
        """Takes nothing more from the server that it follows."""
        self.ask("alter system set primary_conninfo = ''")
        self.ask("select pg_reload_conf()")
        wait_for(lambda: not self.ask("select 1 from pg_stat_wal_receiver"), "the end of the stream")

    def told(self, begin=0, end=None):
        """What the server has told of errors from one size of its log to another: the words alone, each once. Compacting
        all tables, whoever is not their owner is warned of each."""
        with open(self.log, "rb") as file:
            file.seek(begin)
            text = file.read(-1 if end is None else end - begin).decode("latin-1")
        words = re.findall(r"^<[^>\n]*> (?:WARNING|ERROR|FATAL|PANIC):  (.*)$", text, re.MULTILINE)
        return {line for line in words if not line.endswith(" can vacuum it")}

    def log_size(self):
        return os.path.getsize(self.log)


class Route(Server):
    """A way on which daemons reach the databases of a server; the test asks the server itself. `hosts` and `settings` are
    those of the URI."""

    def __init__(self, node, hosts=None, settings=(), followers=()):
        super().__init__(node.uri, node.folder)
        self.node = node
        self.empty = node.empty
        self.followers = followers
        self.hosts = hosts or f"127.0.0.1:{node.port}"
        # The daemon's clock goes fast, and with it its patience.
        self.settings = "&".join(("connect_timeout=6000", *settings))

    def lend_database(self):
        if self.empty:
            name = self.empty.pop()
        else:
            name = f"velu_{uuid.uuid4().hex}"
            self.node.ask(f"create database {name} owner {ROLE} {ENCODING}")
        self.wait_followed()
        return self.uri_of(name)

    def uri_of(self, name):
        return f"postgresql://{ROLE}:{PASSWORD}@{self.hosts}/{name}?{self.settings}"

    @staticmethod
    def database(uri):
        return uri.rpartition("/")[2].partition("?")[0]

    def query(self, uri, sql, values=None):
        return self.node.ask(sql, values, self.database(uri))

    def clear(self, uri):
        self.query(uri, f"drop owned by {ROLE} cascade")

    def take_back(self, uri):
        name = self.database(uri)
        self.node.ask(f"alter database {name} reset all")
        self.clear(uri)
        self.empty.append(name)

    def wait_followed(self):
        """Waits until the replicas have what the server has now."""
        end = self.node.ask("select pg_current_wal_lsn()::text as at")[0]["at"]
        for follower in self.followers:
            wait_for(lambda one=follower: one.ask("select pg_last_wal_replay_lsn() >= %s::pg_lsn as done", (end,))[0]["done"],
                     "the replica")
