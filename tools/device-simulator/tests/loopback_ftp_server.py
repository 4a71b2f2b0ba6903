# An FTP server on a free loopback port for the simulator's tests: one user with a
# password, and anonymous, both writing into the folder given. Prints its port first.
#   LOOPBACK_FTP_PASSWORD=... python3 loopback_ftp_server.py FOLDER USER
# The password comes from the environment: command lines are visible to everyone.
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

logging.basicConfig(level=logging.ERROR)
folder, user = sys.argv[1:3]
password = os.environ["LOOPBACK_FTP_PASSWORD"]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, folder, perm="elradfmw")
authorizer.add_anonymous(folder, perm="elradfmw")
FTPHandler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print(server.address[1], flush=True)
server.serve_forever()
