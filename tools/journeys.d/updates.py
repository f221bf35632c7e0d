"""The update journey: a release offered by an HTTPS server on 127.0.0.1 (its certificate made by
openssl, its packages signed by minisign), put off, found again by hand, refused when its package
was changed, and installed through a stand-in for pkexec, after which the program restarts."""

import json
import os
import signal
import subprocess
from pathlib import Path

from harness import ROOT, Program, check, wait_for, write_pdf
from person import Person

SERVER = ROOT / "app" / "update" / "tests" / "https_server.py"
SETTINGS = ".topbar-actions button:last-child"
BANNER = ".update-banner"


class UpdateServer:
    """The served folder, the keys and the stand-in installer, set into the desktop's environment."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.root = desktop.tmp / "updates"
        self.served = self.root / "served"
        self.bin = self.root / "bin"
        self.served.mkdir(parents=True, exist_ok=True)
        self.bin.mkdir(exist_ok=True)
        self.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                  "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                  "-keyout", self.root / "server.key", "-out", self.root / "server.crt"])
        self.run(["minisign", "-G", "-W", "-p", self.root / "key.pub", "-s", self.root / "key.sec"])
        package = bytes((i * 7919 >> 3) & 0xFF for i in range(2_000_000))
        (self.served / "good.deb").write_bytes(package)
        changed = bytearray(package)
        changed[1_000_000] ^= 1
        (self.served / "changed.deb").write_bytes(bytes(changed))
        # The signature's trusted comment names the file signed, which must be the package of the
        # version offered.
        named = self.root / "quirevale_9.0.0_amd64.deb"
        named.write_bytes(package)
        self.run(["minisign", "-S", "-s", self.root / "key.sec", "-m", named, "-x", self.root / "good.sig"])
        self.log = self.root / "installed"
        installer = self.bin / "pkexec"
        installer.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$@\" > '{self.log}'\n")
        installer.chmod(0o755)
        port_file = self.root / "port"
        with open(port_file, "w") as out:
            self.process = subprocess.Popen(
                ["python3", str(SERVER), str(self.served), str(self.root / "server.crt"),
                 str(self.root / "server.key")], stdin=subprocess.DEVNULL, stdout=out)
        self.port = int(wait_for("the update server", lambda: (
            lambda text: text.endswith("\n") and text.strip())(port_file.read_text()), 10))
        desktop.env.update(QV_TEST_UPDATE_URL=self.url("latest.json"),
                           QV_TEST_UPDATE_KEY=(self.root / "key.pub").read_text(),
                           QV_TEST_UPDATE_CA=str(self.root / "server.crt"),
                           QV_TEST_UPDATE_INSTALLER=str(installer))

    def run(self, args):
        subprocess.run([str(a) for a in args], check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def url(self, path):
        return f"https://127.0.0.1:{self.port}/{path}"

    def offer(self, version, package):
        """latest.json offers `version`, its package at /slow/`package`, signed as good.deb is."""
        manifest = {"version": version, "date": "2026-12-01", "notes": "Faster pages",
                    "packages": {"amd64": {"url": self.url(f"slow/{package}"),
                                           "signature": (self.root / "good.sig").read_text()}}}
        (self.served / "latest.json").write_text(json.dumps(manifest))

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=5)
        for name in ("QV_TEST_UPDATE_URL", "QV_TEST_UPDATE_KEY", "QV_TEST_UPDATE_CA", "QV_TEST_UPDATE_INSTALLER"):
            self.desktop.env.pop(name, None)


def banner_text(program):
    return program.js("const b = document.querySelector(arguments[0]); return b && b.textContent", BANNER)


def progress_seen(program, words):
    """Waits for the banner's progress in the words given, a percentage after them."""
    return wait_for(f"the download's progress ({words})", lambda: (
        lambda text: text if text and words in text and "%" in text else None)(banner_text(program)), 20)


def restarted_program(desktop, before):
    def probe():
        for w in desktop.xdotool("search", "--onlyvisible", "--name", "Quirevale$").stdout.split():
            pid = desktop.xdotool("getwindowpid", w).stdout.strip()
            if pid and pid != before:
                return int(pid)
        return None
    return wait_for("the restarted program's window", probe, timeout=40)


