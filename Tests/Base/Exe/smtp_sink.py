#!/usr/bin/env python3
"""A local SMTP sink for the crash-mail test.

smtp_sink.py MODE OUT PORTFILE
  MODE ok:     accept messages; each is written to OUT (envelope lines, then the data)
  MODE reject: answer the data with 554
  MODE close:  close the connection once the final dot has arrived, before any reply
The front port (written to PORTFILE) takes the relay's leading byte 8 and
passes the rest to an aiosmtpd server.
"""
import asyncio
import os
import socket
import sys

from aiosmtpd.controller import Controller

mode, out, portfile = sys.argv[1], sys.argv[2], sys.argv[3]


class Handler:
    async def handle_DATA(self, server, session, envelope):
        if mode == "reject":
            return "554 5.6.0 Message rejected"
        text = "MAIL FROM:%s\n" % envelope.mail_from
        text += "".join("RCPT TO:%s\n" % r for r in envelope.rcpt_tos)
        with open(out + ".part", "wb") as f:
            f.write(text.encode() + b"\n" + envelope.original_content)
        os.rename(out + ".part", out)
        return "250 OK"


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


async def pipe(reader, writer, watch_dot):
    seen = b""
    try:
        while True:
            data = await reader.read(4096)
            if not data:
                break
            if watch_dot:
                seen = (seen + data)[-8:]
            writer.write(data)
            await writer.drain()
            if watch_dot and b"\r\n.\r\n" in seen:
                return "dot"
    except (ConnectionError, asyncio.CancelledError):
        pass
    return "end"


async def main():
    inner = free_port()
    controller = Controller(Handler(), hostname="127.0.0.1", port=inner)
    controller.start()

    async def front(reader, writer):
        first = await reader.read(1)
        up_reader, up_writer = await asyncio.open_connection("127.0.0.1", inner)
        if first and first != b"\x08":
            up_writer.write(first)
        down = asyncio.ensure_future(pipe(up_reader, writer, False))
        result = await pipe(reader, up_writer, mode == "close")
        if result == "dot":
            down.cancel()
            writer.transport.abort()
            up_writer.close()
            return
        await down
        writer.close()
        up_writer.close()

    server = await asyncio.start_server(front, "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    with open(portfile + ".part", "w") as f:
        f.write(str(port))
    os.rename(portfile + ".part", portfile)
    async with server:
        await server.serve_forever()


asyncio.run(main())
