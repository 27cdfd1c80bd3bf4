#!/usr/bin/python3
"""The client's screens as a screen reader sees them (the AT-SPI tree).

Opens the sign-in screen, the dashboard, a direct and a group chat, the group
sheet, a call page and the profile page of the real client, and on each fails
on any interactive control without a role and a name, and on any that Tab
(or, inside a list, the arrow keys from where Tab landed) does not reach.
Prints the counts. Every wait polls for a condition; the deadlines only turn
a hang into a clear failure.
"""
import os
import subprocess
import sys
import time

import pyatspi

INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_LINK, pyatspi.ROLE_TEXT,
}
DEADLINE = 60.0
failures = []
known = []


def poll(what, condition, deadline=DEADLINE):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        try:
            value = condition()
        except Exception:  # the tree changes under us while a screen builds
            value = None
        if value:
            return value
        time.sleep(0.05)
    raise SystemExit("a11y: gave up waiting for " + what)


def states(obj):
    try:
        return obj.getState()
    except Exception:
        return None


def showing(obj):
    s = states(obj)
    return s is not None and s.contains(pyatspi.STATE_SHOWING) and s.contains(pyatspi.STATE_VISIBLE)


def walk(obj, out, fresh=True):
    # The toolkit does not announce every child a page makes later: read the
    # tree anew rather than from the bus library's cache.
    if fresh:
        try:
            obj.clear_cache()
        except Exception:
            pass
    for i in range(obj.childCount):
        try:
            child = obj.getChildAtIndex(i)
        except Exception:
            continue
        if child is None or not showing(child):
            continue
        out.append(child)
        walk(child, out, False)
    return out


def in_tab_list(obj):
    try:
        parent = obj.parent
        for _ in range(3):
            if parent is None:
                return False
            if parent.getRole() == pyatspi.ROLE_PAGE_TAB_LIST:
                return True
            parent = parent.parent
    except Exception:
        pass
    return False


def interactive(obj):
    try:
        role = obj.getRole()
    except Exception:
        return False
    if role not in INTERACTIVE:
        return False
    s = states(obj)
    if role == pyatspi.ROLE_TEXT and not s.contains(pyatspi.STATE_EDITABLE):
        return False  # a label the toolkit reports as text
    if role == pyatspi.ROLE_LIST_ITEM and not s.contains(pyatspi.STATE_FOCUSABLE):
        return False  # a row without an action (the own member row "Sen"): read, not pressed
    if role == pyatspi.ROLE_PAGE_TAB and not in_tab_list(obj):
        return False  # a page (the toolkit reports pages as tabs), not a control
    return s.contains(pyatspi.STATE_ENABLED) or s.contains(pyatspi.STATE_SENSITIVE)


def key(obj):
    """Who an object is across scrolls: role and name, else role and place."""
    try:
        role, name = obj.getRole(), obj.name
        if name:
            return (role, name)
        ext = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (role, "", ext.x, ext.y, ext.width, ext.height)
    except Exception:
        return (None, None)


def place(obj):
    try:
        ext = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return ext.x, ext.y
    except Exception:
        return 0, 0


def describe(obj):
    try:
        role, name = obj.getRole(), obj.name
    except Exception:
        role, name = None, None
    x, y = place(obj)
    return "%s %r at %d,%d" % (str(role).split()[1] if role is not None else "?", name, x, y)


def find(root, role, name, prefix=False):
    for obj in walk(root, []):
        try:
            if obj.getRole() == role and (obj.name.startswith(name) if prefix else obj.name == name):
                return obj
        except Exception:
            pass
    return None


def focused(root):
    """The deepest object with the focus (the scopes around it report it too)."""
    found = None
    for obj in walk(root, []):
        s = states(obj)
        if s is not None and s.contains(pyatspi.STATE_FOCUSED):
            found = obj
    return found


