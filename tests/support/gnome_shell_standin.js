// A stand-in of GNOME Shell for the package's extension (packaging/gnome-shell-extension/reporter.js), run by
// gjs on a test's session bus: it owns org.gnome.Shell, as the Shell's own connection does, and runs the
// extension's reporter against stand-ins of the Shell's display and windows, driven by lines on stdin:
//   focus CLASS<TAB>TITLE   a new window of that WM class takes the focus
//   title TITLE             the focused window renames itself
//   none                    no window has the focus
//   disable | enable        the person turns the extension off or on
// Each line is answered "done" on stdout once carried out; "ready" once the name is owned.
//   gjs gnome_shell_standin.js REPORTER_JS
const {Gio, GLib} = imports.gi;

const [, bytes] = GLib.file_get_contents(ARGV[0]);
const source = new TextDecoder().decode(bytes);

// GObject's signals as the extension uses them: connect gives an id, disconnect takes it.
function signals() {
    const slots = new Map();
    let next = 1;
    return {
        connect: (name, slot) => {
            slots.set(next, [name, slot]);
            return next++;
        },
        disconnect: id => slots.delete(id),
        emit: name => [...slots.values()].filter(([n]) => n === name).forEach(([, slot]) => slot()),
    };
}

function window(wmClass, title) {
    const s = signals();
    return {wmClass, title, connect: s.connect, disconnect: s.disconnect, emit: s.emit,
        get_wm_class() { return this.wmClass; }, get_title() { return this.title; }};
}

const displaySignals = signals();
const display = {focus_window: null, connect: displaySignals.connect, disconnect: displaySignals.disconnect};
const shell = {WindowTracker: {get_default: () => ({get_window_app: () => null})}};
const Reporter = new Function('Gio', 'GLib', 'Shell', 'global', `${source}\nreturn FrontWindowReporter;`)(
    Gio, GLib, shell, {display});

let reporter = null;
const loop = new GLib.MainLoop(null, false);
const commands = {
    focus: rest => {
        const [wmClass, title] = rest.split('\t');
        display.focus_window = window(wmClass, title || '');
        displaySignals.emit('notify::focus-window');
    },
    title: rest => {
        display.focus_window.title = rest;
        display.focus_window.emit('notify::title');
    },
    none: () => {
        display.focus_window = null;
        displaySignals.emit('notify::focus-window');
    },
    disable: () => {
        reporter.disable();
        reporter = null;
    },
    enable: () => {
        reporter = new Reporter();
        reporter.enable();
    },
};

const input = new Gio.DataInputStream({base_stream: new Gio.UnixInputStream({fd: 0, close_fd: false})});
function readLine() {
    input.read_line_async(GLib.PRIORITY_DEFAULT, null, (stream, result) => {
        const [line] = stream.read_line_finish_utf8(result);
        if (line === null) {
            loop.quit();
            return;
        }
        const [verb, ...rest] = line.split(' ');
        commands[verb](rest.join(' '));
        print('done');
        readLine();
    });
}

Gio.bus_own_name_on_connection(Gio.DBus.session, 'org.gnome.Shell', Gio.BusNameOwnerFlags.NONE, () => {
    commands.enable();
    print('ready');
    readLine();
}, () => loop.quit());
loop.run();
