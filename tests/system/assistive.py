"""A program's windows as a screen reader finds them on the accessibility bus.

Data flow: Assistive connects to the accessibility bus of the session whose
environment this process has (DBUS_SESSION_BUS_ADDRESS must be set before it
is made), finds a program by its process id, its windows and controls by role
and accessible name, and reads their names, descriptions, states, texts and
on-screen extents, uncached, as they are now. It runs controls' actions
("Press") and sets edit boxes' texts as an assistive tool does, and records
the events a screen reader acts on (description, name and focus changes,
announcements), each with its source's role, name and whether it had the
focus.
"""
import time

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi, GLib  # noqa: E402

EVENTS = ('object:property-change:accessible-description', 'object:property-change:accessible-name',
          'object:announcement', 'object:state-changed:focused', 'object:state-changed:showing')


class Event:
    def __init__(self, event):
        self.type = event.type
        source = event.source
        try:
            self.role = source.get_role_name()
            self.name = source.get_name()
            self.focused = source.get_state_set().contains(Atspi.StateType.FOCUSED)
        except GLib.Error:
            self.role, self.name, self.focused = None, None, False
        # The new name or description: Qt 6.4 sends the object instead of the
        # text along with the event; a screen reader then reads it from there.
        self.carried = isinstance(event.any_data, str)
        self.data = event.any_data if self.carried else None
        self.appears = self.type == 'object:state-changed:showing' and event.detail1 == 1
        try:
            if self.data is None and (self.type.endswith('accessible-name') or self.appears):
                self.data = self.name
            elif self.data is None and self.type.endswith('accessible-description'):
                self.data = source.get_description()
        except GLib.Error:
            pass

    def __repr__(self):
        where = f'{self.role} {self.name!r}' + (' (focused)' if self.focused else '')
        return f'{self.type} on {where}: {self.data!r}' + ('' if self.carried else ' (read from the object)')


class Assistive:
    def __init__(self):
        self.events = []
        self._listener = Atspi.EventListener.new(lambda event: self.events.append(Event(event)))
        for kind in EVENTS:
            self._listener.register(kind)

    def pump(self):
        """Delivers the events that have arrived."""
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def wait(self, condition, seconds):
        """condition()'s first true value within seconds (events delivered
        meanwhile), else its last value."""
        deadline = time.monotonic() + seconds
        while True:
            self.pump()
            try:
                value = condition()
            except GLib.Error:      # an object gone while looking
                value = None
            if value or time.monotonic() >= deadline:
                return value
            time.sleep(0.05)

    def app(self, pid, seconds=30):
        def find():
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is not None and app.get_process_id() == pid:
                    app.set_cache_mask(Atspi.Cache.NONE)
                    return app
            return None
        return self.wait(find, seconds)

    def window(self, app, name, seconds=30, showing=True):
        """The program's top-level accessible of that name (showing, unless told)."""
        def find():
            for i in range(app.get_child_count()):
                child = app.get_child_at_index(i)
                if child is not None and child.get_name() == name and (not showing or self.showing(child)):
                    return child
            return None
        return self.wait(find, seconds)

    @staticmethod
    def walk(accessible):
        yield accessible
        for i in range(accessible.get_child_count()):
            child = accessible.get_child_at_index(i)
            if child is not None:
                yield from Assistive.walk(child)

    def find_all(self, root, role=None, name=None, description=None):
        return [a for a in self.walk(root)
                if (role is None or a.get_role_name() == role) and (name is None or a.get_name() == name)
                and (description is None or a.get_description() == description)]

    def find(self, root, role=None, name=None, description=None, seconds=10):
        found = self.wait(lambda: self.find_all(root, role, name, description), seconds)
        return found[0] if found else None

    @staticmethod
    def showing(accessible):
        return accessible.get_state_set().contains(Atspi.StateType.SHOWING)

    @staticmethod
    def focused(accessible):
        return accessible.get_state_set().contains(Atspi.StateType.FOCUSED)

    @staticmethod
    def extents(accessible):
        """x, y, width, height on the screen, in the program's logical pixels."""
        e = accessible.get_extents(Atspi.CoordType.SCREEN)
        return (e.x, e.y, e.width, e.height)

    @staticmethod
    def text(accessible):
        return Atspi.Text.get_text(accessible, 0, -1)

    @staticmethod
    def set_text(accessible, text):
        return Atspi.EditableText.set_text_contents(accessible, text)

    @staticmethod
    def act(accessible, action='Press'):
        for i in range(Atspi.Action.get_n_actions(accessible)):
            if Atspi.Action.get_action_name(accessible, i) == action:
                return Atspi.Action.do_action(accessible, i)
        raise LookupError(f'{accessible.get_role_name()} {accessible.get_name()!r} has no action {action}')

    def says(self, root, text):
        """Whether text is reachable under root: a name, description or text of it or its children."""
        for a in self.walk(root):
            if text in (a.get_name() or '') or text in (a.get_description() or ''):
                return True
            try:
                if text in self.text(a):
                    return True
            except (GLib.Error, TypeError, NotImplementedError):
                continue
        return False
