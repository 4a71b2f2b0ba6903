"""Python's ftplib against the receiver, one scenario per call; prints what it saw as JSON.

    ftplib_client.py PORT binary LOCAL REMOTE     storbinary
    ftplib_client.py PORT ascii LOCAL REMOTE      storlines (the file's lines sent with CRLF)
    ftplib_client.py PORT cp949 REMOTE            a device without UTF-8: the name in code page 949
    ftplib_client.py PORT names                   OPTS UTF8 ON, then NLST
    ftplib_client.py PORT killed REMOTE SIZE      sends SIZE bytes of an upload, then dies
    ftplib_client.py PORT replies LINE...         the reply to each raw command line
"""
import ftplib
import json
import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "libs" / "testing" / "python"))
from tavro_testing import scaled  # noqa: E402


def connect(port, encoding="utf-8"):
    ftp = ftplib.FTP(encoding=encoding, timeout=scaled(10))
    ftp.connect("127.0.0.1", port)
    ftp.login("anonymous", "scanner@")
    return ftp


def main():
    port = int(sys.argv[1])
    scenario = sys.argv[2]
    args = sys.argv[3:]
    result = {}
    if scenario == "binary":
        ftp = connect(port)
        with open(args[0], "rb") as f:
            result["reply"] = ftp.storbinary("STOR " + args[1], f, blocksize=65536)
        ftp.quit()
    elif scenario == "ascii":
        ftp = connect(port)
        with open(args[0], "rb") as f:
            result["reply"] = ftp.storlines("STOR " + args[1], f)
        ftp.quit()
    elif scenario == "cp949":
        ftp = connect(port, encoding="cp949")
        with open(__file__, "rb") as f:
            result["reply"] = ftp.storbinary("STOR " + args[0], f)
        ftp.quit()
    elif scenario == "names":
        ftp = connect(port)
        result["opts"] = ftp.sendcmd("OPTS UTF8 ON")
        result["names"] = sorted(ftp.nlst())
        ftp.quit()
    elif scenario == "killed":
        ftp = connect(port)
        ftp.voidcmd("TYPE I")
        data = ftp.transfercmd("STOR " + args[0])
        data.sendall(b"k" * int(args[1]))
        sys.stdout.write(json.dumps({"sent": int(args[1])}))
        sys.stdout.flush()
        os._exit(0)  # like a killed client: no QUIT, the sockets go with the process
    elif scenario == "replies":
        ftp = connect(port)
        replies = []
        for line in args:
            try:
                replies.append(ftp.sendcmd(line))
            except ftplib.all_errors as e:
                replies.append(str(e))
        result["replies"] = replies
        ftp.quit()
    sys.stdout.write(json.dumps(result, ensure_ascii=False))


main()
