
// While the capture service captures, a small camera in the top bar, as desktops show for screen recording,
// with a menu: Pause (or Resume) and Open Viewer. The service tells the state (Show) on GNOME Shell's own
// bus connection and hears the choices as signals; the top bar shows nothing while it is not told, or is
// told that capturing is off. State reads back what the top bar shows, and Activate chooses an item of the
// menu by its name as a click does.
const IndicatorInterface = `
<node>
  <interface name="com.example.QnView.Indicator">
    <method name="Show">
      <arg type="s" direction="in" name="state"/>
      <arg type="s" direction="in" name="text"/>
    </method>
    <method name="State">
      <arg type="s" direction="out" name="state"/>
      <arg type="as" direction="out" name="items"/>
    </method>
    <method name="Activate">
      <arg type="s" direction="in" name="item"/>
    </method>
    <signal name="PauseToggled"/>
    <signal name="OpenViewer"/>
  </interface>
</node>`;
const IndicatorPath = '/com/example/QnView/Indicator';

class CaptureIndicator {
    enable() {
        this._state = '';
        this._button = null;
        this._items = {};
        this._object = Gio.DBusExportedObject.wrapJSObject(IndicatorInterface, this);
        this._object.export(Gio.DBus.session, IndicatorPath);
    }

    disable() {
        this._hide();
        this._object.unexport();
        this._object = null;
    }

    // "capturing" and "paused" show the camera (its tooltip `text`); anything else hides it.
    Show(state, text) {
        if (state !== 'capturing' && state !== 'paused') {
            this._hide();
            this._state = '';
            return;
        }
        if (!this._button)
            this._build();
        this._state = state;
        this._items.pause.label.text = state === 'paused' ? 'Resume' : 'Pause';
        this._icon.icon_name = state === 'paused' ? 'media-playback-pause-symbolic' : 'camera-photo-symbolic';
        this._button.accessible_name = text || 'QnView Capture';
    }

    State() {
        if (!this._button)
            return ['', []];
        return [this._state, [this._items.pause.label.text, this._items.viewer.label.text]];
    }

    Activate(item) {
        const chosen = item === 'pause' ? this._items.pause : item === 'viewer' ? this._items.viewer : null;
        if (chosen)
            chosen.activate(Clutter.get_current_event());
    }

    _build() {
        this._button = new PanelMenu.Button(0.0, 'QnView Capture', false);
        this._icon = new St.Icon({icon_name: 'camera-photo-symbolic', style_class: 'system-status-icon'});
        this._button.add_child(this._icon);
        this._items.pause = new PopupMenu.PopupMenuItem('Pause');
        this._items.pause.connect('activate', () => this._object.emit_signal('PauseToggled', null));
        this._items.viewer = new PopupMenu.PopupMenuItem('Open Viewer');
        this._items.viewer.connect('activate', () => this._object.emit_signal('OpenViewer', null));
        this._button.menu.addMenuItem(this._items.pause);
        this._button.menu.addMenuItem(this._items.viewer);
        Main.panel.addToStatusArea('qnview-capture', this._button);
    }

    _hide() {
        if (this._button)
            this._button.destroy();
        this._button = null;
        this._items = {};
    }
}

// The extension's two parts. A top bar whose interfaces have changed leaves the window in front reported:
// the indicator's failure is logged and the reporter runs on.
class QnViewExtension {
    enable() {
        this._reporter = new FrontWindowReporter();
        this._reporter.enable();
        this._indicator = new CaptureIndicator();
        try {
            this._indicator.enable();
        } catch (e) {
            logError(e, 'QnView: no indicator in the top bar');
            this._indicator = null;
        }
    }

    disable() {
        if (this._indicator)
            this._indicator.disable();
        this._indicator = null;
        this._reporter.disable();
        this._reporter = null;
    }
}
