# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""tests/windows/native-process-host, which starts the Linux children of the tests under Wine: a
child runs in a process group of its own under its Linux PID, its output comes back as it was
written, and it is ended, with all of its group, when asked, when its client lets go of it, and
when the host's command ends; a client without the token starts nothing."""

import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from process_groups import alive

HOST = os.environ["QUORVANE_NATIVE_PROCESS_HOST"]
LIMIT_S = 20


def wait_until(condition, limit_s=LIMIT_S):
    deadline = time.monotonic() + limit_s
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


class Client:
    """One connection to the host, reading its frames."""

    def __init__(self, address, request):
        port, token = address.split(":")
        self.connection = socket.create_connection(("127.0.0.1", int(port)), timeout=LIMIT_S)
        request = {"token": token, **request}
        self.connection.sendall(json.dumps(request).encode() + b"\n")
        self.pending = b""

    def frame(self):
        """(kind, payload), or None once the host has closed the connection."""
        while b"\n" not in self.pending:
            data = self.connection.recv(65536)
            if not data:
                return None
            self.pending += data
        head, rest = self.pending.split(b"\n", 1)
        kind, length = head.decode().split(" ")
        while len(rest) < int(length):
            data = self.connection.recv(65536)
            if not data:
                return None
            rest += data
        self.pending = rest[int(length):]
        return kind, rest[:int(length)]

    def frames_to_the_end(self):
        frames = []
        while (frame := self.frame()) is not None:
            frames.append(frame)
        return frames

    def close(self):
        self.connection.close()


def collected(frames, kind):
    return b"".join(payload for frame_kind, payload in frames if frame_kind == kind)


class NativeProcessHost(unittest.TestCase):
    def setUp(self):
        # The host's command hands the test the host's address and waits to be ended with the host.
        self.host = subprocess.Popen(
            [sys.executable, HOST, "--", "sh", "-c", 'echo "$QUORVANE_NATIVE_PROCESS_HOST"; exec sleep 60'],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True, process_group=0)
        self.address = self.host.stdout.readline().strip()
        self.assertRegex(self.address, r"^\d+:[0-9a-f]{32}$")

    def tearDown(self):
        if self.host.poll() is None:
            self.host.send_signal(signal.SIGTERM)
        try:
            self.host.wait(timeout=LIMIT_S)
        except subprocess.TimeoutExpired:
            os.killpg(self.host.pid, signal.SIGKILL)
            self.host.wait()
        self.host.stdout.close()

    def shell(self, script, channels="separate"):
        return Client(self.address, {"program": "sh", "arguments": ["-c", script], "channels": channels})

    def started(self, client):
        kind, payload = client.frame()
        self.assertEqual(kind, "started", payload)
        return int(payload)

    def test_the_child_runs_in_a_group_of_its_own_and_its_output_comes_back(self):
        for channels, output, errors in [("separate", b"one\ntwo\n", b"three\n"),
                                         ("merged", b"one\ntwo\nthree\n", b"")]:
            with self.subTest(channels=channels):
                client = self.shell('echo "$$ $(cut -d" " -f5 /proc/$$/stat)"; '
                                    'echo one; echo two; echo three >&2; exit 3', channels)
                pid = self.started(client)
                frames = client.frames_to_the_end()
                client.close()
                # First the shell's own PID and process group, as it sees them.
                self.assertEqual(collected(frames, "out"), f"{pid} {pid}\n".encode() + output)
                self.assertEqual(collected(frames, "err"), errors)
                self.assertEqual(frames[-1], ("exit", b"code 3"))

    def test_the_child_ends_when_it_exits_not_when_its_output_closes(self):
        client = self.shell("echo done; exec >&- 2>&-; sleep 0.3; exit 5")
        self.started(client)
        frames = client.frames_to_the_end()
        client.close()
        self.assertEqual(collected(frames, "out"), b"done\n")
        self.assertEqual(frames[-1], ("exit", b"code 5"))

    def test_a_stop_ends_the_whole_group_after_its_grace(self):
        # The shell and its child ignore SIGTERM: SIGKILL ends them once the grace is over.
        client = self.shell('trap "" TERM; sh -c \'trap "" TERM; echo $$; exec sleep 30\' & wait')
        self.started(client)
        kind, payload = client.frame()
        self.assertEqual(kind, "out")
        grandchild = int(payload)
        started = time.monotonic()
        client.connection.sendall(b"stop 300\n")
        frames = client.frames_to_the_end()
        client.close()
        self.assertEqual(frames[-1], ("exit", b"signal 9"))
        self.assertGreaterEqual(time.monotonic() - started, 0.3)
        self.assertTrue(not alive(grandchild))

    def test_a_child_its_client_lets_go_of_is_ended(self):
        client = self.shell("exec sleep 30")
        pid = self.started(client)
        self.assertTrue(alive(pid))
        client.close()
        self.assertTrue(wait_until(lambda: not alive(pid)), "the child outlived its client")

    def test_the_end_of_the_command_ends_every_child(self):
        clients = [self.shell("exec sleep 30") for _ in range(2)]
        pids = [self.started(client) for client in clients]
        self.host.send_signal(signal.SIGTERM)
        self.assertEqual(self.host.wait(timeout=LIMIT_S), -signal.SIGTERM)
        for client, pid in zip(clients, pids):
            self.assertFalse(alive(pid), f"{pid} outlived the host")
            self.assertEqual(client.frames_to_the_end()[-1][0], "exit")
            client.close()

    def test_a_program_that_cannot_start_is_reported(self):
        client = Client(self.address, {"program": "quorvane-no-such-program", "arguments": []})
        kind, payload = client.frame()
        client.close()
        self.assertEqual(kind, "failed")
        self.assertIn(b"quorvane-no-such-program", payload)

    def test_a_client_without_the_token_starts_nothing(self):
        port = self.address.split(":")[0]
        with tempfile.TemporaryDirectory() as directory:
            marker = os.path.join(directory, "started")
            client = Client(f"{port}:{'0' * 32}", {"program": "touch", "arguments": [marker]})
            self.assertIsNone(client.frame())
            client.close()
            self.assertFalse(os.path.exists(marker))


if __name__ == "__main__":
    unittest.main(verbosity=2)
