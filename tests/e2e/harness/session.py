"""One end-to-end session: a private mount namespace in which the
game host and a few made-up names resolve to 127.0.0.1 and a throwaway test CA
is trusted, a local game server, Xvfb with a small window manager, and the
client under test. Every process started here is ended and waited for,
WebKit's child processes included, even when a test fails.
"""
import ctypes
import fcntl
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
E2E_DIR = os.path.dirname(HERE)
PAGES_DIR = os.path.join(E2E_DIR, "pages")
NAMESPACE_MARK = "VELORIA_E2E_IN_NAMESPACE"
SKIP = 77
PR_SET_CHILD_SUBREAPER = 36
# Ports 80 and 443 are the machine's: runs from other checkouts wait here.
PORTS_LOCK = "/tmp/veloria-e2e-ports.lock"

GAME_HOST = os.environ.get("VELORIA_E2E_GAME_HOST", "veloria.example")
OTHER_HOSTS = ["play." + GAME_HOST, "other.example"]


def enter_namespace():
    """Re-runs this process inside a private mount namespace."""
    if os.environ.get(NAMESPACE_MARK) == "1":
        return
    if os.geteuid() != 0:
        print("end-to-end tests need root for their private namespaces", file=sys.stderr)
        sys.exit(SKIP)
    env = dict(os.environ, **{NAMESPACE_MARK: "1"})
    argv = ["unshare", "--mount", "--propagation", "private", "--",
            sys.executable] + sys.argv
    os.execvpe("unshare", argv, env)


def wait_until(condition, timeout, what, interval=0.05):
    """Polls condition() until it returns something truthy; bounded."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def _run(argv, **kw):
    return subprocess.run(argv, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, **kw)


def _descendants(root_pid):
    """Pids of every living process below root_pid."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2:].split()
        if fields[0] == "Z":
            continue
        parents[int(entry)] = int(fields[1])
    found = set()
    frontier = {root_pid}
    while frontier:
        nxt = {pid for pid, ppid in parents.items() if ppid in frontier and pid not in found}
        found |= nxt
        frontier = nxt
    return found


def _reap():
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