def press(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


TAB, SHIFT_TAB, DOWN, RETURN = 0xFF09, 0xFE20, 0xFF54, 0xFF0D


def next_focus(root, before):
    """Tab once; the object that has the focus after it (None when it stays)."""
    press(TAB)
    end = time.monotonic() + 2.0
    while time.monotonic() < end:
        now = focused(root)
        if now is not None and (before is None or key(now) != key(before)):
            return now
        time.sleep(0.05)
    return focused(root)


def list_of(obj):
    try:
        parent = obj.parent
        for _ in range(4):
            if parent is None:
                return None
            if parent.getRole() in (pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TREE, pyatspi.ROLE_TABLE):
                return parent
            parent = parent.parent
    except Exception:
        return None
    return None


def check_screen(label, window, scope=None, click_inside=False):
    scope = scope or window
    # Without a window manager a click makes the window the active one (the
    # empty foot of the rail or the brand side: nothing to press there). A
    # modal dialog would take a click outside it for "no": it is clicked on
    # its top edge, its title, instead.
    if click_inside:
        ext = scope.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(ext.x + ext.width // 2, ext.y + 12, "b1c")
    else:
        ext = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(ext.x + 30, ext.y + ext.height - 20, "b1c")
    poll("the window active", lambda: states(window).contains(pyatspi.STATE_ACTIVE), 10)
    controls = [o for o in walk(scope, []) if interactive(o)]
    unnamed = []
    for o in controls:
        if (o.name or "").strip():
            continue
        unnamed.append(o)
    for o in unnamed:
        failures.append("%s: no name: %s" % (label, describe(o)))
    wanted = {key(o): o for o in controls}
    reached = {}
    start = focused(window)
    current = start
    for _ in range(len(controls) * 2 + 20):
        current = next_focus(window, current)
        if current is None:
            break
        k = key(current)
        if k in reached:
            break
        reached[k] = current
        # Inside a list the arrows go on from where Tab landed.
        if current.getRole() == pyatspi.ROLE_LIST_ITEM or list_of(current) is not None:
            at = current
            for _ in range(40):
                press(DOWN)
                end = time.monotonic() + 1.0
                moved = None
                while time.monotonic() < end and moved is None:
                    now = focused(window)
                    if now is not None and key(now) != key(at):
                        moved = now
                    time.sleep(0.05)
                if moved is None or key(moved) in reached:
                    break
                reached[key(moved)] = moved
                at = moved
            current = at
    missing = [o for k, o in wanted.items() if k not in reached]
    for o in missing:
        failures.append("%s: Tab does not reach: %s" % (label, describe(o)))
    print("a11y: %-14s %3d controls, %3d named, %3d reached by keyboard"
          % (label, len(controls), len([o for o in controls if (o.name or "").strip()]),
             len(controls) - len(missing)))


def check_password_field(window):
    """The password field is read as one, by its label."""
    field = find(window, pyatspi.ROLE_PASSWORD_TEXT, "Şifre")
    if field is None:
        failures.append("sign-in: no password field named 'Şifre' (found: %s)"
                        % ", ".join(describe(o) for o in walk(window, []) if o.getRole() == pyatspi.ROLE_PASSWORD_TEXT))
        return
    field.queryComponent().grabFocus()
    poll("focus on the password field", lambda: states(field).contains(pyatspi.STATE_FOCUSED))
    for letter in "gizli":
        press(ord(letter))
    text = field.queryText()
    poll("the typed password", lambda: text.characterCount == 5, 10)
    if "gizli" in text.getText(0, -1):
        # Qt 6.4's accessible text of a field is its text, whatever it shows.
        known.append("sign-in: the password field's text reads out what is typed")


def start_client(profile, *extra):
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               ASAN_OPTIONS="detect_leaks=0:detect_odr_violation=0")
    return subprocess.Popen([os.environ["VELKARI_CLIENT"], "--base-url", os.environ["VELKARI_BASE"],
                             "--profile", profile, *extra], env=env,
                            stdout=subprocess.DEVNULL, stderr=open(os.environ.get("A11Y_CLIENT_LOG", os.devnull), "a"))


def app_window(pid):
    def found():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == pid and app.childCount > 0:
                return app.getChildAtIndex(0)
        return None
    return poll("the client's window in the AT-SPI tree", found)


def activate(window, role, name, prefix=False):
    """Focuses the control and presses Enter, as a keyboard user would."""
    obj = poll("%s %r" % (str(role), name), lambda: find(window, role, name, prefix))
    ext = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if not states(window).contains(pyatspi.STATE_ACTIVE):
        pyatspi.Registry.generateMouseEvent(ext.x + 30, ext.y + ext.height - 20, "b1c")
        poll("the window active", lambda: states(window).contains(pyatspi.STATE_ACTIVE), 10)
    obj.queryComponent().grabFocus()
    poll("focus on %r" % name, lambda: states(obj).contains(pyatspi.STATE_FOCUSED))
    press(RETURN)
    return obj


def main():
    # Signed out: the sign-in screen.
    client = start_client(os.environ["VELKARI_EMPTY_PROFILE"])
    try:
        window = app_window(client.pid)
        poll("the sign-in fields", lambda: find(window, pyatspi.ROLE_PAGE_TAB, "Giriş"))
        poll("the challenge", lambda: find(window, pyatspi.ROLE_PUSH_BUTTON, "Giriş yap")
             or find(window, pyatspi.ROLE_PUSH_BUTTON, "Giriş", True))
        check_screen("sign-in", window)
        check_password_field(window)
    finally:
        client.terminate()
        client.wait()

    client = start_client(os.environ["VELKARI_PROFILE"], "--audio-source", "tone:440", "--audio-sink", "measure")
    try:
        window = app_window(client.pid)
        # The first sign-in on this machine asks about desktop notifications, once.
        later = poll("the notifications question",
                     lambda: find(window, pyatspi.ROLE_PUSH_BUTTON, "Şimdi değil, bildirimler kapalı kalsın"))
        question = later
        while question is not None and question.getRole() != pyatspi.ROLE_DIALOG:
            question = question.parent
        if question is None or question.name != "Masaüstü bildirimleri açılsın mı?":
            failures.append("notifications question: not a dialog named by its question: %s"
                            % (describe(question) if question is not None else "none"))
        check_screen("question", window, question or window, click_inside=question is not None)
        activate(window, pyatspi.ROLE_PUSH_BUTTON, "Şimdi değil, bildirimler kapalı kalsın")
        poll("the question answered", lambda: find(window, pyatspi.ROLE_PUSH_BUTTON, "Bildirimleri aç") is None)
        poll("the dashboard's rows", lambda: find(window, pyatspi.ROLE_LIST_ITEM, "Tasarım Ekibi", True))
        check_screen("dashboard", window)

        activate(window, pyatspi.ROLE_LIST_ITEM, "Ayşe", True)
        poll("the direct chat's composer", lambda: find(window, pyatspi.ROLE_TEXT, "Mesaj: Ayşe")
             or find(window, pyatspi.ROLE_ENTRY, "Mesaj: Ayşe"))
        check_screen("direct chat", window)

        activate(window, pyatspi.ROLE_LIST_ITEM, "Tasarım Ekibi", True)
        poll("the group chat's composer", lambda: find(window, pyatspi.ROLE_TEXT, "Mesaj: Tasarım Ekibi")
             or find(window, pyatspi.ROLE_ENTRY, "Mesaj: Tasarım Ekibi"))
        check_screen("group chat", window)

        activate(window, pyatspi.ROLE_PUSH_BUTTON, "Grup bilgisi")
        invite = poll("the group sheet", lambda: find(window, pyatspi.ROLE_PUSH_BUTTON, "Davet"))
        sheet = invite
        while sheet is not None and sheet.getRole() != pyatspi.ROLE_DIALOG:
            sheet = sheet.parent
        check_screen("group sheet", window, sheet or window)
        press(0xFF1B)  # Escape
        poll("the sheet closed", lambda: find(window, pyatspi.ROLE_PUSH_BUTTON, "Davet") is None)

        activate(window, pyatspi.ROLE_PUSH_BUTTON, "Profil")
        poll("the profile's switches", lambda: find(window, pyatspi.ROLE_CHECK_BOX, "Konuşma taslaklarını sakla"))
        check_screen("profile", window)
        activate(window, pyatspi.ROLE_PUSH_BUTTON, "Sohbetler")
        activate(window, pyatspi.ROLE_LIST_ITEM, "Ayşe", True)
        activate(window, pyatspi.ROLE_PUSH_BUTTON, "Sesli ara")
        poll("the call page", lambda: find(window, pyatspi.ROLE_PUSH_BUTTON, "Kapat")
             and find(window, pyatspi.ROLE_PUSH_BUTTON, "Geri"))
        # On a loaded machine the page is still sliding in over the chat for a while.
        poll("the chat covered", lambda: find(window, pyatspi.ROLE_PUSH_BUTTON, "Menü: Ayşe") is None)
        check_screen("call page", window)
        activate(window, pyatspi.ROLE_PUSH_BUTTON, "Kapat")

    finally:
        client.terminate()
        client.wait()

    for line in known:
        print("a11y: known: " + line)
    for line in failures:
        print("a11y: FAIL " + line)
    print("a11y: %d problems" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        code = main()
    except SystemExit as stop:
        for line in failures:
            print("a11y: FAIL " + line)
        raise
    sys.exit(code)
