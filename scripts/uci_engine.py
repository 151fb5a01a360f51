"""A UCI engine over its pipes, shared by the measuring scripts beside this file."""
import subprocess
import sys


class UciEngine:
    """Starts the engine and waits for "uciok"; a line that never comes ends the script."""

    def __init__(self, pfad):
        self.prozess = subprocess.Popen([pfad], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.sende("uci")
        self.warte_auf("uciok")

    def sende(self, text):
        self.prozess.stdin.write(text + "\n")
        self.prozess.stdin.flush()

    def zeile(self):
        zeile = self.prozess.stdout.readline()
        if not zeile:
            sys.exit("engine ended")
        return zeile

    def warte_auf(self, praefix):
        while True:
            zeile = self.zeile()
            if zeile.startswith(praefix):
                return zeile

    def beende(self):
        self.sende("quit")
        self.prozess.wait()
