"""pyftpdlib set up like our receiver: one anonymous user who may change directory,
list and store (perm "elw"), 10 sessions in all, 3 per address, 0.5 s poll.

    /usr/bin/python3 pyftpdlib_server.py PORT HOME
"""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

logging.disable(logging.CRITICAL)
port, home = int(sys.argv[1]), sys.argv[2]
authorizer = DummyAuthorizer()
authorizer.add_anonymous(home, perm="elw")
handler = FTPHandler
handler.authorizer = authorizer
server = FTPServer(("127.0.0.1", port), handler)
# pyftpdlib counts data sockets too: 10 sessions with a transfer each need 20.
server.max_cons = 20
server.max_cons_per_ip = 3
print("serving", flush=True)
server.serve_forever(timeout=0.5)