class Session:
    """`display`: use this X display instead of a private Xvfb. `local_game`:
    serve the game host locally (namespace, CA, server); off, the client
    meets the real network."""

    def __init__(self, client, work_dir=None, screen=(1920, 1080), display=None,
                 local_game=True, taskbar=0):
        self.client = client
        self.screen = screen
        # Pixels the window manager keeps free at the bottom, like a taskbar.
        self.taskbar = taskbar
        self.own_display = display is None
        self.display = display
        self.local_game = local_game
        self.work_dir = work_dir or tempfile.mkdtemp(prefix="veloria-e2e-")
        self.server = None
        self.env = None
        self.proc = None
        self._daemons = []
        self._stdout = self._stderr = None
        self._ports_lock = None

    # ---- environment ------------------------------------------------------
    def __enter__(self):
        if self.local_game:
            enter_namespace()
            self._ports_lock = open(PORTS_LOCK, "a")
            fcntl.flock(self._ports_lock, fcntl.LOCK_EX)
        libc = ctypes.CDLL(None, use_errno=True)
        # Orphaned WebKit processes come back to us, so we can wait for them.
        libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        try:
            if self.local_game:
                self._network()
                self._trust()
                self._start_server()
            if self.own_display:
                self._start_display()
            self._client_env()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _network(self):
        hosts = os.path.join(self.work_dir, "hosts")
        with open(hosts, "w") as f:
            f.write("127.0.0.1 localhost\n::1 localhost\n")
            for name in [GAME_HOST] + OTHER_HOSTS:
                f.write("127.0.0.1 %s\n" % name)
        _run(["mount", "--bind", hosts, "/etc/hosts"])

    def _trust(self):
        d = os.path.join(self.work_dir, "ca")
        os.makedirs(d, exist_ok=True)
        ca_key, ca_crt = os.path.join(d, "ca.key"), os.path.join(d, "ca.crt")
        key, csr, crt = (os.path.join(d, n) for n in ("server.key", "server.csr", "server.crt"))
        ext = os.path.join(d, "server.ext")
        names = [GAME_HOST, "*." + GAME_HOST] + OTHER_HOSTS
        with open(ext, "w") as f:
            f.write("subjectAltName=" + ",".join("DNS:" + n for n in names) + "\n"
                    "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                    "extendedKeyUsage=serverAuth\n")
        _run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
              "-subj", "/CN=Veloria throwaway test CA", "-keyout", ca_key, "-out", ca_crt,
              "-addext", "basicConstraints=critical,CA:TRUE",
              "-addext", "keyUsage=critical,keyCertSign,cRLSign"])
        _run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + GAME_HOST,
              "-keyout", key, "-out", csr])
        _run(["openssl", "x509", "-req", "-in", csr, "-CA", ca_crt, "-CAkey", ca_key,
              "-CAcreateserial", "-days", "2", "-extfile", ext, "-out", crt])
        bundle = os.path.join(d, "bundle.crt")
        shutil.copyfile(ca_crt, bundle)
        _run(["mount", "--bind", bundle, "/etc/ssl/certs/ca-certificates.crt"])
        self.cert_file, self.key_file = crt, key

    def _start_server(self):
        sys.path.insert(0, HERE)
        from game_server import GameServer
        self.server = GameServer(PAGES_DIR, self.cert_file, self.key_file, GAME_HOST)
        self.server.start()

    def _spawn(self, argv, **kw):
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, **kw)
        self._daemons.append(proc)
        return proc

    def _start_display(self):
        read_fd, write_fd = os.pipe()
        w, h = self.screen
        self._spawn(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % (w, h),
                     "-nolisten", "tcp", "-noreset"], pass_fds=(write_fd,),
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise AssertionError("Xvfb did not report its display")
            chunk = os.read(read_fd, 16)
            if not chunk:
                raise AssertionError("Xvfb ended before reporting its display")
            number += chunk
        os.close(read_fd)
        self.display = ":" + number.decode().strip()
        base = dict(os.environ, DISPLAY=self.display)
        config = os.path.join(E2E_DIR, "openbox-rc.xml")
        if self.taskbar:
            with open(config) as f:
                text = f.read().replace("<bottom>0</bottom>", "<bottom>%d</bottom>" % self.taskbar)
            config = os.path.join(self.work_dir, "openbox-rc.xml")
            with open(config, "w") as f:
                f.write(text)
        self._spawn(["openbox", "--config-file", config],
                    env=base, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: self._wm_running(base), 20, "the window manager")

    def _wm_running(self, env):
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
        return "window id" in out

    def _client_env(self):
        home = os.path.join(self.work_dir, "home")
        self.data_home = os.path.join(home, ".local", "share")
        self.config_home = os.path.join(home, ".config")
        self.download_dir = os.path.join(home, "Downloads")
        for d in (self.config_home, self.download_dir):
            os.makedirs(d, exist_ok=True)
        with open(os.path.join(self.config_home, "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "DISPLAY": self.display,
            "XDG_DATA_HOME": self.data_home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_RUNTIME_DIR": self._runtime_dir(),
            "XAUTHORITY": os.environ.get("XAUTHORITY", ""),
            "LANG": os.environ.get("VELORIA_E2E_LANG", "C.UTF-8"),
            "NO_AT_BRIDGE": "1",
            "GDK_BACKEND": "x11",
        }

    def _runtime_dir(self):
        d = os.path.join(self.work_dir, "run")
        os.makedirs(d, mode=0o700, exist_ok=True)
        return d

    # ---- the client ---------------------------------------------------------
    def start_client(self, argv=None, extra_env=None):
        self._stdout = open(os.path.join(self.work_dir, "client.stdout"), "w+b")
        self._stderr = open(os.path.join(self.work_dir, "client.stderr"), "w+b")
        env = dict(self.env, **(extra_env or {}))
        self.start_time = time.monotonic()
        self.proc = subprocess.Popen(argv or [self.client], env=env, stdin=subprocess.DEVNULL,
                                     stdout=self._stdout, stderr=self._stderr)
        return self.proc

    def output(self):
        """(stdout, stderr) of the client so far, as text."""
        texts = []
        for f in (self._stdout, self._stderr):
            f.flush()
            f.seek(0)
            texts.append(f.read().decode(errors="replace"))
        return texts[0], texts[1]

    def wait_exit(self, timeout=20):
        return self.proc.wait(timeout=timeout)

    def our_processes(self):
        """Living processes of the client and its children (WebKit's included)."""
        _reap()
        pids = _descendants(os.getpid())
        daemons = {p.pid for p in self._daemons}
        return {pid for pid in pids if pid not in daemons and not self._below(pid, daemons)
                and self._name(pid) not in ("unshare",)}

    def _below(self, pid, roots):
        while pid > 1:
            try:
                with open("/proc/%d/stat" % pid) as f:
                    stat = f.read()
            except OSError:
                return False
            pid = int(stat[stat.rfind(")") + 2:].split()[1])
            if pid in roots:
                return True
        return False

    @staticmethod
    def _name(pid):
        try:
            with open("/proc/%d/comm" % pid) as f:
                return f.read().strip()
        except OSError:
            return ""

    def wait_no_processes_left(self, timeout=20):
        def gone():
            left = self.our_processes()
            return not left or None
        try:
            wait_until(gone, timeout, "the client's processes to end")
        except AssertionError:
            left = {pid: self._name(pid) for pid in self.our_processes()}
            raise AssertionError("processes left running: %s" % left)

    # ---- X queries ------------------------------------------------------------
    def x(self, *argv, check=True):
        result = subprocess.run(list(argv), env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, timeout=30)
        if check and result.returncode != 0:
            raise AssertionError("%s failed: %s" % (argv, result.stderr.strip()))
        return result.stdout

    def client_windows(self):
        """Top-level windows the window manager manages (ours are the only
        client on this display)."""
        out = self.x("xprop", "-root", "_NET_CLIENT_LIST", check=False)
        if "#" not in out:
            return []
        return [int(w, 16) for w in out.split("#", 1)[1].replace(",", " ").split()]

    def game_window(self, timeout=30):
        def find():
            out = self.x("xdotool", "search", "--onlyvisible", "--name", "^Veloria Ascent$",
                         check=False)
            ids = [int(w) for w in out.split()]
            return ids[0] if ids else None
        return wait_until(find, timeout, "the game window")

    def geometry(self, window):
        """Client area as (x, y, width, height) in root coordinates."""
        out = self.x("xwininfo", "-id", str(window))
        values = {}
        for line in out.splitlines():
            line = line.strip()
            for key, name in (("Absolute upper-left X:", "x"), ("Absolute upper-left Y:", "y"),
                              ("Width:", "w"), ("Height:", "h")):
                if line.startswith(key):
                    values[name] = int(line.split(":")[1])
        return values["x"], values["y"], values["w"], values["h"]

    def frame_extents(self, window):
        """(left, right, top, bottom) of the frame the window manager drew."""
        out = self.x("xprop", "-id", str(window), "_NET_FRAME_EXTENTS", check=False)
        if "=" not in out:
            return (0, 0, 0, 0)
        return tuple(int(v) for v in out.split("=")[1].split(","))

    def wm_state(self, window):
        return self.x("xprop", "-id", str(window), "_NET_WM_STATE", check=False)

    def title(self, window):
        return self.x("xdotool", "getwindowname", str(window)).strip()

    def key(self, window, keys):
        self.x("xdotool", "windowfocus", "--sync", str(window))
        self.x("xdotool", "key", "--clearmodifiers", keys)

    def screenshot(self, path, helper):
        self.x(helper, path)

    # ---- end ---------------------------------------------------------------------
    def stop_client(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        for pid in self.our_processes():
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        try:
            wait_until(lambda: not self.our_processes(), 10, "leftover processes")
        except AssertionError:
            for pid in self.our_processes():
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            wait_until(lambda: not self.our_processes(), 10, "killed processes")

    def __exit__(self, *exc):
        try:
            self.stop_client()
        finally:
            for proc in reversed(self._daemons):
                if proc.poll() is None:
                    proc.terminate()
                    try:
                        proc.wait(timeout=10)
                    except subprocess.TimeoutExpired:
                        proc.kill()
                        proc.wait()
            if self.server:
                self.server.stop()
            for f in (self._stdout, self._stderr):
                if f:
                    f.close()
            # Held open, the lock would keep the next session of this very
            # process (another test class in the same file) waiting forever.
            if self._ports_lock:
                self._ports_lock.close()
                self._ports_lock = None
        return False


def report_script():
    """Shared page-side helper text, for pages a test writes on the fly."""
    return open(os.path.join(PAGES_DIR, "report.js")).read()


def dumps(value):
    return json.dumps(value)
