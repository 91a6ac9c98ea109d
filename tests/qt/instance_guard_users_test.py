#!/usr/bin/env python3
"""The desktop program's single-copy guard against another local user: a start with
XDG_RUNTIME_DIR unset (su, sudo, SSH) where another user has planted Qt's fallback runtime folder
and a lock in the shared temporary folder, or a guard folder of their own making, or a lock in
the user's own runtime folder that is not the user's, still starts and runs to its end.

Needs root (it creates two throw-away users and removes them at the end); skips otherwise.
Usage: instance_guard_users_test.py TOOL_WITH_AUTOPILOT
"""
import os
import pwd
import shutil
import socket
import subprocess
import sys
import tempfile

SKIP = 77  # ctest's SKIP_RETURN_CODE


def add_user(name):
    subprocess.run(["useradd", "--no-create-home", "--shell", "/usr/sbin/nologin", name],
                   check=True, capture_output=True)
    return pwd.getpwnam(name)


def plant_lock(path, owner):
    """A lock file as the guard's lock library writes one, naming process 1 (alive, and not the
    user's: its name cannot be read), owned by owner."""
    with open(path, "w") as f:
        f.write("1\nzr8-test-tool\n%s\n" % socket.gethostname())
    os.chown(path, owner.pw_uid, owner.pw_gid)


def main():
    tool = os.path.abspath(sys.argv[1])
    if os.geteuid() != 0:
        print("skipped: only root can create the two users this test needs")
        return SKIP
    tag = "%d" % os.getpid()
    users = []
    work = tempfile.mkdtemp(prefix="zr8-guard-users-")
    os.chmod(work, 0o755)
    failures = []
    try:
        user = add_user("zr8u" + tag)
        users.append(user.pw_name)
        other = add_user("zr8o" + tag)
        users.append(other.pw_name)

        def shared_temp(name):
            """A temporary folder shared by all, as /tmp is (sticky, everyone may write)."""
            path = os.path.join(work, name)
            os.mkdir(path)
            os.chmod(path, 0o1777)
            return path

        def private(path, owner):
            os.mkdir(path)
            os.chown(path, owner.pw_uid, owner.pw_gid)
            os.chmod(path, 0o700)
            return path

        scenarios = []
        # Qt's fallback runtime folder made by the other user, and a lock of theirs where a guard
        # without a private folder would look: the shared temporary folder itself.
        tmp = shared_temp("tmp-planted-lock")
        private(os.path.join(tmp, "runtime-" + user.pw_name), other)
        plant_lock(os.path.join(tmp, "zr8-test-tool-%d.lock" % user.pw_uid), other)
        scenarios.append(("a lock planted in the shared temporary folder", tmp, None,
                          None))
        # The other user has also taken the name of the guard's own folder, with a lock in it.
        tmp = shared_temp("tmp-planted-folder")
        private(os.path.join(tmp, "runtime-" + user.pw_name), other)
        taken = os.path.join(tmp, "zr8-test-tool-%d" % user.pw_uid)
        private(taken, other)
        os.chmod(taken, 0o777)
        plant_lock(os.path.join(taken, "zr8-test-tool-%d.lock" % user.pw_uid), other)
        scenarios.append(("the guard's own folder planted by another user", tmp, None,
                          "cannot hold the single-copy guard"))
        # The user's runtime folder holds a lock that another user (root, say after sudo -E) made.
        tmp = shared_temp("tmp-foreign-lock")
        runtime = private(os.path.join(work, "runtime-of-user"), user)
        plant_lock(os.path.join(runtime, "zr8-test-tool-%d.lock" % user.pw_uid), other)
        scenarios.append(("a lock of another user in the user's runtime folder", tmp, runtime,
                          "is not this user's lock"))

        home = private(os.path.join(work, "home"), user)
        runs = []
        for what, tmp, runtime, note in scenarios:
            env = {"PATH": "/usr/bin:/bin", "HOME": home, "USER": user.pw_name,
                   "LOGNAME": user.pw_name, "TMPDIR": tmp, "QT_QPA_PLATFORM": "offscreen",
                   "ZR8_AUTOPILOT": os.path.join(home, "shots-%d" % len(runs)),
                   "ZR8_AUTOPILOT_ROW": "no such row"}
            for n in range(1, 9):
                env["ZR8_COM%d" % n] = ""
            if runtime is not None:
                env["XDG_RUNTIME_DIR"] = runtime
            process = subprocess.Popen([tool], env=env, cwd=home, user=user.pw_uid,
                                       group=user.pw_gid, extra_groups=[],
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            runs.append((what, note, process))
        for what, note, process in runs:
            try:
                out, err = process.communicate(timeout=120)
            except subprocess.TimeoutExpired:
                process.kill()
                out, err = process.communicate()
                failures.append("%s: did not end" % what)
                continue
            # Started: the autopilot looked through the connection list and pressed Quit.
            if process.returncode != 0 or "autopilot: no row" not in out:
                failures.append("%s: did not start (exit status %s)\n  stdout: %s\n  stderr: %s"
                                % (what, process.returncode, out.strip(), err.strip()))
            if "another copy" in err:
                failures.append("%s: believed another copy ran: %s" % (what, err.strip()))
            if note is not None and note not in err:
                failures.append("%s: did not say '%s' on standard error: %s" % (what, note,
                                                                                err.strip()))
            print("%s: exit status %s; %s" % (what, process.returncode,
                                              err.strip().replace("\n", " | ") or "no message"))
    finally:
        for name in users:
            subprocess.run(["userdel", name], capture_output=True)
        shutil.rmtree(work, ignore_errors=True)
    for line in failures:
        print("FAIL: " + line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