def an_update_is_offered_put_off_found_again_and_installed(desktop):
    server = UpdateServer(desktop)
    try:
        server.offer("9.0.0", "changed.deb")
        letter = desktop.tmp / "letter.pdf"
        write_pdf(letter, 2)
        program = Program(desktop, files=[letter])
        person = Person(program)
        try:
            window = desktop.window_named("letter — Quirevale")
            before = desktop.xdotool("getwindowpid", window).stdout.strip()
            # Unsaved work while the first check is due, 20 seconds after the start.
            person.click('.toolbar button[aria-label="סיבוב ימינה"], .toolbar button[title="סיבוב ימינה"]')
            wait_for("the unsaved mark", lambda: program.js(
                "return document.querySelector('.tab.active .dirty-dot') !== null"), 5)
            wait_for("the update's offer", lambda: "9.0.0" in (banner_text(program) or ""), 40)
            check("Faster pages" in banner_text(program), f"the offer lacks its notes: {banner_text(program)!r}")
            program.screenshot("update-offered")

            person.click(f"{BANNER} .icon-btn")
            wait_for("the offer to go", lambda: not person.shown(BANNER), 5)
            person.click(SETTINGS)
            person.click(".settings .update-check")
            wait_for("the offer again after a manual check", lambda: person.shown(BANNER), 10)

            # A package changed after it was signed is refused, and the offer stays to try again.
            person.click(f"{BANNER} .btn.primary")
            person.click(".modal .btn.primary")
            progress_seen(program, "מוריד…")
            program.screenshot("update-progress-hebrew")
            refusal = wait_for("the refusal", lambda: program.js(
                "return document.querySelector('.toast.error')?.textContent ?? null"), 20)
            check("does not match" in refusal, f"the refusal does not say why: {refusal!r}")
            check(not server.log.exists(), "the installer ran for a changed package")
            person.box(f"{BANNER} .btn.primary")

            person.click(".settings .segmented button", "English")
            server.offer("9.0.0", "good.deb")
            person.click(".settings .update-check")
            person.click(f"{BANNER} .btn.primary", "Install and restart")
            person.click(".modal .btn.primary", "Install anyway")
            progress_seen(program, "Downloading…")
            program.screenshot("update-progress-english")
            pid = restarted_program(desktop, before)
            os.kill(pid, signal.SIGTERM)
            lines = server.log.read_text().splitlines()
            check(lines[:3] == ["apt-get", "install", "-y"] and lines[3].endswith("/quirevale_9.0.0_amd64.deb"),
                  f"the installer was called as {lines}")
            autosaves = sorted((desktop.data_dir / "autosave").glob("*.qvale"))
            check(len(autosaves) == 1, f"the unsaved work was not autosaved before the restart: {autosaves}")
        finally:
            program.close()
    finally:
        server.close()


def a_build_without_an_update_source_offers_no_update_checks(desktop):
    """This build names no update source: its settings neither offer automatic checks nor a check by
    hand, and say where a new version comes from instead; in English too."""
    program = Program(desktop)
    person = Person(program)
    try:
        person.click(SETTINGS)
        for language, offer, instead in (("he", "בדיקת עדכונים", "אין מקור עדכונים"),
                                         ("en", "Check for updates", "no update source")):
            if language == "en":
                person.click(".settings .segmented button", "English")
            shown = wait_for(f"the updates section in {language}", lambda: (lambda text: instead in text and text)(
                program.js("const s = document.querySelector('.settings'); return s ? s.textContent : ''")), 10)
            check(offer not in shown and not person.shown(".settings .update-check"),
                  f"a build without an update source offers update checks: {shown[-400:]!r}")
            program.screenshot(f"settings-no-update-source-{language}")
    finally:
        program.close()


JOURNEYS = [an_update_is_offered_put_off_found_again_and_installed,
            a_build_without_an_update_source_offers_no_update_checks]
