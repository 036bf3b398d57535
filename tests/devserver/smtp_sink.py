#!/usr/bin/env python3
"""A local SMTP sink for the mail tests, on 127.0.0.1.

usage: smtp_sink.py FOLDER MODE
  MODE accept    every message is accepted and written to FOLDER
  MODE refuse:N  the first N messages are refused with 451, later ones accepted
  MODE hang      connections are taken and never answered
Prints "listening PORT" once ready, then a line per message it takes or refuses.
Ends when its standard input closes.
"""
import pathlib
import socket
import sys
import threading


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    folder = pathlib.Path(sys.argv[1])
    mode = sys.argv[2]
    folder.mkdir(parents=True, exist_ok=True)
    if mode == "hang":
        server = socket.socket()
        server.bind(("127.0.0.1", 0))
        server.listen(16)
        held = []

        def take():
            while True:
                conn, _ = server.accept()
                held.append(conn)  # never answered
                print("held a connection", flush=True)

        threading.Thread(target=take, daemon=True).start()
        print(f"listening {server.getsockname()[1]}", flush=True)
        sys.stdin.read()
        return

    from aiosmtpd.controller import Controller

    refuse = int(mode.split(":")[1]) if mode.startswith("refuse:") else 0
    state = {"seen": 0}

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            state["seen"] += 1
            if state["seen"] <= refuse:
                print(f"refused {state['seen']}", flush=True)
                return "451 4.3.0 try again later"
            name = folder / f"{state['seen']:04d}.eml"
            name.write_bytes(
                b"X-Envelope-From: " + envelope.mail_from.encode() + b"\r\n" +
                b"X-Envelope-To: " + ",".join(envelope.rcpt_tos).encode() + b"\r\n" +
                envelope.original_content)
            print(f"accepted {name}", flush=True)
            return "250 OK"

    port = free_port()
    controller = Controller(Handler(), hostname="127.0.0.1", port=port)
    controller.start()
    print(f"listening {port}", flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
