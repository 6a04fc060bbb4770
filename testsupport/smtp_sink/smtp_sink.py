#!/usr/bin/python3
"""A loopback SMTP server for tests, on Debian's aiosmtpd.

It listens on an ephemeral port of 127.0.0.1, writes the port to --port-file once it accepts
connections, requires AUTH LOGIN with the given user and password (without TLS: loopback only),
and stores every message it accepts in --folder as message-N.*:
  .eml       the data as received, dot-unstuffed
  .envelope  "from <address>", one "to <address>" per recipient, "user <login>"
  .headers   one "Name: value" per header, folded values unfolded
  .parts     one line per body part: content type, charset and transfer encoding, tab-separated
  .part-K    the decoded payload of part K
Stop it with SIGTERM.
"""

import argparse
import asyncio
import email
import email.policy
import os
import re
import signal

from aiosmtpd.smtp import SMTP, AuthResult


class PromptingSMTP(SMTP):
    # The prompts most servers send; the default ones differ.
    AuthLoginUsernameChallenge = "Username:"
    AuthLoginPasswordChallenge = "Password:"


def write_file(path, data):
    temp = path + ".tmp"
    with open(temp, "wb") as f:
        f.write(data)
    os.rename(temp, path)


class Store:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "message-%d" % self.count)
        content = envelope.original_content
        write_file(base + ".eml", content)

        message = email.message_from_bytes(content, policy=email.policy.compat32)
        headers = "".join("%s: %s\n" % (name, re.sub(r"\r?\n", "", value)) for name, value in message.items())
        write_file(base + ".headers", headers.encode("latin-1"))
        index = []
        parts = [p for p in message.walk() if not p.is_multipart()]
        for k, part in enumerate(parts):
            index.append("%s\t%s\t%s\n" % (part.get_content_type(), part.get_content_charset() or "",
                                           part.get("Content-Transfer-Encoding", "")))
            write_file("%s.part-%d" % (base, k), part.get_payload(decode=True) or b"")
        write_file(base + ".parts", "".join(index).encode("latin-1"))

        login = session.auth_data.login.decode("latin-1") if session.auth_data else ""
        lines = ["from " + envelope.mail_from] + ["to " + r for r in envelope.rcpt_tos] + ["user " + login]
        write_file(base + ".envelope", ("\n".join(lines) + "\n").encode("latin-1"))
        return "250 2.0.0 Message accepted for delivery"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    args = parser.parse_args()
    user = args.user.encode("latin-1")
    password = args.password.encode("latin-1")

    def authenticator(server, session, envelope, mechanism, auth_data):
        accepted = mechanism == "LOGIN" and auth_data.login == user and auth_data.password == password
        return AuthResult(success=accepted, handled=False, auth_data=auth_data if accepted else None)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    store = Store(args.folder)
    server = loop.run_until_complete(loop.create_server(
        lambda: PromptingSMTP(store, hostname="sink.test", authenticator=authenticator, auth_required=True,
                              auth_require_tls=False, loop=loop),
        host="127.0.0.1", port=0))
    port = server.sockets[0].getsockname()[1]
    write_file(args.port_file, ("%d\n" % port).encode())
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.run_forever()
    server.close()


if __name__ == "__main__":
    main()
