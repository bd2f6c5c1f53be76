#!/usr/bin/env python3
"""What a local user outside the meters' group can do against the device server's port.

  outsider.py hold PORT FOLDER
      takes the port while the device server is away (as anyone could) and listens on it (PORT 0:
      on a free port): each connection is noted in FOLDER/connections, every byte received goes
      to FOLDER/received; FOLDER/listening appears once the port is held, holding its number.
      Runs until it is ended.
  outsider.py try-seen PORT FOLDER
      logs in to the device server with everything he has seen: each 8 bytes of
      FOLDER/received in turn, and no key at all; prints one line per try.
  outsider.py login PORT KEYFILE
      logs in with each key of a key file (as root copied it to him); one line per key.

Each login line reads "<what> <answer>", the answer "refused", "closed" (the server closed the
connection before any answer), "accepted" or "none".
"""
import os
import selectors
import socket
import struct
import sys

LOGIN = 1
LOGIN_ANSWER = 0x8001


def hold(port, folder):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(16)
    listener.setblocking(False)
    received = open(os.path.join(folder, "received"), "ab", buffering=0)
    connections = open(os.path.join(folder, "connections"), "a", buffering=1)
    # Written whole under another name first: whoever waits for the file reads the whole number.
    with open(os.path.join(folder, "listening.new"), "w") as held:
        held.write("%d\n" % listener.getsockname()[1])
    os.rename(os.path.join(folder, "listening.new"), os.path.join(folder, "listening"))
    watched = selectors.DefaultSelector()
    watched.register(listener, selectors.EVENT_READ)
    while True:
        for key, _ in watched.select():
            if key.fileobj is listener:
                try:
                    client, peer = listener.accept()
                except BlockingIOError:
                    continue
                connections.write("%s:%d\n" % peer)
                watched.register(client, selectors.EVENT_READ)
                continue
            try:
                data = key.fileobj.recv(65536)
            except OSError:
                data = b""
            if data:
                received.write(data)
            else:
                watched.unregister(key.fileobj)
                key.fileobj.close()


CLOSED = "closed"


def login(port, key):
    """The login answer's status for `key`: 0 accepted, 1 refused, CLOSED when the server closed the
    connection before answering, None when no answer came."""
    try:
        return login_answer(port, key)
    except (ConnectionResetError, BrokenPipeError):
        return CLOSED


def login_answer(port, key):
    with socket.create_connection(("127.0.0.1", port), timeout=120) as connection:
        connection.sendall(struct.pack("<IH", 2 + len(key), LOGIN) + key)
        answer = b""
        while True:
            while len(answer) < 4:
                chunk = connection.recv(65536)
                if not chunk:
                    return CLOSED if not answer else None
                answer += chunk
            length = struct.unpack("<I", answer[:4])[0]
            while len(answer) < 4 + length:
                chunk = connection.recv(65536)
                if not chunk:
                    return None
                answer += chunk
            command = struct.unpack("<H", answer[4:6])[0]
            if command == LOGIN_ANSWER:
                return struct.unpack("<H", answer[6:8])[0]
            answer = answer[4 + length:]  # frames before the answer (the meters, once logged in)


def report(what, status):
    print("%s %s" % (what, {0: "accepted", 1: "refused", CLOSED: CLOSED}.get(status, "none")), flush=True)


def try_seen(port, folder):
    with open(os.path.join(folder, "received"), "rb") as seen:
        data = seen.read()
    for at in range(max(0, len(data) - 7)):
        report("seen@%d" % at, login(port, data[at:at + 8]))
    report("nokey", login(port, bytes(8)))


def login_with_key_file(port, key_file):
    with open(key_file, encoding="ascii") as keys:
        for line in keys:
            name, _, value = line.strip().partition(" ")
            if name.endswith("Key"):
                report(name, login(port, bytes.fromhex(value)))


def main(argv):
    command, port, where = argv[1], int(argv[2]), argv[3]
    if command == "hold":
        hold(port, where)
    elif command == "try-seen":
        try_seen(port, where)
    else:
        login_with_key_file(port, where)


if __name__ == "__main__":
    main(sys.argv)
