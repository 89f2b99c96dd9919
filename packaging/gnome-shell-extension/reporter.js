// Tells qnview-capture which window is in front: serves the focused window's app id and title on GNOME
// Shell's own bus connection (Get) and signals each change (Changed), to the capture service alone, the
// program that owns the bus name com.example.QnView.Capture: Get answers no other caller, and Changed is
// sent to that name's owner only, never to the whole bus; Stopped tells it the extension is turned off.
// GNOME tells no ordinary program which window is focused; the capture service keeps windows the person
// listed out of its log, and records with each capture the application it shows. Nothing else is read or
// sent anywhere.
const FrontWindowInterface = `
<node>
  <interface name="com.example.QnView.FrontWindow">
    <method name="Get">
      <arg type="s" direction="out" name="app"/>
      <arg type="s" direction="out" name="title"/>
    </method>
    <signal name="Changed">
      <arg type="s" name="app"/>
      <arg type="s" name="title"/>
    </signal>
    <signal name="Stopped"/>
  </interface>
</node>`;
const FrontWindowPath = '/com/example/QnView/FrontWindow';
const FrontWindowIface = 'com.example.QnView.FrontWindow';
const CaptureServiceName = 'com.example.QnView.Capture';

class FrontWindowReporter {
    enable() {
        this._tracker = Shell.WindowTracker.get_default();
        this._object = Gio.DBusExportedObject.wrapJSObject(FrontWindowInterface, this);
        this._object.export(Gio.DBus.session, FrontWindowPath);
        this._sent = null;
        this._window = null;
        this._titleId = 0;
        // The capture service's unique name while it runs; it is told the window in front as it comes.
        this._service = null;
        this._serviceId = Gio.bus_watch_name_on_connection(Gio.DBus.session, CaptureServiceName,
            Gio.BusNameWatcherFlags.NONE, (connection, name, owner) => {
                this._service = owner;
                this._sent = null;
                this._report();
            }, () => {
                this._service = null;
            });
        this._focusId = global.display.connect('notify::focus-window', () => this._watch());
        this._watch();
    }

    disable() {
        global.display.disconnect(this._focusId);
        this._unwatch();
        this._send('Stopped', null);
        Gio.bus_unwatch_name(this._serviceId);
        this._service = null;
        this._object.unexport();
        this._object = null;
        this._tracker = null;
    }

    // The D-Bus method: the app id and title of the focused window, empty when none is; to the capture
    // service only.
    GetAsync(parameters, invocation) {
        if (!this._service || invocation.get_sender() !== this._service) {
            invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
                'Only QnView\'s capture service is told which window is in front');
            return;
        }
        invocation.return_value(new GLib.Variant('(ss)', this._current()));
    }

    // A signal to the capture service alone (nothing while it does not run).
    _send(signal, parameters) {
        if (!this._service)
            return;
        try {
            Gio.DBus.session.emit_signal(this._service, FrontWindowPath, FrontWindowIface, signal, parameters);
        } catch (e) {
            // the service left the bus meanwhile
        }
    }

    // A Wayland window's app id is its WM class in Mutter; the window tracker's application id, without
    // ".desktop", for windows that have none.
    _current() {
        const window = global.display.focus_window;
        if (!window)
            return ['', ''];
        let app = window.get_wm_class() || '';
        if (!app) {
            const tracked = this._tracker.get_window_app(window);
            app = tracked && tracked.get_id() ? tracked.get_id().replace(/\.desktop$/, '') : '';
        }
        return [app, window.get_title() || ''];
    }

    _unwatch() {
        if (this._window && this._titleId) {
            try {
                this._window.disconnect(this._titleId);
            } catch (e) {
                // the window is gone, and its connections with it
            }
        }
        this._window = null;
        this._titleId = 0;
    }

    _watch() {
        this._unwatch();
        this._window = global.display.focus_window;
        if (this._window)
            this._titleId = this._window.connect('notify::title', () => this._report());
        this._report();
    }

    _report() {
        const [app, title] = this._current();
        if (this._sent && this._sent[0] === app && this._sent[1] === title)
            return;
        if (!this._service)
            return;
        this._sent = [app, title];
        this._send('Changed', new GLib.Variant('(ss)', [app, title]));
    }
}
